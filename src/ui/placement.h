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

}  // namespace ui
