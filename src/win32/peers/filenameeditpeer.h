#pragma once
// The peer of a file-name box.

#include <windows.h>

#include "ui/filenameedit.h"
#include "win32/peers/editpeer.h"

namespace win32 {

// The edit box with a small browse button at its right end; the button takes no focus.
class FileNameEditPeer : public EditPeer {
 public:
  FileNameEditPeer(ui::FileNameEdit& edit, FormPeer& form);
  ~FileNameEditPeer() override;
  void Changed() override;
  bool Owns(HWND window) const override;
  void CommandFrom(HWND window, WORD code) override;

  HWND Button() const { return button_; }

 private:
  RECT Placement() const override;
  int ButtonWidth() const;
  ui::FileNameEdit& edit_;
  HWND button_ = nullptr;
};

}  // namespace win32
