// The window's texts in the language in use, what a newly chosen language rebuilds, and the
// title and the tray hint that show the line.
#include "base/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "ui/application.h"

void TMainWindow::ApplyMainCaptions() {
  LinesLabel.SetCaption(LangStrings[TextId::SelectLine]);
  VolumeLabel.SetCaption(LangStrings[TextId::Volume]);
  BalanceLabel.SetCaption(LangStrings[TextId::Balance]);
  // The sliders' names and the words of the balance, for screen readers.
  VolumeSlider.SetCaption(Trimmed(LangStrings[TextId::Volume]));
  BalanceSlider.SetCaption(Trimmed(LangStrings[TextId::Balance]));
  BalanceSlider.ValueTextsChanged();
  TestSoundButton.SetCaption(LangStrings[TextId::TestSound]);
  pmnTestSound.SetCaption(LangStrings[TextId::TestSound]);
  HideButton.SetCaption(LangStrings[TextId::Hide]);
  mnHide.SetCaption(LangStrings[TextId::Hide]);
  pmnOpenVolumeControl.SetCaption(LangStrings[TextId::OpenVolumeControl]);
  pmnWindowsVolume.SetCaption(LangStrings[TextId::WindowsVolumeControl]);
  mnWindowsVolume.SetCaption(LangStrings[TextId::WindowsVolumeControl]);
  mnMultimediaControl.SetCaption(LangStrings[TextId::MultimediaControlPanel]);
  pmnMultimediaControl.SetCaption(LangStrings[TextId::MultimediaControlPanel]);
  pmnExit.SetCaption(LangStrings[TextId::Exit]);
  pmnOutputDevice.SetCaption(LangStrings[TextId::OutputDeviceMenu]);
  pmnInputDevice.SetCaption(LangStrings[TextId::InputDeviceMenu]);
  mnExit.SetCaption(LangStrings[TextId::Exit]);
  mnPreferences.SetCaption(LangStrings[TextId::Preferences] + "...");
  mnLanguage.SetCaption(LangStrings[TextId::Language]);
  mnOptions.SetCaption(LangStrings[TextId::Options]);
  mnSkins.SetCaption(LangStrings[TextId::Skins]);
  mnHelp.SetCaption(LangStrings[TextId::Help]);
  mnAbout.SetCaption(LangStrings[TextId::About] + "...");
  Tray.AdjustIcon.SetHint(LangStrings[TextId::AdjustHint]);
  mnLaunch.SetCaption(LangStrings[TextId::LaunchAtStartup]);
  pmnRefresh.SetCaption(LangStrings[TextId::RefreshTree]);
  // Texts the audio parts put together themselves; the tree and the hint read them anew.
  Lines.SetTexts({LangStrings[TextId::PlaybackDestination],
                  LangStrings[TextId::RecordingDestination], LangStrings[TextId::MasterVolume],
                  LangStrings[TextId::DefaultOutput], LangStrings[TextId::DefaultInput]});
  Line.SetNoteTexts({LangStrings[TextId::NotConnected], LangStrings[TextId::NotPlaying],
                     LangStrings[TextId::NoDevice]});
}

void TMainWindow::LanguageChosen() {
  Skins.BuildSkinMenus();
  Skins.LoadSkin(Settings.SkinName.Str());
  Line.Read(LineSource::Texts);
  RefreshMixerTree(Line.CurrentLine());
  Tray.UpdateTrayIcons();
}

void TMainWindow::LineChanged(const TLineState&, LineSource source) {
  if (IsRead(source)) UpdateTitleAndHint();
}

void TMainWindow::UpdateTitleAndHint() {
  ui::App().SetTitle(Trimmed(LangStrings[TextId::Volume]) + " - " + std::to_string(Line.Volume()) +
                     "%");
  SetCaption(ui::App().Title());
  const TxMixerControls& line = Line.CurrentLine();
  const std::string note = Line.LineNote();
  if (note.empty()) {
    Tray.OptionsIcon.SetHint(ui::App().Title() + " (" + line.DestinationName + " - " +
                             line.ConnectionName + ")");
  } else {
    // The device is named as well: it is not the one the user chose, or there is none.
    Tray.OptionsIcon.SetHint(ui::App().Title() + " (" + line.MixerName + " - " +
                             line.ConnectionName + "; " + note + ")");
  }
}
