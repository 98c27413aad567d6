#pragma once
// The peer of a number box.

#include <windows.h>

#include "ui/numberedit.h"
#include "win32/peers/editpeer.h"

namespace win32 {

// An edit box that takes digits only, with the system's up-down arrows at its right end. The
// arrows (and the Up and Down keys in the box) write the next number into the box's text, which
// reaches the component as typing does; they take no focus.
class NumberEditPeer : public EditPeer {
 public:
  NumberEditPeer(ui::NumberEdit& edit, FormPeer& form);
  ~NumberEditPeer() override;
  void Changed() override;
  bool Owns(HWND window) const override;

  HWND Arrows() const { return arrows_; }

 private:
  RECT Placement() const override;
  int ArrowsWidth() const;
  ui::NumberEdit& edit_;
  HWND arrows_ = nullptr;
};

}  // namespace win32
