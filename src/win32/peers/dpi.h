#pragma once
// Per-monitor DPI with a graceful fall-back: the functions appeared in Windows 10, and the
// program also runs on Windows 7 and 8, where the system DPI is all there is.

#include <windows.h>

namespace win32::dpi {

constexpr UINT Base = 96;

UINT ForWindow(HWND window);
// The DPI of a monitor (Windows 8.1 and later), else the system's.
UINT ForMonitor(HMONITOR monitor);
// The DPI of the system: the primary monitor's at logon. It keeps that value when the user
// changes the scale later.
UINT ForSystem();
// The DPI the notification area draws its icons at now (Windows 8.1 and later), else the
// system's.
UINT ForNotificationArea();
// The side of a small icon (caption, notification area) at the given DPI.
int SmallIconSide(UINT dpi);
// Outer window rectangle for a client rectangle at the given DPI.
void AdjustRect(RECT& rect, DWORD style, DWORD exStyle, bool menu, UINT dpi);
inline int Scale(int value, UINT dpi) {
  return MulDiv(value, static_cast<int>(dpi), Base);
}

}  // namespace win32::dpi
