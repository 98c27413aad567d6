#pragma once
// The peer of a form: its top-level window, which holds the form's fonts and timers and hands
// its children's messages and its menu commands back to their peers.

#include <windows.h>

#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>

#include "ui/button.h"
#include "ui/form.h"
#include "win32/peers/nativepeer.h"

namespace win32 {

class ControlPeer;
class TrayIconPeer;

// A peer whose menu items send WM_COMMAND to the form (lParam 0).
class MenuCommandTarget {
 public:
  virtual ~MenuCommandTarget() = default;
  // True when the id belongs to this peer's menu; the item has then been clicked.
  virtual bool MenuCommand(WORD id) = 0;
};

// The top-level window of a form. Its window procedure routes the children's notifications
// back to their peers.
class FormPeer : public NativePeer {
 public:
  FormPeer(ui::Form& form, HINSTANCE instance);
  ~FormPeer() override;

  void Changed() override;
  HWND Handle() const override { return hwnd_; }

  ui::Form& Form() const { return form_; }
  UINT Dpi() const { return dpi_; }
  HFONT Font() const { return font_; }
  // The font of a control: the form's, or one made for its own style (kept until the DPI
  // changes).
  HFONT FontFor(const ui::Control& control, bool underline = false);
  // A client rectangle in 96-DPI pixels, in device pixels of the window's monitor.
  RECT Scale(const ui::Rect& bounds) const;
  int NextControlId() { return nextControlId_++; }

  // Timers live on the form's window; WM_TIMER comes back to the registered callback.
  UINT_PTR StartTimer(UINT interval, std::function<void()> onTick);
  void StopTimer(UINT_PTR id);
  // A running timer's period from now on.
  void RetimeTimer(UINT_PTR id, UINT interval);

  // Gives the default button its heavy frame again: the dialog manager takes it away from every
  // button when it moves the focus on a window that is not a dialog.
  void ShowDefaultButton();

  // Puts a menu bar on the window (null removes it) and keeps the client size the form's.
  void SetMenuBar(HMENU menu);

  static const wchar_t* ClassName();
  // The peer of one of our forms' windows; null for any other window.
  static FormPeer* FromWindow(HWND hwnd);

  // The largest block another process may hand a form (WM_COPYDATA), and how long its sender
  // may take to take the reply.
  static constexpr DWORD MaxRequestBytes = 64 * 1024;
  static constexpr UINT ReplyTimeoutMs = 5000;

 private:
  // WM_COPYDATA: the form's answer, if it takes the data, is sent back to sender's window.
  LRESULT AnswerRequest(HWND sender, const COPYDATASTRUCT* data);
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  DWORD Style() const;
  void ApplyFrame();
  // Remembers the focused control when the window loses activation or hides, and gives the
  // focus back to it (or to the first control in tab order) when the window takes it.
  void SaveFocus();
  void RestoreFocus();
  // The program's icon for the caption, the taskbar and Alt+Tab, given when the window is first
  // shown rather than with its class: Wine hands a window's icons to the X server when the window
  // is made, which a window that stays hidden would pay at every start. A dialog frame shows
  // none. The small one follows the window's DPI.
  void GiveIcons();
  void GiveSmallIcon();
  // Moves a window that is on no monitor onto the nearest one's work area, and one whose caption
  // cannot be grabbed until it can.
  void KeepOnAMonitor();
  // The draggable part of the caption of a window width wide, relative to its top-left corner;
  // empty without a caption.
  ui::Rect CaptionGrip(int width) const;
  void ReportOuterSize();
  DWORD ExStyle() const;
  void UpdateFont();
  void RelayoutChildren();
  // Hands news that only top-level windows hear to the form's tray icons.
  void TellIcons(void (TrayIconPeer::*news)());
  // The peer of a child control of this form; null for a window that is not one of ours.
  ControlPeer* ChildPeer(HWND child) const;
  void MenuCommand(WORD id);

  ui::Form& form_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  // Bold, underline, points -> font.
  std::map<std::tuple<bool, bool, int>, HFONT> styledFonts_;
  UINT dpi_ = 96;
  int nextControlId_ = 100;
  UINT_PTR nextTimerId_ = 1;
  std::unordered_map<UINT_PTR, std::function<void()>> timers_;
  // Set while the window itself moves, so that the form's new position is not pushed back.
  bool fromWindow_ = false;
  // The control that had the focus when the window last lost it.
  HWND lastFocus_ = nullptr;
  // The frame changed while the window was minimised.
  bool frameStale_ = false;
  HINSTANCE instance_ = nullptr;
  bool iconsGiven_ = false;
  const ui::Button* shownDefault_ = nullptr;
  int shownFront_ = 0;
};

}  // namespace win32
