/*
 * Creates a message-only window and stores its owner as the window's user data.
 */
#include "win32/audio/messagewindow.h"

namespace win32 {

HWND MakeMessageWindow(const wchar_t* className, WNDPROC procedure, void* owner) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className;
  // Fails harmlessly when an earlier object registered the class.
  RegisterClassExW(&windowClass);
  const HWND window =
      CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  // Set only after creation, so the procedure finds null user data for messages sent while the
  // window is being made and must allow for it.
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return window;
}

}  // namespace win32
