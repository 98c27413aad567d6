#pragma once
// The skin in use: the tray pictures it provides, its loading with the fall-back to the skin
// before, and the main window's Skins menu that chooses it.

#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "ui/icon.h"
#include "ui/imagelist.h"
#include "ui/menu.h"

// The level of a skin file name: "07" for 7.
std::string TwoDigits(int n);

class TSkinSet {
 public:
  // The built-in skin "Default" draws from builtIn: the two signs at firstBuiltIn, then the 30
  // levels. The menu belongs to the main window; the set fills it.
  TSkinSet(platform::SkinFolders& folders, const ui::ImageList& builtIn, int firstBuiltIn,
           ui::MenuItem& menu);

  // Levels 0 to 14, then the same levels silent.
  static constexpr int LevelCount = 30;
  std::vector<ui::Icon> Levels;
  // Plus above minus, then the mirrored sign for swapped buttons.
  std::vector<ui::Icon> Signs;

  // Level index 0..29, and the sign; an empty picture stands in for one the lists lack.
  const ui::Icon& Level(int index) const;
  const ui::Icon& Sign(bool swapped) const;

  void BuildSkinMenus();
  // Loads a skin by its folder name, or "Default". A skin that fails shows the error box and
  // brings back the skin in use before; it becomes the stored skin when it succeeds.
  void LoadSkin(const std::string& name);
  void SkinItemClick(ui::MenuItem& item);
  void DefaultSkinClick();
  void RefreshSkinsClick();

  // A skin was loaded: whatever shows its pictures draws them anew.
  std::function<void()> OnLoaded;

 private:
  platform::SkinFolders& folders_;
  const ui::ImageList& builtIn_;
  int firstBuiltIn_;
  ui::MenuItem& menu_;
};
