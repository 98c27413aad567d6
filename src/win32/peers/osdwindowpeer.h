#pragma once
// The on-screen level display's window: a layered top-level window that never takes the focus,
// is neither in the taskbar nor in Alt+Tab, lets clicks through and stays above other windows.
// Made the first time it is shown; placed and sized for the DPI of the monitor it appears on each
// time it appears, and drawn in the system's colours, opaque, under high contrast. It never comes
// up over an exclusive full-screen game or during a presentation, and goes on top once each time
// it appears. For screen readers it is a polite live region: each new text is read out.

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "ui/osdwindow.h"
#include "win32/peers/formpeer.h"

namespace win32 {

class OsdWindowPeer : public NativePeer {
 public:
  OsdWindowPeer(ui::OsdWindow& window, FormPeer& form);
  ~OsdWindowPeer() override;
  OsdWindowPeer(const OsdWindowPeer&) = delete;
  OsdWindowPeer& operator=(const OsdWindowPeer&) = delete;

  void Changed() override;
  // Null until the display first appears.
  HWND Handle() const override { return hwnd_; }
  // The DPI it was last placed and drawn for.
  UINT Dpi() const { return dpi_; }

  static constexpr DWORD ExStyle =
      WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_LAYERED;
  // Of 255, outside high contrast.
  static constexpr BYTE Opacity = 232;

  // The DPI of a monitor, and whether high contrast is on; the Windows tests put stand-ins here
  // (Wine has one monitor at one DPI).
  using MonitorDpiFunction = UINT (*)(HMONITOR);
  static MonitorDpiFunction MonitorDpi;
  using HighContrastFunction = bool (*)();
  static HighContrastFunction HighContrast;
  static bool SystemHighContrast();
  // SHQueryUserNotificationState, and SetWindowPos for the moment the display goes on top; the
  // Windows tests put stand-ins here (Wine's shell always accepts notifications).
  using NotificationStateFunction = HRESULT(WINAPI*)(QUERY_USER_NOTIFICATION_STATE*);
  static NotificationStateFunction NotificationState;
  using PositionFunction = BOOL(WINAPI*)(HWND, HWND, int, int, int, int, UINT);
  static PositionFunction Position;
  // What the shell says now; Unknown when it does not answer.
  static ui::ScreenState ScreenNow();
  // Shown now on the screen (the component may be visible while the screen forbids it).
  bool Shown() const { return shown_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool Create();
  // Finds the monitor, its DPI and the place, and shows the window there without activating it.
  void Appear();
  void Withdraw();
  void Paint(HDC dc, const RECT& client);
  void MakeFonts();
  void FreeFonts();

  ui::OsdWindow& window_;
  HWND hwnd_ = nullptr;
  UINT dpi_ = 0;
  UINT fontDpi_ = 0;
  bool shown_ = false;
  // The annotation service took the live setting: it is cleared when the window goes.
  bool live_ = false;
  // The window text last set.
  std::string text_;
  bool highContrast_ = false;
  HFONT titleFont_ = nullptr;
  HFONT detailFont_ = nullptr;
  HFONT valueFont_ = nullptr;
};

}  // namespace win32
