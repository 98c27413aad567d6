#pragma once
// The peer of a push button; the form's default button shows with the heavy frame.

#include <windows.h>

#include "ui/button.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class ButtonPeer : public ControlPeer {
 public:
  ButtonPeer(ui::Button& button, FormPeer& form);
  void Command(WORD code) override;

 private:
  void ApplyState() override;
  ui::Button& button_;
};

}  // namespace win32
