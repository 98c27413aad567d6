#pragma once
// The peer of a radio button. The buttons of one container form one group for the arrow keys.

#include <windows.h>

#include "ui/radiobutton.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class RadioButtonPeer : public ControlPeer {
 public:
  RadioButtonPeer(ui::RadioButton& radio, FormPeer& form);
  void Command(WORD code) override;

 private:
  void ApplyState() override;
  ui::RadioButton& radio_;
};

}  // namespace win32
