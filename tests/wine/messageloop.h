#pragma once
// Message pumping for the Windows tests, the way the program's own loop handles messages.

#include <windows.h>

#include <algorithm>
#include <functional>

#include "win32/peers/backend.h"

// How long a test waits for what another thread, another process or the X server does. Generous,
// for a loaded machine: a wait that is met returns at once.
inline constexpr DWORD WaitMs = 30000;

// Handles what is queued for this thread now, and what that queues in turn; waits for nothing.
inline void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) win32::Win32Backend::Dispatch(msg);
}

// Pumps until done() or the deadline; false on the deadline. What is queued is handled before
// the deadline is looked at, so a thread that got the processor late still sees it.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = WaitMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (done()) return true;
    PumpPending();
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::min<ULONGLONG>(20, end - now)), QS_ALLINPUT);
  }
}

// Pumps for a while: only for what must not happen, once what must happen first has.
inline void Pump(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// Whether window is the foreground window and the keyboard focus is on it or one of its
// controls: what keys from the keyboard need. Activation comes back from the X server.
inline bool InFront(HWND window) {
  const HWND focus = GetFocus();
  return GetForegroundWindow() == window && focus && (focus == window || IsChild(window, focus));
}

// A key as the keyboard delivers it to the focused window: press and release, handled through
// the program's loop before this returns (they are posted to this thread's own window).
inline void PressKey(WORD key) {
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  PumpPending();
}

// Gives a control the keyboard focus, its window first; true once both are so.
inline bool FocusControl(HWND control) {
  const HWND window = GetAncestor(control, GA_ROOT);
  SetForegroundWindow(window);
  SetFocus(control);
  return PumpUntil([&] { return GetForegroundWindow() == window && GetFocus() == control; });
}
