#include "skins/skinset.h"

#include "base/asciicase.h"
#include "base/trim.h"
#include "i18n/langstrings.h"
#include "settings/settings.h"
#include "ui/application.h"

namespace {

const ui::Icon& IconAt(const std::vector<ui::Icon>& icons, int index) {
  // A skin always leaves the lists complete; an empty picture stands in otherwise.
  static const ui::Icon none;
  return index >= 0 && static_cast<std::size_t>(index) < icons.size()
             ? icons[static_cast<std::size_t>(index)]
             : none;
}

}  // namespace

std::string TwoDigits(int n) {
  std::string text = std::to_string(n);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

TSkinSet::TSkinSet(platform::SkinFolders& folders, const ui::ImageList& builtIn, int firstBuiltIn,
                   ui::MenuItem& menu)
    : folders_(folders), builtIn_(builtIn), firstBuiltIn_(firstBuiltIn), menu_(menu) {}

const ui::Icon& TSkinSet::Level(int index) const {
  return IconAt(Levels, index);
}

const ui::Icon& TSkinSet::Sign(bool swapped) const {
  return IconAt(Signs, swapped ? 1 : 0);
}

void TSkinSet::BuildSkinMenus() {
  menu_.Clear();
  menu_.Add("Refresh", LangStrings[TextId::RefreshSkins]).OnClick = [this] { RefreshSkinsClick(); };
  menu_.Add("-", "-");
  menu_.Add("Default", "Default").OnClick = [this] { DefaultSkinClick(); };
  for (const std::string& name : folders_.List()) {
    if (name == "." || name == "..") continue;
    ui::MenuItem& item = menu_.Add(name, name);
    item.OnClick = [this, &item] { SkinItemClick(item); };
  }
}

void TSkinSet::LoadSkin(const std::string& name) {
  // Loaded aside and swapped in whole: whatever draws meanwhile (a mixer notification, a tray
  // redraw during the error box) shows the skin in use, never an empty or half-loaded one.
  std::vector<ui::Icon> levels;
  std::vector<ui::Icon> signs;
  if (name == "Default") {
    auto picture = [this](int index) {
      ui::Icon icon;
      icon.Drawn = [this, index](int size) { return builtIn_.Draw(index, size); };
      return icon;
    };
    for (int i = 0; i < LevelCount; ++i) levels.push_back(picture(firstBuiltIn_ + 2 + i));
    signs.push_back(picture(firstBuiltIn_));
    signs.push_back(picture(firstBuiltIn_ + 1));
  } else {
    std::vector<std::string> files;
    for (int i = 0; i <= 14; ++i) files.push_back(TwoDigits(i) + ".ico");
    for (int i = 0; i <= 14; ++i)
      files.push_back(std::string("x").append(TwoDigits(i)).append(".ico"));
    files.push_back("plus_minus.ico");
    files.push_back("minus_plus.ico");
    for (std::size_t i = 0; i < files.size(); ++i) {
      ui::Icon icon;
      icon.Images = folders_.LoadSkinIcon(name, files[i]);
      if (!icon.Images) {
        ui::App().ShowError("Error loading skin \"" + name +
                            "\" - no necessary files or some files corrupted");
        // Back to the skin in use before. When that is the one failing (its folder went away
        // since it was chosen), the built-in set ends the retries and becomes the stored skin.
        LoadSkin(name == Settings.SkinName.Str() ? std::string("Default")
                                                 : Settings.SkinName.Str());
        return;
      }
      (i < LevelCount ? levels : signs).push_back(std::move(icon));
    }
  }
  Levels = std::move(levels);
  Signs = std::move(signs);
  if (OnLoaded) OnLoaded();
  Settings.SkinName = name;
  const std::string folded = FoldAsciiCase(name);
  for (ui::MenuItem* item : menu_.Items())
    item->SetChecked(FoldAsciiCase(item->Caption()) == folded);
}

void TSkinSet::SkinItemClick(ui::MenuItem& item) {
  LoadSkin(Trimmed(item.Caption()));
}

void TSkinSet::DefaultSkinClick() {
  LoadSkin("Default");
}

void TSkinSet::RefreshSkinsClick() {
  BuildSkinMenus();
  LoadSkin(Settings.SkinName.Str());
}
