// Native peers of the simple components.
#include "win32/peers.h"

#include "ui/form.h"
#include "win32/dpi.h"
#include "win32/text.h"

namespace win32 {

ButtonPeer::ButtonPeer(ui::Button& button, FormPeer& form)
    : ControlPeer(button, form, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON), button_(button) {
  Changed();
}

void ButtonPeer::ApplyState() {
  const bool isDefault = form_.Form().DefaultButton() == &button_;
  SendMessageW(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void ButtonPeer::Command(WORD code) {
  if (code == BN_CLICKED) button_.Click();
}

// SS_LEFT wraps long lines at word boundaries; SS_NOTIFY reports clicks.
LabelPeer::LabelPeer(ui::Label& label, FormPeer& form)
    : ControlPeer(label, form, L"STATIC", SS_LEFT | SS_NOTIFY), label_(label) {
  Changed();
}

void LabelPeer::Command(WORD code) {
  if (code == STN_CLICKED) label_.Click();
}

HBRUSH LabelPeer::StaticColours(HDC dc) {
  if (!label_.Link()) return nullptr;
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}

bool LabelPeer::SetOwnCursor() {
  if (!label_.Link()) return false;
  SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
  return true;
}

// An auto-sizing label grows or shrinks to its lines; the others keep their designed size.
RECT LabelPeer::Placement() const {
  RECT r = ControlPeer::Placement();
  if (!label_.AutoSize()) return r;
  const std::wstring text = AnsiToWide(label_.Caption());
  HDC dc = GetDC(Handle());
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &measured, DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(Handle(), dc);
  r.right = r.left + measured.right;
  r.bottom = r.top + measured.bottom;
  return r;
}

BevelPeer::BevelPeer(ui::Bevel& bevel, FormPeer& form)
    : ControlPeer(bevel, form, L"STATIC", SS_ETCHEDHORZ) {
  Changed();
}

// Only the line along the top edge is drawn.
RECT BevelPeer::Placement() const {
  RECT r = ControlPeer::Placement();
  r.bottom = r.top + 2;
  return r;
}

TimerPeer::TimerPeer(ui::Timer& timer, FormPeer& form) : timer_(timer), form_(form) {
  Changed();
}

TimerPeer::~TimerPeer() {
  Stop();
}

void TimerPeer::Stop() {
  if (id_) form_.StopTimer(id_);
  id_ = 0;
}

void TimerPeer::Changed() {
  const bool wanted = timer_.Enabled() && timer_.Interval() > 0;
  if (wanted && id_ && interval_ == timer_.Interval()) return;
  Stop();
  if (!wanted) return;
  interval_ = timer_.Interval();
  id_ = form_.StartTimer(interval_, [this] { timer_.Tick(); });
}

}  // namespace win32
