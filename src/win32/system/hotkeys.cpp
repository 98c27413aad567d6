#include "win32/system/hotkeys.h"

#include <windows.h>

#include <string>

#include "base/diaglog.h"
#include "ui/form.h"
#include "win32/peers/nativepeer.h"

namespace win32 {

bool WindowHotKeys::Register(ui::Form& window, int id, unsigned modifiers, unsigned virtualKey) {
  // Without a window the report would go to the thread, where nothing looks for it.
  HWND hwnd = HandleOf(window);
  if (!hwnd) return false;
  if (RegisterHotKey(hwnd, id, modifiers, virtualKey)) return true;
  diag::Log([&, error = GetLastError()] {
    return "hot key " + std::to_string(id) + " (modifiers " + std::to_string(modifiers) + ", key " +
           std::to_string(virtualKey) + "): RegisterHotKey failed, error " + std::to_string(error);
  });
  return false;
}

void WindowHotKeys::Unregister(ui::Form& window, int id) {
  if (HWND hwnd = HandleOf(window)) UnregisterHotKey(hwnd, id);
}

}  // namespace win32
