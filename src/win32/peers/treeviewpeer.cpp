#include "win32/peers/treeviewpeer.h"

#include <algorithm>

#include "win32/peers/dpi.h"
#include "win32/peers/imagelistpeer.h"
#include "win32/text/text.h"

namespace win32 {

namespace {

constexpr DWORD TreeStyleBits = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS | TVS_EDITLABELS | TVS_NOTOOLTIPS;

DWORD TreeStyle(const ui::TreeView& tree) {
  DWORD style = TVS_HASLINES | TVS_HASBUTTONS | TVS_NOTOOLTIPS;
  if (tree.ShowRoot) style |= TVS_LINESATROOT;
  if (!tree.HideSelection) style |= TVS_SHOWSELALWAYS;
  if (!tree.ReadOnly) style |= TVS_EDITLABELS;
  return style;
}

POINT PointOf(DWORD packed) {
  return POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
}

}  // namespace

TreeViewPeer::TreeViewPeer(ui::TreeView& tree, FormPeer& form)
    : ControlPeer(tree, form, WC_TREEVIEWW, WS_TABSTOP | TreeStyle(tree), WS_EX_CLIENTEDGE),
      tree_(tree) {
  if (Handle()) {
    const auto own = reinterpret_cast<LONG_PTR>(&TreeViewPeer::WindowProc);
    const auto proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(Handle(), GWLP_WNDPROC, own));
    if (!treeProc_) treeProc_ = proc;
  }
  Changed();
}

TreeViewPeer::~TreeViewPeer() {
  if (Handle() && treeProc_)
    SetWindowLongPtrW(Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(treeProc_));
}

HTREEITEM TreeViewPeer::ItemOf(const ui::TreeNode* node) const {
  if (!node) return nullptr;
  const auto it = shown_.find(node->Id());
  return it != shown_.end() ? it->second.Item : nullptr;
}

bool TreeViewPeer::InStep() const {
  return built_ && !syncing_ && builtGeneration_ == tree_.Generation();
}

ui::TreeNode* TreeViewPeer::NodeOf(HTREEITEM item) const {
  if (!item || !InStep()) return nullptr;
  const auto it = nodes_.find(item);
  return it != nodes_.end() ? tree_.Find(it->second) : nullptr;
}

void TreeViewPeer::ApplyState() {
  ApplyStyle();
  ApplyImages();
  const int indent = dpi::Scale(std::max(0, tree_.Indent), form_.Dpi());
  if (indent != shownIndent_) {
    TreeView_SetIndent(Handle(), indent);
    shownIndent_ = indent;
  }
  if (!built_ || builtGeneration_ != tree_.Generation()) SyncItems();
  UpdateItems();
}

void TreeViewPeer::ApplyStyle() {
  const auto current = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
  const DWORD wanted = (current & ~TreeStyleBits) | TreeStyle(tree_);
  if (wanted != current) SetWindowLongPtrW(Handle(), GWL_STYLE, static_cast<LONG_PTR>(wanted));
}

void TreeViewPeer::ApplyImages() {
  const ImageListPeer* images = ImageListPeer::Of(tree_.Images);
  HIMAGELIST list = images ? images->Handle() : nullptr;
  const int size = images ? images->PixelSize() : 0;
  // Set again after a change of size, so that the items take the new height.
  if (list != shownImages_ || size != shownImageSize_) {
    TreeView_SetImageList(Handle(), list, TVSIL_NORMAL);
    shownImages_ = list;
    shownImageSize_ = size;
  }
}

// The item the control shows first stays first when it remains: an item added or deleted
// above it would otherwise move the view under the user's eyes.
void TreeViewPeer::SyncItems() {
  HWND hwnd = Handle();
  const auto first = nodes_.find(TreeView_GetFirstVisible(hwnd));
  const std::uint64_t topId = first != nodes_.end() ? first->second : 0;
  SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
  syncing_ = true;
  // A deleted item takes its children along: only the topmost of the gone are deleted.
  for (const auto& [id, shown] : shown_) {
    if (tree_.Find(id)) continue;
    if (shown.Parent == 0 || tree_.Find(shown.Parent)) TreeView_DeleteItem(hwnd, shown.Item);
  }
  std::erase_if(shown_, [&](const auto& entry) { return !tree_.Find(entry.first); });
  std::erase_if(nodes_, [&](const auto& entry) { return !tree_.Find(entry.second); });
  Place(tree_.Items(), TVI_ROOT, 0);
  built_ = true;
  builtGeneration_ = tree_.Generation();
  syncing_ = false;
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  if (const auto kept = shown_.find(topId); kept != shown_.end()) {
    if (TreeView_GetFirstVisible(hwnd) != kept->second.Item) {
      TreeView_Select(hwnd, kept->second.Item, TVGN_FIRSTVISIBLE);
    }
  }
}

// Walks the nodes in order; each one without an item gets one after its previous sibling's.
void TreeViewPeer::Place(const std::vector<std::unique_ptr<ui::TreeNode>>& nodes, HTREEITEM parent,
                         std::uint64_t parentId) {
  HTREEITEM after = TVI_FIRST;
  for (const auto& node : nodes) {
    const auto it = shown_.find(node->Id());
    HTREEITEM item = it != shown_.end() ? it->second.Item : Insert(*node, parent, after, parentId);
    // Without an item of its own the node's children have no place either.
    if (!item) continue;
    Place(node->Children(), item, node->Id());
    after = item;
  }
}

HTREEITEM TreeViewPeer::Insert(ui::TreeNode& node, HTREEITEM parent, HTREEITEM after,
                               std::uint64_t parentId) {
  std::wstring text = AnsiToWide(node.Text());
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = text.data();
  insert.item.iImage = node.ImageIndex();
  insert.item.iSelectedImage = node.SelectedIndex();
  HTREEITEM item = TreeView_InsertItem(Handle(), &insert);
  if (!item) return nullptr;
  shown_[node.Id()] = Shown{item, parentId, node.Text(), node.ImageIndex(), node.SelectedIndex()};
  nodes_[item] = node.Id();
  return item;
}

// The selection goes first and the expansion after, so that a collapse the program asked for
// stays even when it hides the selected node. What the control then does on its own (select
// the collapsed parent, expand the parent of a selected node) reaches the component the way
// the user's changes do, and the selection is read back at the end in case it came unannounced.
void TreeViewPeer::UpdateItems() {
  HWND hwnd = Handle();
  tree_.ForEach([&](ui::TreeNode& node) {
    const auto it = shown_.find(node.Id());
    if (it == shown_.end()) return;
    Shown& shown = it->second;
    if (shown.Text == node.Text() && shown.Image == node.ImageIndex() &&
        shown.SelectedImage == node.SelectedIndex()) {
      return;
    }
    std::wstring text = AnsiToWide(node.Text());
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = shown.Item;
    item.pszText = text.data();
    item.iImage = node.ImageIndex();
    item.iSelectedImage = node.SelectedIndex();
    TreeView_SetItem(hwnd, &item);
    shown.Text = node.Text();
    shown.Image = node.ImageIndex();
    shown.SelectedImage = node.SelectedIndex();
  });
  HTREEITEM wanted = ItemOf(tree_.Selected());
  if (TreeView_GetSelection(hwnd) != wanted) TreeView_SelectItem(hwnd, wanted);
  tree_.ForEach([&](ui::TreeNode& node) {
    HTREEITEM item = ItemOf(&node);
    if (!item) return;
    const bool expanded = (TreeView_GetItemState(hwnd, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    if (expanded != node.Expanded()) {
      TreeView_Expand(hwnd, item, node.Expanded() ? TVE_EXPAND : TVE_COLLAPSE);
    }
  });
  if (InStep()) tree_.UserSelect(NodeOf(TreeView_GetSelection(hwnd)));
  ReadTopItem();
}

void TreeViewPeer::ReadTopItem() {
  if (InStep()) tree_.UserScroll(NodeOf(TreeView_GetFirstVisible(Handle())));
}

bool TreeViewPeer::Notify(NMHDR* header, LRESULT& result) {
  switch (header->code) {
    case TVN_SELCHANGEDW:
    case TVN_SELCHANGEDA: {
      if (!InStep()) return false;
      const auto* info = reinterpret_cast<const NMTREEVIEWW*>(header);
      tree_.UserSelect(NodeOf(info->itemNew.hItem));
      ReadTopItem();
      return false;
    }
    case TVN_ITEMEXPANDEDW:
    case TVN_ITEMEXPANDEDA: {
      const auto* info = reinterpret_cast<const NMTREEVIEWW*>(header);
      if (ui::TreeNode* node = NodeOf(info->itemNew.hItem)) {
        const UINT state = TreeView_GetItemState(Handle(), info->itemNew.hItem, TVIS_EXPANDED);
        tree_.UserExpand(*node, (state & TVIS_EXPANDED) != 0);
      }
      ReadTopItem();
      return false;
    }
    case NM_DBLCLK: {
      // The first click of the two has selected the item; make sure the component has it too.
      if (InStep()) tree_.UserSelect(NodeOf(TreeView_GetSelection(Handle())));
      const std::uint64_t generation = tree_.Generation();
      tree_.DoubleClick();
      // The control goes on to expand or collapse the item it hit, unless the handler made the
      // items anew and that item is gone.
      result = tree_.Generation() != generation ? 1 : 0;
      return true;
    }
    case NM_RCLICK: {
      const POINT screen = PointOf(GetMessagePos());
      TVHITTESTINFO hit{};
      hit.pt = screen;
      ScreenToClient(Handle(), &hit.pt);
      HTREEITEM item = TreeView_HitTest(Handle(), &hit);
      ui::TreeNode* node = item && (hit.flags & TVHT_ONITEM) ? NodeOf(item) : nullptr;
      result = 1;  // the component opens its own menu; the control does nothing more
      tree_.RightClick(node, screen.x, screen.y);
      return true;
    }
    default:
      return false;
  }
}

// Shift+F10 or the menu key: the menu opens under the selected item.
void TreeViewPeer::ContextMenuFromKeyboard() {
  ui::TreeNode* node = InStep() ? tree_.Selected() : nullptr;
  POINT point{0, 0};
  RECT rect;
  if (HTREEITEM item = ItemOf(node); item && TreeView_GetItemRect(Handle(), item, &rect, TRUE)) {
    point = POINT{rect.left, rect.bottom};
  }
  ClientToScreen(Handle(), &point);
  tree_.RightClick(node, point.x, point.y);
}

LRESULT CALLBACK TreeViewPeer::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The control's peer, kept in its user data by ControlPeer; gone while it is destroyed.
  auto* control = reinterpret_cast<ControlPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (auto* peer = static_cast<TreeViewPeer*>(control))
    return peer->Message(hwnd, msg, wParam, lParam);
  return CallWindowProcW(treeProc_, hwnd, msg, wParam, lParam);
}

LRESULT TreeViewPeer::Message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SYSKEYDOWN:
      // Wine's tree view keeps Alt and F10 from the default procedure, which then never sees
      // the press and opens no menu bar at the release. The tree does nothing with either.
      if (wParam == VK_MENU || wParam == VK_F10) return DefWindowProcW(hwnd, msg, wParam, lParam);
      break;
    case WM_KEYUP: {
      const LRESULT result = CallWindowProcW(treeProc_, hwnd, msg, wParam, lParam);
      tree_.KeyUp(static_cast<int>(wParam));
      return result;
    }
    // What may scroll the items.
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SIZE: {
      const LRESULT result = CallWindowProcW(treeProc_, hwnd, msg, wParam, lParam);
      ReadTopItem();
      return result;
    }
    case WM_CONTEXTMENU: {
      const POINT at = PointOf(static_cast<DWORD>(lParam));
      if (at.x != -1 || at.y != -1) break;
      ContextMenuFromKeyboard();
      return 0;
    }
    default:
      break;
  }
  return CallWindowProcW(treeProc_, hwnd, msg, wParam, lParam);
}

}  // namespace win32
