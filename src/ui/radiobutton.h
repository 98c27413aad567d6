#pragma once

#include <functional>
#include <vector>

#include "ui/control.h"

namespace ui {

// One choice among the radio buttons of the same container (or of the form, outside any
// container): checking one unchecks the others. OnClick fires when the button becomes checked,
// whether the user clicked it or the program checked it; a button unchecked by its sibling or by
// the program fires nothing.
class RadioButton : public Control {
 public:
  using Control::Control;

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  // The user's click: checks the button (only an enabled, showing button can be clicked).
  void Click();

  // The buttons of the same container, this one included, in creation order.
  std::vector<RadioButton*> Group() const;

  std::function<void()> OnClick;

 private:
  bool checked_ = false;
};

}  // namespace ui
