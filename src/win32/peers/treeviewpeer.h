#pragma once
// The peer of a tree view: items made from the nodes, and the user's selection, expansion,
// clicks and keys handed back to the component.

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "ui/treeview.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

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

}  // namespace win32
