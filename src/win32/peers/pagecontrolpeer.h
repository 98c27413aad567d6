#pragma once
// The peers of a page control (a tab control) and of its pages. A page's controls are placed
// through the page control and hidden while another page is active.

#include <windows.h>

#include "ui/pagecontrol.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class PageControlPeer : public ControlPeer {
 public:
  PageControlPeer(ui::PageControl& pages, FormPeer& form);
  ~PageControlPeer() override;
  bool Notify(NMHDR* header, LRESULT& result) override;

 private:
  void ApplyState() override;
  ui::PageControl& pages_;
};

// A page has no window of its own: its tab lives in the page control.
class TabSheetPeer : public ui::Peer {
 public:
  TabSheetPeer(ui::TabSheet& page, FormPeer& form);
  void Changed() override;

 private:
  ui::TabSheet& page_;
};

}  // namespace win32
