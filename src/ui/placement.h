#pragma once
// Where a window goes so that the user can see it.

#include <span>

#include "ui/component.h"

namespace ui {

// The window moved into the work area, as little as it takes; its size is kept, and a window
// larger than the work area keeps its top-left corner (and so its caption) inside.
Rect MoveIntoWorkArea(const Rect& window, const Rect& work);

// How much of a caption's draggable part must lie in a work area for a pointer to take it, in
// 96-DPI pixels (scaled to the window's DPI by the caller).
inline constexpr int CaptionGrabWidth = 64;

// A window whose caption cannot be grabbed moved until it can. caption is the draggable part of
// the caption (between the window's icon and its buttons), relative to the window's top-left
// corner. It can be grabbed when its whole height lies inside one work area with at least
// grabWidth of its width there (all of it when narrower). Otherwise the window moves as little
// as it takes, into the work area that needs the smallest move; its size is kept. Unchanged
// without a work area or without a caption.
Rect KeepCaptionReachable(const Rect& window, const Rect& caption, int grabWidth,
                          std::span<const Rect> workAreas);

// Where the on-screen level display stands.
enum class OsdPlace {
  BottomCentre,  // of the work area of the monitor with the pointer
  TopCentre,     // likewise
  BesideTray,    // in the corner of the primary monitor's work area by the notification area
};

// The edge of its monitor the taskbar is docked to.
enum class TaskbarEdge { Left, Top, Right, Bottom };

// The edge a monitor's work area leaves the most room at: where the taskbar is. Bottom, where
// Windows docks it, when the work area is the whole monitor (a taskbar that hides itself).
TaskbarEdge TaskbarEdgeOf(const Rect& monitor, const Rect& work);

// The display of width x height in the work area, margin pixels from the edges it is placed at:
// centred at the bottom or the top, or in the corner where the taskbar's notification area is
// (the right end of a horizontal taskbar, the bottom end of a vertical one). A display larger
// than the work area keeps its top-left corner inside.
Rect PlaceOsd(const Rect& work, TaskbarEdge taskbar, int width, int height, int margin,
              OsdPlace place);

}  // namespace ui
