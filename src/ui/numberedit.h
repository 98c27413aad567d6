#pragma once

#include <string>

#include "ui/edit.h"

namespace ui {

// An edit box for a whole number in a range, with arrows beside it that step it (the native side
// takes digits only). Value is the last number the text held, brought into the range; text that
// holds none (empty) leaves it, and leaving the box shows the value again.
class NumberEdit : public Edit {
 public:
  using Edit::Edit;

  int Min() const { return min_; }
  int Max() const { return max_; }
  // The value is brought into the new range.
  void SetRange(int min, int max);

  int Value() const { return value_; }
  // Brought into the range, and shown.
  void SetValue(int value);

 protected:
  void TextChanged() override;
  void FocusLeft() override;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
};

// The whole number text holds (decimal digits, blanks around them allowed) brought into
// min..max; false when it holds none.
bool ReadWholeNumber(const std::string& text, int min, int max, int& value);

}  // namespace ui
