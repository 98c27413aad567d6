/*
 * Finds a window through the component's peer; a windowless peer gives null.
 */
#include "win32/peers/nativepeer.h"

namespace win32 {

HWND HandleOf(const ui::Component& component) {
  auto* peer = dynamic_cast<NativePeer*>(component.GetPeer());
  return peer ? peer->Handle() : nullptr;
}

}  // namespace win32
