#pragma once
// The peer of a list view: a report list with one selected row at most, not edited in place.

#include <windows.h>

#include <vector>

#include "ui/listview.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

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
