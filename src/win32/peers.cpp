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
  const bool enabled = timer_.Enabled() && timer_.Interval() > 0;
  if (!enabled) {
    Stop();
    origin_ = 0;
    return;
  }
  if (!origin_ || interval_ != timer_.Interval()) {
    // A new period or a fresh start: the grid starts now.
    Stop();
    interval_ = timer_.Interval();
    origin_ = GetTickCount64();
  }
  if (timer_.Resting()) {
    Stop();  // nothing to do until the owner needs ticks again: no wake-ups
    return;
  }
  if (id_) return;
  // Back on the grid: the next tick comes when it would have come had the timer never rested.
  const ULONGLONG elapsed = GetTickCount64() - origin_;
  const UINT due = ui::NextTickDue(elapsed, interval_);
  aligning_ = due != interval_;
  id_ = form_.StartTimer(due, [this] { Ticked(); });
}

void TimerPeer::Ticked() {
  if (aligning_) {
    aligning_ = false;
    form_.RetimeTimer(id_, interval_);
  }
  timer_.Tick();
}

}  // namespace win32
