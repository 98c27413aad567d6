#pragma once
// Native peers of the slider, check box, image list, tree view and menus.

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/checkbox.h"
#include "ui/imagelist.h"
#include "ui/menu.h"
#include "ui/slider.h"
#include "ui/treeview.h"
#include "win32/formpeer.h"

namespace win32 {

class SliderPeer : public ControlPeer {
 public:
  SliderPeer(ui::Slider& slider, FormPeer& form);
  void Changed() override;
  void Scroll(WORD code) override;

 private:
  void ApplyState() override;
  ui::Slider& slider_;
  // Set while the user's own move is handed to the slider: its echo needs no native update.
  bool fromUser_ = false;
  int tickFrequency_ = 0;
};

class CheckBoxPeer : public ControlPeer {
 public:
  CheckBoxPeer(ui::CheckBox& checkBox, FormPeer& form);
  void Command(WORD code) override;

 private:
  void ApplyState() override;
  ui::CheckBox& checkBox_;
};

// An image list has no window; its pictures live in an HIMAGELIST at the form's DPI.
class ImageListPeer : public ui::Peer {
 public:
  ImageListPeer(ui::ImageList& imageList, FormPeer& form);
  ~ImageListPeer() override;
  ImageListPeer(const ImageListPeer&) = delete;
  ImageListPeer& operator=(const ImageListPeer&) = delete;
  void Changed() override;

  HIMAGELIST Handle() const { return list_; }
  // Side of a picture in device pixels.
  int PixelSize() const { return size_; }
  // The peer of an image list, also while it is being made (before the component holds it).
  static ImageListPeer* Of(const ui::ImageList* imageList);

 private:
  ui::ImageList& imageList_;
  FormPeer& form_;
  HIMAGELIST list_ = nullptr;
  int size_ = 0;
};

class TreeViewPeer : public ControlPeer {
 public:
  TreeViewPeer(ui::TreeView& tree, FormPeer& form);
  ~TreeViewPeer() override;
  bool Notify(NMHDR* header, LRESULT& result) override;

  // The native item showing a node; null when there is none.
  HTREEITEM ItemOf(const ui::TreeNode* node) const;

 private:
  struct Shown {
    HTREEITEM Item = nullptr;
    std::string Text;
    int Image = 0;
    int SelectedImage = 0;
  };

  void ApplyState() override;
  void ApplyStyle();
  void ApplyImages();
  void Rebuild();
  void Insert(ui::TreeNode& node, HTREEITEM parent);
  void UpdateItems();
  // The node of a native item, while the items are those of the component's current nodes.
  ui::TreeNode* NodeOf(HTREEITEM item) const;
  bool InStep() const;
  void ContextMenuFromKeyboard();
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);

  ui::TreeView& tree_;
  std::unordered_map<const ui::TreeNode*, Shown> shown_;
  std::unordered_map<HTREEITEM, ui::TreeNode*> nodes_;
  bool built_ = false;
  std::uint64_t builtGeneration_ = 0;
  // Set while the items are deleted and made anew: notifications then speak of stale items.
  bool rebuilding_ = false;
  HIMAGELIST shownImages_ = nullptr;
  int shownImageSize_ = 0;
  int shownIndent_ = -1;
};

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
