#include "ui/placement.h"

#include <algorithm>
#include <climits>
#include <utility>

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

namespace ui {

TaskbarEdge TaskbarEdgeOf(const Rect& monitor, const Rect& work) {
  const long long left = static_cast<long long>(work.Left) - monitor.Left;
  const long long top = static_cast<long long>(work.Top) - monitor.Top;
  const long long right = (static_cast<long long>(monitor.Left) + monitor.Width) -
                          (static_cast<long long>(work.Left) + work.Width);
  const long long bottom = (static_cast<long long>(monitor.Top) + monitor.Height) -
                           (static_cast<long long>(work.Top) + work.Height);
  // Ties go to the edge named first: bottom, as Windows docks it.
  TaskbarEdge edge = TaskbarEdge::Bottom;
  long long most = std::max(bottom, 0LL);
  for (const auto& [inset, side] :
       {std::pair{right, TaskbarEdge::Right}, std::pair{top, TaskbarEdge::Top},
        std::pair{left, TaskbarEdge::Left}}) {
    if (inset > most) {
      most = inset;
      edge = side;
    }
  }
  return edge;
}

Rect PlaceOsd(const Rect& work, TaskbarEdge taskbar, int width, int height, int margin,
              OsdPlace place) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  margin = std::max(margin, 0);
  // Wide enough for any rectangle of ints: a centre or a far edge may not fit in one.
  const long long left = work.Left;
  const long long top = work.Top;
  const long long right = left + work.Width;
  const long long bottom = top + work.Height;
  long long x = left + (static_cast<long long>(work.Width) - width) / 2;
  long long y = bottom - margin - height;
  switch (place) {
    case OsdPlace::BottomCentre:
      break;
    case OsdPlace::TopCentre:
      y = top + margin;
      break;
    case OsdPlace::BesideTray:
      x = taskbar == TaskbarEdge::Left ? left + margin : right - margin - width;
      y = taskbar == TaskbarEdge::Top ? top + margin : bottom - margin - height;
      break;
  }
  const auto clamp = [](long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  };
  return MoveIntoWorkArea({clamp(x), clamp(y), width, height}, work);
}

}  // namespace ui
