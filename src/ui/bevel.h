#pragma once

#include "ui/control.h"

namespace ui {

// A decorative line drawn along the top edge of its bounds.
class Bevel : public Control {
 public:
  using Control::Control;
};

}  // namespace ui
