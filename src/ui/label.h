#pragma once

#include "ui/control.h"

namespace ui {

// Static text. With AutoSize the native side widens the label to fit its caption, so a longer
// translation is never cut off.
class Label : public Control {
 public:
  using Control::Control;

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

 private:
  bool autoSize_ = true;
};

}  // namespace ui
