#include "ui/treeview.h"

#include "ui/menu.h"

namespace ui {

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
  auto node = std::make_unique<TreeNode>(*this, parent, std::move(text), image, data);
  TreeNode& added = *node;
  (parent ? parent->children_ : roots_).push_back(std::move(node));
  ++generation_;
  Notify();
  return added;
}

void TreeView::Clear() {
  selected_ = nullptr;
  roots_.clear();
  ++generation_;
  Notify();
}

namespace {

void Visit(const std::vector<std::unique_ptr<TreeNode>>& nodes,
           const std::function<void(TreeNode&)>& visit) {
  for (const auto& node : nodes) {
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
  if (updating_ > 0 && --updating_ == 0 && pending_) {
    pending_ = false;
    Changed();
  }
}

void TreeView::NodeChanged(TreeNode&) {
  Notify();
}

void TreeView::Notify() {
  if (updating_ > 0) {
    pending_ = true;
    return;
  }
  Changed();
}

void TreeView::DoubleClick() {
  if (OnDblClick) OnDblClick();
}

void TreeView::KeyUp(int virtualKey) {
  if (OnKeyUp) OnKeyUp(virtualKey);
}

void TreeView::RightClick(TreeNode* node, int screenX, int screenY) {
  if (RightClickSelect && node) SetSelected(node);
  if (ContextMenu) ContextMenu->Popup(screenX, screenY);
}

}  // namespace ui
