#pragma once
// The Language menu of the main window: one item a language file, the one in use checked, and
// the switch of the process-wide texts when the user picks another.

#include <functional>
#include <string>

#include "platform/services.h"
#include "ui/menu.h"

class TLanguageMenu {
 public:
  // menu belongs to the main window; the language menu fills it.
  TLanguageMenu(platform::LanguageFiles& files, ui::MenuItem& menu);

  void BuildLanguageMenu();
  // The built-in English texts, then those the file of name provides; name becomes the stored
  // language, whether or not such a file exists.
  void SetLanguage(const std::string& name);
  void LanguageItemClick(ui::MenuItem& item);

  // The texts changed: every caption that shows one is set anew.
  std::function<void()> OnTextsChanged;
  // The user picked a language from the menu, after its texts are in place: what shows texts
  // built from them (menus, the tree, the panel) is rebuilt.
  std::function<void()> OnLanguageChosen;

 private:
  platform::LanguageFiles& files_;
  ui::MenuItem& menu_;
};
