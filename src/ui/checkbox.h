#pragma once

#include <functional>

#include "ui/control.h"

namespace ui {

// OnClick fires when the check state really changes, whether the user clicked or the program
// assigned it.
class CheckBox : public Control {
 public:
  using Control::Control;

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  // The user's click: toggles the box (only an enabled, visible box can be clicked).
  void Click();

  std::function<void()> OnClick;

 private:
  bool checked_ = false;
};

}  // namespace ui
