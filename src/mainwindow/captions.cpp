// The window's texts in the language in use, and what a newly chosen language rebuilds.
#include "i18n/langstrings.h"
#include "mainwindow/form1.h"

void TForm1::ApplyMainCaptions() {
  Label1.SetCaption(LangStrings[TextId::SelectLine]);
  Label2.SetCaption(LangStrings[TextId::Volume]);
  Label3.SetCaption(LangStrings[TextId::Balance]);
  Button1.SetCaption(LangStrings[TextId::TestSound]);
  pmnTestSound.SetCaption(LangStrings[TextId::TestSound]);
  Button2.SetCaption(LangStrings[TextId::Hide]);
  mnHide.SetCaption(LangStrings[TextId::Hide]);
  pmnOpenVolumeControl.SetCaption(LangStrings[TextId::OpenVolumeControl]);
  pmnWindowsVolume.SetCaption(LangStrings[TextId::WindowsVolumeControl]);
  mnWindowsVolume.SetCaption(LangStrings[TextId::WindowsVolumeControl]);
  mnMultimediaControl.SetCaption(LangStrings[TextId::MultimediaControlPanel]);
  pmnMultimediaControl.SetCaption(LangStrings[TextId::MultimediaControlPanel]);
  pmnExit.SetCaption(LangStrings[TextId::Exit]);
  mnExit.SetCaption(LangStrings[TextId::Exit]);
  mnPreferences.SetCaption(LangStrings[TextId::Preferences] + "...");
  mnLanguage.SetCaption(LangStrings[TextId::Language]);
  Options1.SetCaption(LangStrings[TextId::Options]);
  mnSkins.SetCaption(LangStrings[TextId::Skins]);
  Help1.SetCaption(LangStrings[TextId::Help]);
  mnAbout.SetCaption(LangStrings[TextId::About] + "...");
  Tray.Tray2.SetHint(LangStrings[TextId::AdjustHint]);
  mnLaunch.SetCaption(LangStrings[TextId::LaunchAtStartup]);
  pmnRefresh.SetCaption(LangStrings[TextId::RefreshTree]);
}

void TForm1::LanguageChosen() {
  Skins.BuildSkinMenus();
  Skins.LoadSkin(Settings.SkinName.Str());
  Line.Read(LineSource::Texts);
  const TxMixerControls& line = Line.CurrentLine();
  RefreshMixerTree(line.Mixer, line.Destination, line.Connection);
  Tray.UpdateTrayIcons();
}
