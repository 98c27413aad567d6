#pragma once

#include <functional>
#include <string>

#include "ui/control.h"

namespace ui {

// A single-line edit box. OnChange fires when the text really changes, whether the user typed or
// the program assigned it. While the form has no default button, Enter reaches OnKeyDown instead
// of the form; while it has no cancel button, so does Escape. Tab always moves the focus.
class Edit : public Control {
 public:
  using Control::Control;

  const std::string& Text() const { return Caption(); }
  void SetText(const std::string& text);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);

  // What the native side reports of the user.
  void KeyDown(int virtualKey);
  void Enter();
  void Exit();

  std::function<void()> OnChange;
  std::function<void(int virtualKey)> OnKeyDown;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

 protected:
  // What a kind of edit box does itself, before the handlers hear of it.
  virtual void TextChanged() {}
  virtual void FocusLeft() {}

 private:
  bool readOnly_ = false;
};

}  // namespace ui
