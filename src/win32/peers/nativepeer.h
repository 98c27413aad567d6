#pragma once
// A component's native window, as the peers make it and the backend and the services find it.
// Peers include this rather than the backend's header: the backend uses the peers, not the
// other way round.

#include <windows.h>

#include "ui/component.h"

namespace win32 {

// A peer that owns a native window (or, for a timer, lives on one).
class NativePeer : public ui::Peer {
 public:
  virtual HWND Handle() const = 0;
};

// The native window of a component, or null when it has none.
HWND HandleOf(const ui::Component& component);

}  // namespace win32
