#include "win32/peers/containerpaint.h"

#include <commctrl.h>

namespace win32 {

namespace {

// The controls over a container are its later siblings; they are cut out of whatever the
// container draws.
void ExcludeLaterSiblings(HWND container, HDC dc) {
  for (HWND sibling = GetWindow(container, GW_HWNDNEXT); sibling;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (!IsWindowVisible(sibling)) continue;
    RECT rect;
    GetWindowRect(sibling, &rect);
    MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&rect), 2);
    ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                               DWORD_PTR fill) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int saved = SaveDC(dc);
      ExcludeLaterSiblings(hwnd, dc);
      LRESULT result = 1;
      if (fill) {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      } else {
        result = DefSubclassProc(hwnd, msg, wParam, lParam);
      }
      RestoreDC(dc, saved);
      return result;
    }
    case WM_PAINT: {
      if (wParam) break;
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      ExcludeLaterSiblings(hwnd, dc);
      if (fill) FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      DefSubclassProc(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &ContainerProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void KeepContainedControlsVisible(HWND container) {
  wchar_t cls[32] = L"";
  GetClassNameW(container, cls, 32);
  // A group box draws only its frame: its inside is filled here. A tab control fills its own.
  const bool fill = lstrcmpiW(cls, L"BUTTON") == 0;
  SetWindowSubclass(container, &ContainerProc, 1, fill ? 1 : 0);
}

void StopKeepingContainedControlsVisible(HWND container) {
  RemoveWindowSubclass(container, &ContainerProc, 1);
}

}  // namespace win32
