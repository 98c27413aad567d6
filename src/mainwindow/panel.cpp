// The volume, balance and mute panel, kept in step with the line under control both ways.
#include "mainwindow/panel.h"

#include <algorithm>

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "osd/leveldisplay.h"
#include "sound/lines.h"

std::string VolumeInWords(int volume) {
  return LevelText(volume);
}

// Outside the centre both channels are named with the share SharesAt gives them. Shares of 100 and
// 67 read "Left 100, Right 67" in English, the trimmed captions leaving just the single spaces
// written here.
std::string BalanceInWords(int balance) {
  if (std::clamp(balance, 0, sound::MaxBalance) == sound::CentreBalance)
    return Trimmed(LangStrings[TextId::BalanceCentred]);
  const ChannelShares shares = SharesAt(balance);
  return Trimmed(LangStrings[TextId::LeftChannel]) + " " + std::to_string(shares.Left) + ", " +
         Trimmed(LangStrings[TextId::RightChannel]) + " " + std::to_string(shares.Right);
}

TLinePanel::TLinePanel(TLineModel& line, ui::Slider& volume, ui::Slider& balance,
                       ui::CheckBox& mute, ui::MenuItem& muteItem)
    : line_(line), volume_(volume), balance_(balance), mute_(mute), muteItem_(muteItem) {
  volume_.ValueText = &VolumeInWords;
  balance_.ValueText = &BalanceInWords;
  volume_.OnChange = [this] { VolumeSliderChange(); };
  balance_.OnChange = [this] { BalanceSliderChange(); };
  mute_.OnClick = [this] { MuteBoxClick(); };
  line_.Subscribe(*this);
}

TLinePanel::~TLinePanel() {
  line_.Unsubscribe(*this);
}

void TLinePanel::LineChanged(const TLineState& state, LineSource source) {
  // Set for the whole update: a change event raised by the setters below would otherwise go back
  // to the line as if the user had moved the control.
  showing_ = true;
  const bool read = IsRead(source);
  // Only a read renews the enabled states and captions. The captions are fetched anew from
  // LangStrings each time, so a read also brings them into the current language.
  if (read) {
    volume_.SetEnabled(state.VolumeEnabled);
    balance_.SetEnabled(state.BalanceEnabled);
    mute_.SetEnabled(state.MuteEnabled);
    const TextId caption = state.IsSelect ? TextId::Select : TextId::Mute;
    mute_.SetCaption(LangStrings[caption]);
    muteItem_.SetCaption(LangStrings[caption]);
  }
  volume_.SetValue(state.Volume);
  balance_.SetValue(state.Balance);
  mute_.SetChecked(state.Mute);
  // The window's own box follows every change, while the menu item's mark keeps its last state
  // until a read.
  if (read) muteItem_.SetChecked(state.Mute);
  showing_ = false;
}

void TLinePanel::VolumeSliderChange() {
  // Passed on only when the user moved the slider, with Panel as the source so that the change can
  // be told from one read from the line.
  if (!showing_) line_.SetVolume(volume_.Value(), LineSource::Panel);
}

void TLinePanel::BalanceSliderChange() {
  if (!showing_) line_.SetBalance(balance_.Value(), LineSource::Panel);
}

void TLinePanel::MuteBoxClick() {
  if (!showing_) line_.SetMute(mute_.Checked(), LineSource::Panel);
}
