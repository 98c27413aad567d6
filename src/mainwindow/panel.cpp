// The volume, balance and mute panel, kept in step with the controlled line both ways.
#include "base/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/form1.h"
#include "mainwindow/levels.h"
#include "ui/application.h"

void TForm1::ReadLineToPanel() {
  if (WritingMixer) return;
  ReadingMixer = true;
  if (AudioMixer.MixerId() != CurrentLine.Mixer) AudioMixer.SetMixerId(CurrentLine.Mixer);
  mixer::LineVolume line;
  AudioMixer.ReadLineVolume(CurrentLine.Destination, CurrentLine.Connection, line);
  LineMissing = line.LeftLevel == -1 && line.MuteValue == -1;

  VolumeSlider.SetEnabled(!line.VolumeDisabled);
  BalanceSlider.SetEnabled(line.Stereo);
  MuteBox.SetEnabled(!line.MuteDisabled);
  const TextId caption = line.IsSelect ? TextId::Select : TextId::Mute;
  MuteBox.SetCaption(LangStrings[caption]);
  LineIsSelector = line.IsSelect;
  pmnMuteSelect.SetCaption(LangStrings[caption]);

  const SliderPositions positions = LevelsToPositions(line.LeftLevel, line.RightLevel);
  VolumeSlider.SetValue(positions.Volume);
  if (positions.HasBalance) BalanceSlider.SetValue(positions.Balance);

  MuteBox.SetChecked(line.MuteValue != 0);
  pmnMuteSelect.SetChecked(MuteBox.Checked());
  Tray.UpdateTrayIcons();
  UpdateTitleAndHint();
  ReadingMixer = false;
}

void TForm1::WritePanelToLine() {
  if (ReadingMixer) return;
  WritingMixer = true;
  const ChannelLevels levels = PositionsToLevels(VolumeSlider.Value(), BalanceSlider.Value());
  if (AudioMixer.MixerId() != CurrentLine.Mixer) AudioMixer.SetMixerId(CurrentLine.Mixer);
  AudioMixer.WriteLineVolume(CurrentLine.Destination, CurrentLine.Connection, levels.Left,
                             levels.Right, MuteBox.Checked() ? 1 : 0);
  WritingMixer = false;
}

void TForm1::UpdateTitleAndHint() {
  ui::App().SetTitle(Trimmed(LangStrings[TextId::Volume]) + " - " +
                     std::to_string(VolumeSlider.Value()) + "%");
  SetCaption(ui::App().Title());
  const std::string note = LineNote();
  if (note.empty()) {
    Tray.Tray1.SetHint(ui::App().Title() + " (" + CurrentLine.DestinationName + " - " +
                       CurrentLine.ConnectionName + ")");
  } else {
    // The device is named as well: it is not the one the user chose, or there is none.
    Tray.Tray1.SetHint(ui::App().Title() + " (" + CurrentLine.MixerName + " - " +
                       CurrentLine.ConnectionName + "; " + note + ")");
  }
}

void TForm1::AudioMixerControlChange(mixer::TAudioMixer&, std::int32_t, std::int32_t) {
  ReadLineToPanel();
}

void TForm1::VolumeSliderChange() {
  WritePanelToLine();
}

void TForm1::BalanceSliderChange() {
  WritePanelToLine();
}

void TForm1::MuteBoxClick() {
  WritePanelToLine();
}
