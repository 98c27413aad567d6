// The Language menu of the main window and the switch of every text that depends on the
// language.
#include "app/asciicase.h"
#include "app/settings.h"
#include "app/trim.h"
#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "mainwindow/form1.h"

void TForm1::ApplyMainCaptions() {
  Label1.SetCaption(LangStrings[1]);
  Label2.SetCaption(LangStrings[2]);
  Label3.SetCaption(LangStrings[3]);
  Button1.SetCaption(LangStrings[6]);
  pmnTestSound.SetCaption(LangStrings[6]);
  Button2.SetCaption(LangStrings[7]);
  mnHide.SetCaption(LangStrings[7]);
  pmnOpenVolumeControl.SetCaption(LangStrings[8]);
  pmnWindowsVolume.SetCaption(LangStrings[9]);
  mnWindowsVolume.SetCaption(LangStrings[9]);
  mnMultimediaControl.SetCaption(LangStrings[10]);
  pmnMultimediaControl.SetCaption(LangStrings[10]);
  pmnExit.SetCaption(LangStrings[11]);
  mnExit.SetCaption(LangStrings[11]);
  mnPreferences.SetCaption(LangStrings[12] + "...");
  mnLanguage.SetCaption(LangStrings[13]);
  Options1.SetCaption(LangStrings[14]);
  mnSkins.SetCaption(LangStrings[15]);
  Help1.SetCaption(LangStrings[16]);
  mnAbout.SetCaption(LangStrings[17] + "...");
  Tray2.SetHint(LangStrings[22]);
  mnLaunch.SetCaption(LangStrings[73]);
  pmnRefresh.SetCaption(LangStrings[74]);
}

void TForm1::BuildLanguageMenu() {
  mnLanguage.Clear();
  for (const std::string& name : Services.Languages->List()) {
    ui::MenuItem& item = mnLanguage.Add(name, name);
    item.OnClick = [this, &item] { LanguageItemClick(item); };
  }
}

void TForm1::SetLanguage(const std::string& name) {
  SetDefaultStrings();
  LoadLanguageFile(*Services.Languages, name);
  ApplyMainCaptions();
  const std::string folded = FoldAsciiCase(name);
  for (ui::MenuItem* item : mnLanguage.Items())
    item->SetChecked(FoldAsciiCase(item->Caption()) == folded);
  Settings.LanguageName = name;
}

void TForm1::LanguageItemClick(ui::MenuItem& item) {
  SetLanguage(Trimmed(item.Caption()));
  BuildSkinMenus();
  LoadSkin(Settings.SkinName.Str());
  ReadLineToPanel();
  RefreshMixerTree(CurrentLine.Mixer, CurrentLine.Destination, CurrentLine.Connection);
  UpdateTrayIcons();
}
