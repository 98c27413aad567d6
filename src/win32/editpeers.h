#pragma once
// Native peers of the edit box, the file-name edit box, the drop-down list and the report list.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/combobox.h"
#include "ui/edit.h"
#include "ui/filenameedit.h"
#include "ui/listview.h"
#include "win32/formpeer.h"

namespace win32 {

class EditPeer : public ControlPeer {
 public:
  EditPeer(ui::Edit& edit, FormPeer& form);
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

class ComboBoxPeer : public ControlPeer {
 public:
  ComboBoxPeer(ui::ComboBox& combo, FormPeer& form);
  void Command(WORD code) override;

 private:
  RECT Placement() const override;
  void ApplyState() override;
  ui::ComboBox& combo_;
  std::vector<std::string> shownItems_;
};

class ListViewPeer : public ControlPeer {
 public:
  ListViewPeer(ui::ListView& list, FormPeer& form);
  bool Notify(NMHDR* header, LRESULT& result) override;

 private:
  void ApplyState() override;
  void ApplyColumns();
  void ApplyItems();
  ui::ListView& list_;
  std::vector<ui::ListColumn> shownColumns_;
  std::vector<ui::ListItem> shownItems_;
  UINT shownDpi_ = 0;
  // Set while the program's state is pushed: the list's own reports of it are echoes.
  bool pushing_ = false;
};

}  // namespace win32
