#include "win32/peers/checkboxpeer.h"

namespace win32 {

CheckBoxPeer::CheckBoxPeer(ui::CheckBox& checkBox, FormPeer& form)
    : ControlPeer(checkBox, form, L"BUTTON", WS_TABSTOP | BS_CHECKBOX), checkBox_(checkBox) {
  Changed();
}

void CheckBoxPeer::ApplyState() {
  SendMessageW(Handle(), BM_SETCHECK, checkBox_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The box is not automatic: the component decides, and its Changed shows the new state.
void CheckBoxPeer::Command(WORD code) {
  if (code == BN_CLICKED) checkBox_.Click();
}

}  // namespace win32
