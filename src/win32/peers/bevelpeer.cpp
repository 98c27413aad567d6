#include "win32/peers/bevelpeer.h"

namespace win32 {

BevelPeer::BevelPeer(ui::Bevel& bevel, FormPeer& form)
    : ControlPeer(bevel, form, L"STATIC", SS_ETCHEDHORZ) {
  Changed();
}

// Only the line along the top edge is drawn.
RECT BevelPeer::Placement() const {
  RECT r = ControlPeer::Placement();
  r.bottom = r.top + 2;
  return r;
}

}  // namespace win32
