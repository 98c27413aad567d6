/*
 * Adds a browse button to the edit peer and splits the control's bounds between the two windows.
 * Both are children of the form's window, so Owns claims the button as well, and CommandFrom then
 * separates its clicks from the edit's notifications.
 */
#include "win32/peers/filenameeditpeer.h"

#include <algorithm>

namespace win32 {

FileNameEditPeer::FileNameEditPeer(ui::FileNameEdit& edit, FormPeer& form)
    : EditPeer(edit, form), edit_(edit) {
  button_ = CreateWindowExW(0, L"BUTTON", L"...", WS_CHILD | WS_GROUP | BS_PUSHBUTTON, 0, 0, 0, 0,
                            form_.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  // The base constructor's own Changed could not reach this class's overrides; this call narrows
  // the edit and places the button, created hidden and without size.
  Changed();
}

FileNameEditPeer::~FileNameEditPeer() {
  if (button_) DestroyWindow(button_);
}

bool FileNameEditPeer::Owns(HWND window) const {
  return window == button_ || EditPeer::Owns(window);
}

void FileNameEditPeer::CommandFrom(HWND window, WORD code) {
  if (window == button_) {
    if (code == BN_CLICKED) edit_.Browse();
    return;
  }
  EditPeer::CommandFrom(window, code);
}

int FileNameEditPeer::ButtonWidth() const {
  const RECT r = form_.Scale(edit_.FormBounds());
  // Square, but at most half the width: bounds of 100 by 24 give 24, 30 by 24 give 15.
  return std::min(static_cast<int>(r.bottom - r.top), static_cast<int>(r.right - r.left) / 2);
}

// The edit box leaves the right end of the bounds to the button.
RECT FileNameEditPeer::Placement() const {
  RECT r = EditPeer::Placement();
  r.right -= ButtonWidth();
  return r;
}

void FileNameEditPeer::Changed() {
  EditPeer::Changed();
  if (!button_) return;
  const RECT r = form_.Scale(edit_.FormBounds());
  SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
  SetWindowPos(button_, Handle(), r.right - ButtonWidth(), r.top, ButtonWidth(), r.bottom - r.top,
               SWP_NOACTIVATE);
  EnableWindow(button_, edit_.Enabled());
  ShowWindow(button_, edit_.Showing() ? SW_SHOWNA : SW_HIDE);
}

}  // namespace win32
