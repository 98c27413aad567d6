#include "win32/peers/dpi.h"

namespace win32::dpi {

namespace {

template <class F>
F Lookup(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return value > 0 ? static_cast<UINT>(value) : Base;
}

}  // namespace

UINT ForSystem() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  static const auto getDpiForSystem = Lookup<GetDpiForSystemFn>("GetDpiForSystem");
  if (getDpiForSystem) {
    if (const UINT value = getDpiForSystem()) return value;
  }
  return SystemDpi();
}

UINT ForWindow(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = Lookup<GetDpiForWindowFn>("GetDpiForWindow");
  if (getDpiForWindow && window) {
    if (const UINT value = getDpiForWindow(window)) return value;
  }
  return SystemDpi();
}

void AdjustRect(RECT& rect, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = Lookup<AdjustFn>("AdjustWindowRectExForDpi");
  if (adjustForDpi && adjustForDpi(&rect, style, menu, exStyle, dpi)) return;
  AdjustWindowRectEx(&rect, style, menu, exStyle);
}

}  // namespace win32::dpi
