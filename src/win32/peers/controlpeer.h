#pragma once
// The base of every control's peer. Controls inside a container (a group box, a page) are placed
// through it but are all children of the form's own window, so the dialog manager sees them as
// one list: Tab runs in creation order, and the arrow keys move among the radio buttons of one
// container.

#include <windows.h>

#include "ui/control.h"
#include "win32/peers/formpeer.h"

namespace win32 {

// A child control window of a form.
class ControlPeer : public NativePeer {
 public:
  ControlPeer(ui::Control& control, FormPeer& form, const wchar_t* windowClass, DWORD style,
              DWORD exStyle = 0);
  ~ControlPeer() override;

  void Changed() override;
  HWND Handle() const override { return hwnd_; }

  // Whether the window is this control's (a control may own more than one).
  virtual bool Owns(HWND window) const { return window == hwnd_; }
  // WM_COMMAND from this control.
  virtual void Command(WORD /*code*/) {}
  // WM_COMMAND from one of this control's windows.
  virtual void CommandFrom(HWND /*window*/, WORD code) { Command(code); }
  // WM_CTLCOLORSTATIC for one of this control's windows: a brush, or null for the usual colours.
  virtual HBRUSH StaticColours(HDC /*dc*/) { return nullptr; }
  // WM_SETCURSOR over this control: true when it set its own cursor.
  virtual bool SetOwnCursor() { return false; }
  // WM_HSCROLL or WM_VSCROLL from this control.
  virtual void Scroll(WORD /*code*/) {}
  // WM_NOTIFY from this control; returns true when handled, with the reply in result.
  virtual bool Notify(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
  // The form's window is being shown.
  virtual void FormShown() {}

 protected:
  // Bounds in device pixels; a peer may place its window differently (a bevel's line).
  virtual RECT Placement() const { return form_.Scale(control_.FormBounds()); }
  virtual void ApplyState() {}
  // Whether the text shows underlined (a link).
  virtual bool Underlined() const { return false; }
  FormPeer& form_;

 private:
  bool PlacedAt(const RECT& r) const;

  ui::Control& control_;
  HWND hwnd_ = nullptr;
};

}  // namespace win32
