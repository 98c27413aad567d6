#pragma once
// Message pumping for the Windows tests, the way the program's own loop handles messages.

#include <windows.h>

#include <functional>

#include "win32/peers/backend.h"

// Pumps until done() or the deadline; false on the deadline.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) win32::Win32Backend::Dispatch(msg);
  }
  return true;
}

// Pumps for a while.
inline void Pump(DWORD ms) {
  PumpUntil([] { return false; }, ms);
}

// A key as the keyboard delivers it to the focused window: press and release, through the
// program's loop.
inline void PressKey(WORD key) {
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
  Pump(60);
}

// Gives a control the keyboard focus, its window first; true when it has it.
inline bool FocusControl(HWND control) {
  SetForegroundWindow(GetAncestor(control, GA_ROOT));
  SetFocus(control);
  Pump(40);
  return GetFocus() == control;
}
