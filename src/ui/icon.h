#pragma once
// A tray picture: drawn by the program at whatever size the notification area wants, or the
// images of an icon file, from which the native side takes the one closest to that size.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/picture.h"

namespace skins {
struct IconImage;
}

namespace ui {

struct Icon {
  PictureSource Drawn;
  std::shared_ptr<const std::vector<skins::IconImage>> Images;

  bool Empty() const { return !Drawn && (!Images || Images->empty()); }
};

}  // namespace ui
