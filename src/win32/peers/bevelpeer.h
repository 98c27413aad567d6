#pragma once
// The peer of a bevel: an etched line along its top edge.

#include <windows.h>

#include "ui/bevel.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class BevelPeer : public ControlPeer {
 public:
  BevelPeer(ui::Bevel& bevel, FormPeer& form);

 private:
  RECT Placement() const override;
};

}  // namespace win32
