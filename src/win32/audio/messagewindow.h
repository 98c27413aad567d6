#pragma once
// The hidden windows through which the audio layer's timers and notifications reach the
// user-interface thread.

#include <windows.h>

namespace win32 {

// A message-only window of the given class (registered at its first use), whose user data names
// owner for the window procedure; null when none can be made.
HWND MakeMessageWindow(const wchar_t* className, WNDPROC procedure, void* owner);

}  // namespace win32
