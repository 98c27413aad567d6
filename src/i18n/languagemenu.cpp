/*
 * Fills the Language menu from the files found and switches the texts when an item is clicked.
 * BuildLanguageMenu checks no item, so SetLanguage has to follow it for the mark to show.
 */
#include "i18n/languagemenu.h"

#include "base/asciicase.h"
#include "base/trim.h"
#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "settings/settings.h"

TLanguageMenu::TLanguageMenu(platform::LanguageFiles& files, ui::MenuItem& menu)
    : files_(files), menu_(menu) {}

void TLanguageMenu::BuildLanguageMenu() {
  menu_.Clear();
  for (const std::string& name : files_.List()) {
    ui::MenuItem& item = menu_.Add(name, name);
    item.OnClick = [this, &item] { LanguageItemClick(item); };
  }
}

void TLanguageMenu::SetLanguage(const std::string& name) {
  // Starting from the English texts keeps entries the new file lacks from showing the previous
  // language.
  SetDefaultStrings();
  LoadLanguageFile(files_, name);
  if (OnTextsChanged) OnTextsChanged();
  const std::string folded = FoldAsciiCase(name);
  for (ui::MenuItem* item : menu_.Items())
    item->SetChecked(FoldAsciiCase(item->Caption()) == folded);
  Settings.LanguageName = name;
}

void TLanguageMenu::LanguageItemClick(ui::MenuItem& item) {
  SetLanguage(Trimmed(item.Caption()));
  if (OnLanguageChosen) OnLanguageChosen();
}
