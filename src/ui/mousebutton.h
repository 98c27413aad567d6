#pragma once

namespace ui {

// A mouse button as mouse messages name it: after the user's swap of the buttons.
enum class MouseButton { Left, Right, Middle };

}  // namespace ui
