// The skin menus and the loading of a skin into the tray icons' picture lists.
#include "app/asciicase.h"
#include "app/settings.h"
#include "app/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/form1.h"
#include "ui/application.h"

namespace {

// Pictures 5 and 6 go to Tray2, and the 30 from 7 to 36 go to Tray1.
constexpr int FirstSkinImage = 5;  // the built-in skin's pictures in the image list

}  // namespace

std::string TwoDigits(int n) {
  std::string text = std::to_string(n);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

// Both menus get the same items in the same order, because LoadSkin sets their check marks by
// position.
void TForm1::BuildSkinMenus() {
  mnSkins.Clear();
  pmnSkins.Clear();
  for (ui::MenuItem* menu : {&mnSkins, &pmnSkins}) {
    menu->Add("Refresh", LangStrings[18]).OnClick = [this] { RefreshSkinsClick(); };
    menu->Add("-", "-");
    menu->Add("Default", "Default").OnClick = [this] { DefaultSkinClick(); };
  }
  for (const std::string& name : Services.Skins->List()) {
    if (name == "." || name == "..") continue;
    for (ui::MenuItem* menu : {&mnSkins, &pmnSkins}) {
      ui::MenuItem& item = menu->Add(name, name);
      item.OnClick = [this, &item] { SkinItemClick(item); };
    }
  }
}

// Stores the name and moves the check marks once the whole set is loaded, so until then
// Settings.SkinName still names the skin to fall back to.
void TForm1::LoadSkin(const std::string& name) {
  Tray1.Icons.clear();
  Tray2.Icons.clear();
  if (name == "Default") {
    auto picture = [this](int index) {
      ui::Icon icon;
      icon.Drawn = [this, index](int size) { return ImageList.Draw(index, size); };
      return icon;
    };
    for (int i = 0; i < 30; ++i) Tray1.Icons.push_back(picture(FirstSkinImage + 2 + i));
    Tray2.Icons.push_back(picture(FirstSkinImage));
    Tray2.Icons.push_back(picture(FirstSkinImage + 1));
  } else {
    std::vector<std::string> files;
    // The order matches the built-in set: indexes 0 to 14 are the plain files, 15 to 29 the ones
    // with x, and 30 and 31 go to Tray2.
    for (int i = 0; i <= 14; ++i) files.push_back(TwoDigits(i) + ".ico");
    for (int i = 0; i <= 14; ++i)
      files.push_back(std::string("x").append(TwoDigits(i)).append(".ico"));
    files.push_back("plus_minus.ico");
    files.push_back("minus_plus.ico");
    for (std::size_t i = 0; i < files.size(); ++i) {
      ui::Icon icon;
      icon.Images = Services.Skins->LoadSkinIcon(name, files[i]);
      if (!icon.Images) {
        ui::App().ShowError("Error loading skin \"" + name +
                            "\" - no necessary files or some files corrupted");
        // Back to the skin in use before. When that is the one failing (its folder went away
        // since it was chosen), the built-in set ends the retries and becomes the stored skin.
        LoadSkin(name == Settings.SkinName.Str() ? std::string("Default")
                                                 : Settings.SkinName.Str());
        // The nested call has cleared the half-filled lists and finished the job for the other
        // skin; going on would add this skin's icons to them and store its name.
        return;
      }
      (i < 30 ? Tray1.Icons : Tray2.Icons).push_back(std::move(icon));
    }
  }
  UpdateTrayIcons();
  Settings.SkinName = name;
  const std::string folded = FoldAsciiCase(name);
  const auto& main = mnSkins.Items();
  const auto& tray = pmnSkins.Items();
  for (std::size_t p = 0; p < main.size(); ++p) {
    // Compared without regard to ASCII case, so a stored name still matches a folder whose case
    // differs.
    const bool checked = FoldAsciiCase(main[p]->Caption()) == folded;
    main[p]->SetChecked(checked);
    if (p < tray.size()) tray[p]->SetChecked(checked);
  }
}

void TForm1::SkinItemClick(ui::MenuItem& item) {
  LoadSkin(Trimmed(item.Caption()));
}

void TForm1::DefaultSkinClick() {
  LoadSkin("Default");
}

void TForm1::RefreshSkinsClick() {
  // The menus are rebuilt first because LoadSkin puts the check mark on the items that exist when
  // it runs.
  BuildSkinMenus();
  LoadSkin(Settings.SkinName.Str());
}
