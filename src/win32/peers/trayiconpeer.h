#pragma once
// The notification-area icon of a ui::TrayIcon. Each icon has its own message-only window: the
// shell sends it the mouse messages, and an icon the shell refuses is asked for again on a timer
// of that window, which runs only after a refusal. A message-only window misses the
// "TaskbarCreated" broadcast of an Explorer that starts again: the form, a top-level window,
// hears it and hands it to its icons (TaskbarCreated). Being message-only, the window costs the
// start no top-level window of the system's.
//
// The wheel: the shell sends no wheel messages for its icons. From the icon's mouse-move
// notification on, the peer listens to raw mouse input (RIDEV_INPUTSINK: also while another
// program is in front) and stops at the first input after which the pointer is off the icon, so
// nothing wakes the program while the pointer is elsewhere. A process has one target window for
// raw mouse input: of the program's icons, the one the pointer was last reported on listens.
//
// The keyboard: the icons ask for version 4 of the shell's messages, in which the shell tells of
// Enter and Space on an icon (NIN_KEYSELECT, NIN_SELECT) and of its context-menu key or Shift+F10
// (WM_CONTEXTMENU, with the icon's point); the mouse's clicks are followed by the same two, which
// then have nothing left to do.

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>

#include "ui/trayicon.h"
#include "win32/peers/dpi.h"
#include "win32/peers/formpeer.h"

namespace win32 {

class TrayIconPeer : public NativePeer {
 public:
  TrayIconPeer(ui::TrayIcon& tray, FormPeer& form);
  ~TrayIconPeer() override;
  TrayIconPeer(const TrayIconPeer&) = delete;
  TrayIconPeer& operator=(const TrayIconPeer&) = delete;

  void Changed() override;
  // The hidden window that receives the icon's messages.
  HWND Handle() const override { return hwnd_; }

  // The uID of the icon; with Handle() it names the icon to Shell_NotifyIcon.
  UINT Id() const { return id_; }
  // The message the shell sends to Handle(); LOWORD(lParam) holds the mouse or keyboard event. In
  // version 4 HIWORD(lParam) is the icon's id and wParam the point (x, y) the event belongs at.
  static constexpr UINT CallbackMessage = WM_APP + 0x54;
  // The shell took version 4 of the messages for this icon (NIM_SETVERSION).
  bool Version4() const { return version4_; }
  // The shell accepted the icon the last time it was asked.
  bool InTray() const { return inTray_; }
  // The picture handed to the shell, and its side in pixels; null when none could be made.
  HICON IconHandle() const { return icon_; }
  int IconSize() const { return iconSize_; }
  // The tool tip last handed to the shell.
  const std::wstring& Tip() const { return tip_; }
  // The icon is to be asked for again: the timer RetryTimer of Handle() runs.
  bool RetryPending() const { return retryPending_; }
  static constexpr UINT_PTR RetryTimer = 1;

  // The side of a notification-area icon at the given DPI.
  static int TraySize(UINT dpi);
  // The side for the notification area at its DPI now, whatever monitor the program's windows
  // are on.
  static int TaskbarSize();
  // The notification area's DPI; the Windows tests put a stand-in here to change the scale.
  using DpiFunction = UINT (*)();
  static inline DpiFunction NotificationAreaDpi = &dpi::ForNotificationArea;
  // The scale may have changed (the form heard of a new DPI, setting or display): a picture of
  // another size than the notification area's now is made again.
  void ScaleMayHaveChanged();
  // Shell_NotifyIconW; the Windows tests put a stand-in here to play a busy shell.
  using NotifyFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
  static inline NotifyFunction Notify = &Shell_NotifyIconW;
  // The tool tip text for a hint: its first 63 characters, as szTip holds them.
  static std::wstring TipOf(const std::string& hint);
  // The message Explorer broadcasts when its taskbar starts (again).
  static UINT TaskbarCreatedMessage();
  // A new taskbar knows none of the icons: an active one is added again.
  void TaskbarCreated();

  // Raw mouse input goes to Handle() while the pointer is taken to be on the icon.
  bool Listening() const { return listener_ == this; }
  // Where the shell says the icon is; false when it does not say (then the pointer counts as on
  // the icon only where the icon's last mouse-move notification found it).
  bool BoundsKnown() const { return boundsKnown_; }
  // One raw input record as WM_INPUT brings it, with the pointer's place at that input; the
  // Windows tests hand theirs in here. A wheel record counts where it was turned; whether to go on
  // listening depends on where the pointer is now.
  void RawInput(const RAWINPUT& input, POINT at);
  // Shell_NotifyIconGetRect and GetCursorPos; the Windows tests put stand-ins here to place the
  // icon and the pointer.
  using IconRectFunction = HRESULT(WINAPI*)(const NOTIFYICONIDENTIFIER*, RECT*);
  static inline IconRectFunction IconRect = &Shell_NotifyIconGetRect;
  using CursorFunction = BOOL(WINAPI*)(LPPOINT);
  static inline CursorFunction Cursor = &GetCursorPos;
  // GetTickCount64, for telling one key's selects from two keys'; the Windows tests put a
  // stand-in here.
  using ClockFunction = ULONGLONG(WINAPI*)();
  static inline ClockFunction Clock = &GetTickCount64;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  // One event of the shell's message; wParam as the shell sent it.
  void Event(UINT event, WPARAM wParam);
  // Enter or Space on the icon; afterKeySelect: the event before was one as well.
  void KeySelected(bool afterKeySelect);
  void Mouse(UINT message);
  // Where a menu asked for by the keyboard opens when the shell gives no point.
  POINT IconPoint() const;
  void MouseMoved();
  bool OnIcon(POINT cursor) const;
  void Listen();
  // tell: the component hears that the pointer left (not while it is being destroyed).
  void StopListening(bool tell);
  void Show();
  void Remove();
  void Refused();
  void StopRetrying();
  NOTIFYICONDATAW Data(UINT flags) const;

  ui::TrayIcon& tray_;
  HWND hwnd_ = nullptr;
  UINT id_ = 0;
  HICON icon_ = nullptr;
  int iconSize_ = 0;
  std::uint64_t iconGeneration_ = 0;
  // The picture of iconGeneration_ at iconSize_ has been made (or found impossible to make).
  bool iconMade_ = false;
  std::wstring tip_;
  // An add was asked for since the last delete: a timed-out add may still have taken effect.
  bool requested_ = false;
  bool inTray_ = false;
  bool version4_ = false;
  std::uint64_t focusReturns_ = 0;
  // The shell's message that follows the click just handled (NIN_SELECT after the left button's
  // release, WM_CONTEXTMENU after the right one's), or 0.
  UINT clickEcho_ = 0;
  // The last event was a select by the keyboard, and when it came: Enter may bring two.
  bool keySelected_ = false;
  ULONGLONG keySelectedAt_ = 0;
  ui::TrayRetries retries_;
  bool retryPending_ = false;
  RECT bounds_{};
  bool boundsKnown_ = false;
  bool boundsLogged_ = false;
  // The pointer when the icon last reported a mouse move.
  POINT reported_{};
  static inline TrayIconPeer* listener_ = nullptr;
};

}  // namespace win32
