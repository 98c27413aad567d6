#include "ui/placement.h"

#include <algorithm>

namespace ui {

namespace {

int Into(int start, int length, int areaStart, int areaLength) {
  return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

}  // namespace

Rect MoveIntoWorkArea(const Rect& window, const Rect& work) {
  Rect moved = window;
  moved.Left = Into(window.Left, window.Width, work.Left, work.Width);
  moved.Top = Into(window.Top, window.Height, work.Top, work.Height);
  return moved;
}

}  // namespace ui
