#pragma once

#include "ui/control.h"

namespace ui {

// A framed container with a caption; the controls inside it are placed relative to its top left
// corner.
class GroupBox : public Control {
 public:
  using Control::Control;
};

}  // namespace ui
