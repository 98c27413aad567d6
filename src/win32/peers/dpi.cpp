/*
 * Answers DPI questions through system functions looked up by name at run time, so the program
 * still starts where user32 or shcore lacks them. The DPI queries fall through on a missing export
 * or a zero or failed answer, ending at the screen device's own value or Base. Found pointers stay
 * in function-local statics, so each name is looked up once per process.
 */
#include "win32/peers/dpi.h"

namespace win32::dpi {

namespace {

template <class F>
F Lookup(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  // Nothing checks F against the export: its signature and calling convention must match the
  // documented ones exactly.
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                : nullptr;
}

// shcore is a system library; loaded from the system folder only.
template <class F>
F ShcoreLookup(const char* name) {
  // Never freed, because callers keep pointers into the module for the life of the process.
  static const HMODULE shcore =
      LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return shcore ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(shcore, name)))
                : nullptr;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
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
  // A null window, or the zero returned for an invalid handle, falls back to the system DPI.
  if (getDpiForWindow && window) {
    if (const UINT value = getDpiForWindow(window)) return value;
  }
  return SystemDpi();
}

UINT ForMonitor(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = ShcoreLookup<GetDpiForMonitorFn>("GetDpiForMonitor");
  UINT x = 0;
  UINT y = 0;
  // 0: MDT_EFFECTIVE_DPI, the DPI the monitor's windows are drawn at.
  if (getDpiForMonitor && monitor && SUCCEEDED(getDpiForMonitor(monitor, 0, &x, &y)) && y > 0)
    return y;
  return ForSystem();
}

UINT ForNotificationArea() {
  using GetDpiForShellUIComponentFn = UINT(WINAPI*)(int);
  // Wine exports the function as a stub that ends the process when called.
  static const auto getDpiForShellUIComponent =
      UnderWine() ? nullptr
                  : ShcoreLookup<GetDpiForShellUIComponentFn>("GetDpiForShellUIComponent");
  // 1: SHELL_UI_COMPONENT_NOTIFICATIONAREA.
  if (getDpiForShellUIComponent) {
    if (const UINT value = getDpiForShellUIComponent(1)) return value;
  }
  return ForSystem();
}

int SmallIconSide(UINT dpi) {
  using ForDpiFn = int(WINAPI*)(int, UINT);
  static const auto forDpi = Lookup<ForDpiFn>("GetSystemMetricsForDpi");
  if (forDpi) {
    if (const int side = forDpi(SM_CXSMICON, dpi); side > 0) return side;
  }
  // GetSystemMetrics answers for the system DPI.
  const int system = GetSystemMetrics(SM_CXSMICON);
  // With a 16 pixel system icon at a system DPI of 96, a dpi of 144 gives 16 * 144 / 96 = 24.
  return MulDiv(system > 0 ? system : 16, static_cast<int>(dpi), static_cast<int>(ForSystem()));
}

void AdjustRect(RECT& rect, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = Lookup<AdjustFn>("AdjustWindowRectExForDpi");
  if (adjustForDpi && adjustForDpi(&rect, style, menu, exStyle, dpi)) return;
  // This fall-back takes no DPI, so the frame is measured at the system's scale whatever dpi says.
  AdjustWindowRectEx(&rect, style, menu, exStyle);
}

}  // namespace win32::dpi
