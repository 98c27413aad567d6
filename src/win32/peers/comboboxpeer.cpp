#include "win32/peers/comboboxpeer.h"

#include <commctrl.h>

#include "win32/peers/dpi.h"
#include "win32/text/text.h"

namespace win32 {

ComboBoxPeer::ComboBoxPeer(ui::ComboBox& combo, FormPeer& form)
    : ControlPeer(combo, form, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST),
      combo_(combo) {
  Changed();
}

// The window's height is that of the box and its dropped list together.
RECT ComboBoxPeer::Placement() const {
  RECT r = ControlPeer::Placement();
  r.bottom += dpi::Scale(160, form_.Dpi());
  return r;
}

void ComboBoxPeer::ApplyState() {
  HWND hwnd = Handle();
  if (shownItems_ != combo_.Items()) {
    SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : combo_.Items()) {
      SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AnsiToWide(item).c_str()));
    }
    shownItems_ = combo_.Items();
  }
  if (SendMessageW(hwnd, CB_GETCURSEL, 0, 0) != combo_.ItemIndex()) {
    SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(combo_.ItemIndex()), 0);
  }
}

void ComboBoxPeer::Command(WORD code) {
  if (code != CBN_SELCHANGE) return;
  combo_.Select(static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)));
  // A choice the component refused shows its own again.
  if (combo_.GetPeer() == this) ApplyState();
}

}  // namespace win32
