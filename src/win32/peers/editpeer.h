#pragma once
// The peer of an edit box. Enter and Escape are its own keys while the form has no default or
// cancel button to take them.

#include <windows.h>

#include "ui/edit.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class EditPeer : public ControlPeer {
 public:
  // extraStyle adds to the edit's own styles (ES_NUMBER for a number box).
  EditPeer(ui::Edit& edit, FormPeer& form, DWORD extraStyle = 0);
  ~EditPeer() override;
  void Command(WORD code) override;

 protected:
  void ApplyState() override;

 private:
  // Whether the edit takes this key itself instead of the dialog manager.
  bool TakesKey(WPARAM key) const;
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  ui::Edit& edit_;
};

}  // namespace win32
