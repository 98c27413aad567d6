#pragma once
// The peers of the form's menu bar and of pop-up menus. Both make a native menu anew from the
// items whenever they change (menus are small) and route its commands back to the items.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/menu.h"
#include "win32/peers/formpeer.h"

namespace win32 {

// The text a menu shows for a shortcut code, like "Ctrl+P"; empty when there is none.
std::wstring ShortCutText(int shortCut);

class MainMenuPeer : public ui::Peer, public MenuCommandTarget {
 public:
  MainMenuPeer(ui::MainMenu& menu, FormPeer& form);
  ~MainMenuPeer() override;
  MainMenuPeer(const MainMenuPeer&) = delete;
  MainMenuPeer& operator=(const MainMenuPeer&) = delete;
  void Changed() override;
  bool MenuCommand(WORD id) override;

  HMENU Handle() const { return bar_; }

 private:
  ui::MainMenu& menu_;
  FormPeer& form_;
  HMENU bar_ = nullptr;
  // Command id minus the first id: the item it clicks.
  std::vector<ui::MenuItem*> commands_;
};

// Makes the pop-up menu's Show open a native menu; nothing is kept between showings.
class PopupMenuPeer : public ui::Peer {
 public:
  PopupMenuPeer(ui::PopupMenu& menu, FormPeer& form);
  ~PopupMenuPeer() override;
  PopupMenuPeer(const PopupMenuPeer&) = delete;
  PopupMenuPeer& operator=(const PopupMenuPeer&) = delete;
  void Changed() override {}

 private:
  ui::PopupMenu& menu_;
};

}  // namespace win32
