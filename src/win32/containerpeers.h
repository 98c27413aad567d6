#pragma once
// Native peers of the group box, the radio button, the page control and its pages. Every
// control is a child of the form's window, placed by its bounds through its containers, so the
// dialog manager sees all of them as one list: Tab runs in creation order over the controls of
// the active page, and the arrow keys move among the radio buttons of one container. A page's
// controls are hidden while another page is active.

#include <windows.h>

#include <commctrl.h>

#include "ui/groupbox.h"
#include "ui/image.h"
#include "ui/pagecontrol.h"
#include "ui/radiobutton.h"
#include "win32/formpeer.h"

namespace win32 {

// A container window paints nothing over the controls placed on it.
void KeepContainedControlsVisible(HWND container);

class GroupBoxPeer : public ControlPeer {
 public:
  GroupBoxPeer(ui::GroupBox& groupBox, FormPeer& form);
  ~GroupBoxPeer() override;
};

class RadioButtonPeer : public ControlPeer {
 public:
  RadioButtonPeer(ui::RadioButton& radio, FormPeer& form);
  void Command(WORD code) override;

 private:
  void ApplyState() override;
  ui::RadioButton& radio_;
};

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

class ImagePeer : public ControlPeer {
 public:
  ImagePeer(ui::Image& image, FormPeer& form);
  ~ImagePeer() override;

 private:
  void ApplyState() override;
  ui::Image& image_;
  HICON icon_ = nullptr;
};

}  // namespace win32
