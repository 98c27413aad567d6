#pragma once

#include "platform/services.h"

namespace win32 {

// RegisterHotKey on the form's own window, which then receives WM_HOTKEY.
class WindowHotKeys : public platform::HotKeys {
 public:
  bool Register(ui::Form& window, int id, unsigned modifiers, unsigned virtualKey) override;
  void Unregister(ui::Form& window, int id) override;
};

}  // namespace win32
