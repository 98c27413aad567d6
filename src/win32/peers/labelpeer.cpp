#include "win32/peers/labelpeer.h"

#include <string>

#include "win32/text/text.h"

namespace win32 {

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

}  // namespace win32
