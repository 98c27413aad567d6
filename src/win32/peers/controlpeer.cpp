#include "win32/peers/controlpeer.h"

#include <string>

#include "ui/form.h"
#include "ui/radiobutton.h"
#include "win32/text/text.h"

namespace win32 {

ControlPeer::ControlPeer(ui::Control& control, FormPeer& form, const wchar_t* windowClass,
                         DWORD style, DWORD exStyle)
    : form_(form), control_(control) {
  const RECT r = form_.Scale(control_.FormBounds());
  // Every control starts a group of its own for the arrow keys, except a radio button that
  // follows another of the same container: those keys move among the buttons of one container.
  HWND previous = nullptr;
  const ui::Control* previousControl = nullptr;
  for (ui::Component* other : form_.Form().Components()) {
    if (other == &control_) break;
    if (HWND h = HandleOf(*other); h && GetParent(h) == form_.Handle()) {
      previous = h;
      previousControl = dynamic_cast<const ui::Control*>(other);
    }
  }
  const auto* radio = dynamic_cast<const ui::RadioButton*>(&control_);
  const auto* previousRadio = dynamic_cast<const ui::RadioButton*>(previousControl);
  if (!radio || !previousRadio || previousRadio->Parent() != radio->Parent()) style |= WS_GROUP;
  const std::wstring caption = AnsiToWide(control_.Caption());
  const int id = form_.NextControlId();
  hwnd_ = CreateWindowExW(exStyle, windowClass, caption.c_str(), WS_CHILD | style, r.left, r.top,
                          r.right - r.left, r.bottom - r.top, form_.Handle(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Tab order follows creation order; place this window after the controls before it (a new
  // child window is most often there already).
  if (GetWindow(hwnd_, GW_HWNDPREV) != previous) {
    SetWindowPos(hwnd_, previous ? previous : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

ControlPeer::~ControlPeer() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

// Where the window is, in its parent's client coordinates, is already r.
bool ControlPeer::PlacedAt(const RECT& r) const {
  RECT shown;
  if (!GetWindowRect(hwnd_, &shown)) return false;
  MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&shown), 2);
  return EqualRect(&shown, &r) != FALSE;
}

void ControlPeer::Changed() {
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.FontFor(control_, Underlined())),
               FALSE);
  const std::wstring caption = AnsiToWide(control_.Caption());
  const int length = GetWindowTextLengthW(hwnd_);
  std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(hwnd_, shown.data(), length + 1);
  shown.resize(static_cast<std::size_t>(length));
  if (caption != shown) SetWindowTextW(hwnd_, caption.c_str());
  const RECT r = Placement();
  if (!PlacedAt(r)) {
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A control that goes away under the keyboard hands the focus on to the next one, as the
  // dialog manager would on Tab; otherwise the focus would be nowhere and every key lost.
  const bool leaving = !control_.Enabled() || !control_.Showing();
  if (leaving && GetFocus() == hwnd_) {
    if (HWND next = GetNextDlgTabItem(form_.Handle(), hwnd_, FALSE); next && next != hwnd_)
      SetFocus(next);
  }
  EnableWindow(hwnd_, control_.Enabled());
  ApplyState();
  ShowWindow(hwnd_, control_.Showing() ? SW_SHOWNA : SW_HIDE);
  // A hidden form is painted whole when it is shown; until then there is nothing to redraw.
  if (form_.Form().Visible()) InvalidateRect(hwnd_, nullptr, TRUE);
}

}  // namespace win32
