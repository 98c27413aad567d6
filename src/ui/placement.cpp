/*
 * Computes window positions from plain rectangles, without calling the system. MoveIntoWorkArea()
 * pulls a whole window inside an area, KeepCaptionReachable() moves one only as far as its caption
 * needs, and PlaceOsd() finds the display's spot, using the edge TaskbarEdgeOf() derives and
 * finishing with MoveIntoWorkArea(). A caption's rectangle is relative to its window, the others
 * share one coordinate system.
 */
#include "ui/placement.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace ui {

namespace {

int Into(int start, int length, int areaStart, int areaLength) {
  // The start of the area wins when the length does not fit, which is why max is outermost. In an
  // area 0..1920 a length of 500 at 1800 moves to 1420, and a length of 2000 goes to 0.
  return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

// How much of the caption's width must lie in work.
int NeededWidth(const Rect& caption, int grabWidth, const Rect& work) {
  // A caption narrower than grabWidth must lie inside with its whole width: grabWidth 100 and a
  // caption of 60 need 60.
  return std::max(0, std::min({grabWidth, caption.Width, work.Width}));
}

bool Reachable(const Rect& window, const Rect& caption, int grabWidth, const Rect& work) {
  const std::int64_t top = std::int64_t{window.Top} + caption.Top;
  const std::int64_t left = std::int64_t{window.Left} + caption.Left;
  // Negative when caption and work area do not overlap horizontally, which fails the test below
  // because the needed width is at least 0.
  const std::int64_t shown = std::min(left + caption.Width, std::int64_t{work.Left} + work.Width) -
                             std::max(left, std::int64_t{work.Left});
  return top >= work.Top && top + caption.Height <= std::int64_t{work.Top} + work.Height &&
         shown >= NeededWidth(caption, grabWidth, work);
}

// The window moved as little as it takes for its caption to be reachable in work.
Rect MovedInto(const Rect& window, const Rect& caption, int grabWidth, const Rect& work) {
  const int need = NeededWidth(caption, grabWidth, work);
  const int top = window.Top + caption.Top;
  const int left = window.Left + caption.Left;
  // A caption taller than the work area keeps its top inside.
  const int newTop =
      std::max(work.Top, std::min(top, work.Top + std::max(0, work.Height - caption.Height)));
  // The caption may hang out on either side as long as need pixels stay in: for a work area
  // 0..1920, a caption of 400 and need 100, left runs from -300 to 1820. need exceeds neither
  // width, so the lower bound never passes the upper one, as std::clamp requires.
  const int newLeft =
      std::clamp(left, work.Left + need - caption.Width, work.Left + work.Width - need);
  Rect moved = window;
  moved.Left = newLeft - caption.Left;
  moved.Top = newTop - caption.Top;
  return moved;
}

}  // namespace

Rect MoveIntoWorkArea(const Rect& window, const Rect& work) {
  Rect moved = window;
  moved.Left = Into(window.Left, window.Width, work.Left, work.Width);
  moved.Top = Into(window.Top, window.Height, work.Top, work.Height);
  return moved;
}

Rect KeepCaptionReachable(const Rect& window, const Rect& caption, int grabWidth,
                          std::span<const Rect> workAreas) {
  if (caption.Width <= 0 || caption.Height <= 0) return window;
  // All areas are tried before anything moves, so a window reachable on one monitor is not pulled
  // to another.
  for (const Rect& work : workAreas)
    if (Reachable(window, caption, grabWidth, work)) return window;
  std::optional<Rect> best;
  std::int64_t bestDistance = 0;
  for (const Rect& work : workAreas) {
    if (work.Width <= 0 || work.Height <= 0) continue;
    const Rect moved = MovedInto(window, caption, grabWidth, work);
    const std::int64_t distance = std::llabs(std::int64_t{moved.Left} - window.Left) +
                                  std::llabs(std::int64_t{moved.Top} - window.Top);
    // The strict comparison keeps the earlier area on a tie. If no area has a size, best stays
    // empty and the window is returned as it was.
    if (!best || distance < bestDistance) {
      best = moved;
      bestDistance = distance;
    }
  }
  return best.value_or(window);
}

TaskbarEdge TaskbarEdgeOf(const Rect& monitor, const Rect& work) {
  const long long left = static_cast<long long>(work.Left) - monitor.Left;
  const long long top = static_cast<long long>(work.Top) - monitor.Top;
  const long long right = (static_cast<long long>(monitor.Left) + monitor.Width) -
                          (static_cast<long long>(work.Left) + work.Width);
  const long long bottom = (static_cast<long long>(monitor.Top) + monitor.Height) -
                           (static_cast<long long>(work.Top) + work.Height);
  // Ties go to the edge named first: bottom, as Windows docks it.
  TaskbarEdge edge = TaskbarEdge::Bottom;
  // Starting at 0 or more means an edge needs a real inset to win; with no insets the answer is
  // Bottom. A monitor 1920 wide with a work area 1860 wide starting at 60 has a left inset of 60
  // and gives Left.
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
  // Bottom centre is the starting point the cases below change: a work area of 1920 by 1032 at
  // 0,0, a size of 300 by 84 and margin 48 give x 810 and y 900.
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
  // In an area too small for both size and margin, the margin gives way: with a height of 100, y
  // would be 100 - 48 - 84 = -32 and becomes 0.
  return MoveIntoWorkArea({clamp(x), clamp(y), width, height}, work);
}

}  // namespace ui
