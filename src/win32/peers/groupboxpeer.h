#pragma once
// The peer of a group box: a frame with a caption around the controls placed on it.

#include <windows.h>

#include "ui/groupbox.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class GroupBoxPeer : public ControlPeer {
 public:
  GroupBoxPeer(ui::GroupBox& groupBox, FormPeer& form);
  ~GroupBoxPeer() override;
};

}  // namespace win32
