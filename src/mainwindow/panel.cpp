// The volume, balance and mute panel, kept in step with the line under control both ways, and
// the window's title and the tray hint.
#include "mainwindow/panel.h"

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/form1.h"
#include "ui/application.h"

TLinePanel::TLinePanel(TLineModel& line, ui::Slider& volume, ui::Slider& balance,
                       ui::CheckBox& mute, ui::MenuItem& muteItem)
    : line_(line), volume_(volume), balance_(balance), mute_(mute), muteItem_(muteItem) {
  volume_.OnChange = [this] { VolumeSliderChange(); };
  balance_.OnChange = [this] { BalanceSliderChange(); };
  mute_.OnClick = [this] { MuteBoxClick(); };
  line_.Subscribe(*this);
}

TLinePanel::~TLinePanel() {
  line_.Unsubscribe(*this);
}

void TLinePanel::LineChanged(const TLineState& state, LineSource source) {
  showing_ = true;
  const bool read = IsRead(source);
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
  if (read) muteItem_.SetChecked(state.Mute);
  showing_ = false;
}

void TLinePanel::VolumeSliderChange() {
  if (!showing_) line_.SetVolume(volume_.Value(), LineSource::Panel);
}

void TLinePanel::BalanceSliderChange() {
  if (!showing_) line_.SetBalance(balance_.Value(), LineSource::Panel);
}

void TLinePanel::MuteBoxClick() {
  if (!showing_) line_.SetMute(mute_.Checked(), LineSource::Panel);
}

void TForm1::LineChanged(const TLineState&, LineSource source) {
  if (IsRead(source)) UpdateTitleAndHint();
}

void TForm1::UpdateTitleAndHint() {
  ui::App().SetTitle(Trimmed(LangStrings[TextId::Volume]) + " - " + std::to_string(Line.Volume()) +
                     "%");
  SetCaption(ui::App().Title());
  const TxMixerControls& line = Line.CurrentLine();
  const std::string note = Line.LineNote();
  if (note.empty()) {
    Tray.Tray1.SetHint(ui::App().Title() + " (" + line.DestinationName + " - " +
                       line.ConnectionName + ")");
  } else {
    // The device is named as well: it is not the one the user chose, or there is none.
    Tray.Tray1.SetHint(ui::App().Title() + " (" + line.MixerName + " - " + line.ConnectionName +
                       "; " + note + ")");
  }
}
