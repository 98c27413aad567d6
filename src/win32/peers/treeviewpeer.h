#pragma once
// The peer of a tree view: items made from the nodes, and the user's selection, expansion,
// scrolling, clicks and keys handed back to the component. Nodes added or removed add or delete
// just their items, so the control keeps its expansion, selection and scroll position.

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    // The parent node's id; 0 for a top-level node.
    std::uint64_t Parent = 0;
    std::string Text;
    int Image = 0;
    int SelectedImage = 0;
  };

  void ApplyState() override;
  void ApplyStyle();
  void ApplyImages();
  // Deletes the items of nodes gone and inserts those of new nodes, in place.
  void SyncItems();
  void Place(const std::vector<std::unique_ptr<ui::TreeNode>>& nodes, HTREEITEM parent,
             std::uint64_t parentId);
  HTREEITEM Insert(ui::TreeNode& node, HTREEITEM parent, HTREEITEM after, std::uint64_t parentId);
  void UpdateItems();
  // Tells the component which node the control shows first.
  void ReadTopItem();
  // The node of a native item, while the items are those of the component's current nodes.
  ui::TreeNode* NodeOf(HTREEITEM item) const;
  bool InStep() const;
  void ContextMenuFromKeyboard();
  // The control's own procedure, replaced rather than chained with SetWindowSubclass: that
  // looks up a window property at every message, which Wine asks of its server each time.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // The tree view class's procedure, the same for every tree.
  static inline WNDPROC treeProc_ = nullptr;

  ui::TreeView& tree_;
  // By node id, never by address: a node made where a removed one was is another node.
  std::unordered_map<std::uint64_t, Shown> shown_;
  std::unordered_map<HTREEITEM, std::uint64_t> nodes_;
  bool built_ = false;
  std::uint64_t builtGeneration_ = 0;
  // Set while items are deleted and inserted: the control's notifications then tell of its own
  // doing (another selection when the selected item goes), not of the user's.
  bool syncing_ = false;
  HIMAGELIST shownImages_ = nullptr;
  int shownImageSize_ = 0;
  int shownIndent_ = -1;
};

}  // namespace win32
