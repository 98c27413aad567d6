#pragma once

#include <functional>

#include "ui/control.h"

namespace ui {

// Static text; lines are separated by CR LF. With AutoSize the native side fits the label to its
// lines, so a longer translation is never cut off; without it the label keeps its designed size
// and long lines wrap at word boundaries. A link label shows blue and underlined, with a hand
// cursor over it.
class Label : public Control {
 public:
  using Control::Control;

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

  bool Link() const { return link_; }
  void SetLink(bool link);

  // The user's click (only on an enabled, showing label).
  void Click();
  std::function<void()> OnClick;

 private:
  bool autoSize_ = true;
  bool link_ = false;
};

}  // namespace ui
