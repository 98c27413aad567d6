#include "win32/peers/radiobuttonpeer.h"

#include <algorithm>
#include <vector>

namespace win32 {

// An automatic radio button: the dialog manager checks it as the arrow keys reach it, and the
// click then reaches the component like a mouse click.
RadioButtonPeer::RadioButtonPeer(ui::RadioButton& radio, FormPeer& form)
    : ControlPeer(radio, form, L"BUTTON", BS_AUTORADIOBUTTON), radio_(radio) {
  Changed();
}

void RadioButtonPeer::Command(WORD code) {
  if (code != BN_CLICKED) return;
  radio_.Click();
  // A click the component refused (disabled) leaves the button as the component has it.
  if (radio_.GetPeer() == this) ApplyState();
}

// Tab reaches the group at its checked button, or at its first when none is checked.
void RadioButtonPeer::ApplyState() {
  SendMessageW(Handle(), BM_SETCHECK, radio_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  const std::vector<ui::RadioButton*> group = radio_.Group();
  const bool anyChecked =
      std::any_of(group.begin(), group.end(), [](ui::RadioButton* r) { return r->Checked(); });
  const bool tabStop = radio_.Checked() || (!anyChecked && !group.empty() && group[0] == &radio_);
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  const LONG_PTR wanted = tabStop ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP});
  if (wanted != style) SetWindowLongPtrW(Handle(), GWL_STYLE, wanted);
}

}  // namespace win32
