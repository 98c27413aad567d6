// The floor of the whole-process benchmarks: a hidden window that adds one tray icon and waits
// in its message loop until it is closed. Nothing a tray program does can cost less than this,
// so the program's figures are read as multiples of it.
//
//   floor.exe          the floor
//   floor.exe 100      the same with a window timer of 100 ms that does nothing: what such a
//                      timer alone costs in wake-ups
#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <cwchar>

namespace {

constexpr UINT TrayMessage = WM_APP + 1;
constexpr wchar_t ClassName[] = L"Lorvanquil.Floor";

NOTIFYICONDATAW TrayData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  return data;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: {
      NOTIFYICONDATAW data = TrayData(window);
      Shell_NotifyIconW(NIM_DELETE, &data);
      PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = ClassName;
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowW(ClassName, L"Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;

  NOTIFYICONDATAW data = TrayData(window);
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = TrayMessage;
  data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(data.szTip, L"Floor", ARRAYSIZE(data.szTip));
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return 1;

  const UINT interval = static_cast<UINT>(std::wcstoul(commandLine, nullptr, 10));
  if (interval > 0) SetTimer(window, 1, interval, nullptr);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
