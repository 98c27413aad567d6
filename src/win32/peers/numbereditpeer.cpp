#include "win32/peers/numbereditpeer.h"

#include <commctrl.h>

#include <algorithm>

#include "win32/peers/dpi.h"

namespace win32 {

NumberEditPeer::NumberEditPeer(ui::NumberEdit& edit, FormPeer& form)
    : EditPeer(edit, form, ES_NUMBER), edit_(edit) {
  // Placed by hand: the aligning styles would shrink the box they sit by.
  arrows_ = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                            WS_CHILD | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 0, 0,
                            0, form_.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (arrows_) SendMessageW(arrows_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
  Changed();
}

NumberEditPeer::~NumberEditPeer() {
  // Before the box: the arrows let go of it as they close.
  if (arrows_) DestroyWindow(arrows_);
}

bool NumberEditPeer::Owns(HWND window) const {
  return window == arrows_ || EditPeer::Owns(window);
}

int NumberEditPeer::ArrowsWidth() const {
  const RECT r = form_.Scale(edit_.FormBounds());
  return std::min(dpi::Scale(16, form_.Dpi()), static_cast<int>(r.right - r.left) / 2);
}

// The box leaves the right end of the bounds to the arrows.
RECT NumberEditPeer::Placement() const {
  RECT r = EditPeer::Placement();
  r.right -= ArrowsWidth();
  return r;
}

void NumberEditPeer::Changed() {
  EditPeer::Changed();
  if (!arrows_) return;
  SendMessageW(arrows_, UDM_SETRANGE32, static_cast<WPARAM>(edit_.Min()),
               static_cast<LPARAM>(edit_.Max()));
  const RECT r = form_.Scale(edit_.FormBounds());
  SetWindowPos(arrows_, Handle(), r.right - ArrowsWidth(), r.top, ArrowsWidth(), r.bottom - r.top,
               SWP_NOACTIVATE);
  EnableWindow(arrows_, edit_.Enabled() && !edit_.ReadOnly());
  ShowWindow(arrows_, edit_.Showing() ? SW_SHOWNA : SW_HIDE);
}

}  // namespace win32
