#pragma once
// Where a window goes so that the user can see it.

#include "ui/component.h"

namespace ui {

// The window moved into the work area, as little as it takes; its size is kept, and a window
// larger than the work area keeps its top-left corner (and so its caption) inside.
Rect MoveIntoWorkArea(const Rect& window, const Rect& work);

}  // namespace ui
