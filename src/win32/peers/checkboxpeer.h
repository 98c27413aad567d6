#pragma once
// The peer of a check box.

#include <windows.h>

#include "ui/checkbox.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class CheckBoxPeer : public ControlPeer {
 public:
  CheckBoxPeer(ui::CheckBox& checkBox, FormPeer& form);
  void Command(WORD code) override;

 private:
  void ApplyState() override;
  ui::CheckBox& checkBox_;
};

}  // namespace win32
