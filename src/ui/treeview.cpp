/*
 * Keeps a tree of nodes owned through their parents' child lists, with an id index, a selection
 * and a top item that point into it without owning. Edits to the tree, its nodes or the selection
 * pass through Notify(), which calls Changed() at once or leaves one call for the end of the
 * outermost batch. Removal must therefore repair each of these pointers before the nodes are
 * destroyed.
 */
#include "ui/treeview.h"

#include "ui/menu.h"

#include <algorithm>

namespace ui {

namespace {

// Whether node is inner or one of its descendants.
bool Within(const TreeNode& inner, const TreeNode* node) {
  for (; node; node = node->Parent()) {
    if (node == &inner) return true;
  }
  return false;
}

// The node shown after node and its children: its next sibling, or an ancestor's.
TreeNode* ShownAfter(const TreeNode& node, const std::vector<std::unique_ptr<TreeNode>>& roots) {
  // Starts beside the node, never inside it, so its whole subtree is skipped. A last sibling hands
  // the search to its parent; null means nothing follows at any level.
  for (const TreeNode* at = &node; at; at = at->Parent()) {
    const auto& siblings = at->Parent() ? at->Parent()->Children() : roots;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [&](const auto& sibling) { return sibling.get() == at; });
    if (it != siblings.end() && it + 1 != siblings.end()) return (it + 1)->get();
  }
  return nullptr;
}

// The node shown just before node: the last shown descendant of its previous sibling, or its
// parent.
TreeNode* ShownBefore(const TreeNode& node, const std::vector<std::unique_ptr<TreeNode>>& roots) {
  const auto& siblings = node.Parent() ? node.Parent()->Children() : roots;
  const auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](const auto& sibling) { return sibling.get() == &node; });
  if (it == siblings.begin() || it == siblings.end()) return node.Parent();
  TreeNode* before = (it - 1)->get();
  // Only expanded nodes are entered, since children of a collapsed one are not shown. With A
  // holding B and C and followed by D, the node before D is C when A is expanded, else A.
  while (before->Expanded() && !before->Children().empty())
    before = before->Children().back().get();
  return before;
}

}  // namespace

void TreeNode::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  tree_.NodeChanged(*this);
}

void TreeNode::SetImages(int image, int selectedImage) {
  if (image == image_ && selectedImage == selectedImage_) return;
  image_ = image;
  selectedImage_ = selectedImage;
  tree_.NodeChanged(*this);
}

void TreeNode::Expand() {
  SetExpanded(true);
}

void TreeNode::SetExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  tree_.NodeChanged(*this);
}

TreeNode& TreeView::Add(TreeNode* parent, std::string text, int image, std::int32_t data) {
  return Insert(parent, parent ? parent->children_.size() : roots_.size(), std::move(text), image,
                data);
}

TreeNode& TreeView::Insert(TreeNode* parent, std::size_t position, std::string text, int image,
                           std::int32_t data) {
  auto node = std::make_unique<TreeNode>(*this, parent, std::move(text), image, data);
  // The reference is taken before the pointer moves into the list; it stays valid because the
  // vector moves only the owning pointers, not the nodes.
  TreeNode& added = *node;
  // Counts up from 1 and is never reset, not even by Clear(), so an old id finds nothing rather
  // than a newer node.
  added.id_ = ++lastId_;
  auto& siblings = parent ? parent->children_ : roots_;
  siblings.insert(
      siblings.begin() + static_cast<std::ptrdiff_t>(std::min(position, siblings.size())),
      std::move(node));
  byId_[added.id_] = &added;
  ++generation_;
  Notify();
  return added;
}

void TreeView::Remove(TreeNode& node) {
  if (Within(node, selected_)) selected_ = node.parent_;
  if (Within(node, top_)) {
    // Must run while the node is still in its sibling list, because both searches locate it there.
    // Removing the only root leaves null.
    top_ = ShownAfter(node, roots_);
    if (!top_) top_ = ShownBefore(node, roots_);
  }
  // Comes before the erase, which destroys the subtree that Forget() walks to drop every
  // descendant's id.
  Forget(node);
  auto& siblings = node.parent_ ? node.parent_->children_ : roots_;
  std::erase_if(siblings, [&](const auto& sibling) { return sibling.get() == &node; });
  ++generation_;
  Notify();
}

void TreeView::Forget(const TreeNode& node) {
  byId_.erase(node.id_);
  for (const auto& child : node.children_) Forget(*child);
}

void TreeView::Clear() {
  selected_ = nullptr;
  top_ = nullptr;
  roots_.clear();
  byId_.clear();
  ++generation_;
  Notify();
}

TreeNode* TreeView::Find(std::uint64_t id) const {
  const auto it = byId_.find(id);
  return it != byId_.end() ? it->second : nullptr;
}

namespace {

void Visit(const std::vector<std::unique_ptr<TreeNode>>& nodes,
           const std::function<void(TreeNode&)>& visit) {
  for (const auto& node : nodes) {
    // The callback must not add or remove nodes in the list being walked, as that would invalidate
    // the loop's iterators.
    visit(*node);
    Visit(node->Children(), visit);
  }
}

}  // namespace

void TreeView::ForEach(const std::function<void(TreeNode&)>& visit) const {
  Visit(roots_, visit);
}

void TreeView::SetSelected(TreeNode* node) {
  if (node == selected_) return;
  selected_ = node;
  Notify();
}

void TreeView::EndUpdate() {
  if (batch_.End()) Changed();
}

void TreeView::NodeChanged(TreeNode&) {
  Notify();
}

void TreeView::Notify() {
  if (batch_.Change()) Changed();
}

void TreeView::DoubleClick() {
  if (OnDblClick) OnDblClick();
}

void TreeView::KeyUp(int virtualKey) {
  if (OnKeyUp) OnKeyUp(virtualKey);
}

void TreeView::RightClick(TreeNode* node, int screenX, int screenY) {
  // Selects before the menu opens, so its items act on the clicked node; a click on empty space
  // (null) keeps the selection.
  if (RightClickSelect && node) SetSelected(node);
  if (ContextMenu) ContextMenu->Popup(screenX, screenY);
}

}  // namespace ui
