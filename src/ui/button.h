#pragma once

#include <functional>

#include "ui/control.h"

namespace ui {

class Button : public Control {
 public:
  using Control::Control;

  // What a press does, by mouse, key or the form's default and cancel keys. A disabled or
  // hidden button cannot be pressed.
  void Click();

  std::function<void()> OnClick;
};

}  // namespace ui
