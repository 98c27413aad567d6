/*
 * Turns native click notices into the component's Click, and gives the default style only to the
 * button that its form names as default.
 */
#include "win32/peers/buttonpeer.h"

#include "ui/form.h"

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

}  // namespace win32
