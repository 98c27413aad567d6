#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace ui {

// A horizontal slider. Assigning a value clamps it to the range and fires OnChange only when
// the position really changes; the user's drags and keys arrive the same way, one change at a
// time. Its caption is not drawn: it is the name a screen reader gives the slider.
class Slider : public Control {
 public:
  Slider(Form& owner, std::string name, Rect bounds, int minValue = 0, int maxValue = 100,
         int value = 0);

  int Value() const { return value_; }
  void SetValue(int value);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetRange(int minValue, int maxValue);

  std::function<void()> OnChange;

  // The position in words for a screen reader ("60%", "Centre"); without it, the number.
  std::function<std::string(int value)> ValueText;
  std::string ValueInWords() const;
  // The words of ValueText are new (another language): the native side takes them again.
  void ValueTextsChanged() { Changed(); }

 private:
  int min_;
  int max_;
  int value_;
};

}  // namespace ui
