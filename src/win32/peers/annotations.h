#pragma once
// What screen readers learn of a window beyond its own text, through the system's annotation
// service (IAccPropServices): a control's name and value in words, and the live setting of a
// window whose text changes without the focus (so the reader says the new text of its own
// accord). The service is made for each use, so nothing of oleacc is loaded before a window
// needs it, and nothing is held past COM's lifetime. A missing or refusing service (Wine answers
// E_NOTIMPL) leaves the windows as they are: the window text still names them.

#include <windows.h>

#include <oleacc.h>

#include <string>

namespace win32 {

class Annotations {
 public:
  // UI Automation's LiveSetting property (LiveSetting_Property_GUID of uiautomationclient.h,
  // which mingw-w64 does not declare) and its value Polite: the reader waits for a pause.
  static const GUID LiveSettingProperty;
  static constexpr long Polite = 1;
  // EVENT_OBJECT_LIVEREGIONCHANGED, which the headers give only for Windows 8 and later.
  static constexpr DWORD LiveRegionChangedEvent = 0x8019;

  // Makes the service; the Windows tests put a stand-in here.
  using ServicesFunction = HRESULT (*)(IAccPropServices** services);
  static ServicesFunction Services;
  static HRESULT SystemServices(IAccPropServices** services);

  // Annotations of hwnd's client area as a whole; false when the service is missing or refuses.
  static bool SetText(HWND hwnd, const GUID& property, const std::wstring& text);
  static bool SetNumber(HWND hwnd, const GUID& property, long value);
  // Before the window goes: the service keeps annotations by window handle.
  static void Clear(HWND hwnd, const GUID* properties, int count);
  // Tells the readers that the live region hwnd has new text.
  static void LiveRegionChanged(HWND hwnd);
};

}  // namespace win32
