#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/control.h"
#include "ui/updatescope.h"

namespace ui {

class ImageList;
class PopupMenu;
class TreeView;

class TreeNode {
 public:
  TreeNode(TreeView& tree, TreeNode* parent, std::string text, int image, std::int32_t data)
      : tree_(tree),
        parent_(parent),
        text_(std::move(text)),
        image_(image),
        selectedImage_(image),
        data_(data) {}
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  int ImageIndex() const { return image_; }
  int SelectedIndex() const { return selectedImage_; }
  // Picture shown normally and while selected.
  void SetImages(int image, int selectedImage);
  std::int32_t Data() const { return data_; }
  void SetData(std::int32_t data) { data_ = data; }
  // What the node stands for, so that its owner finds it again; never shown.
  const std::string& Key() const { return key_; }
  void SetKey(std::string key) { key_ = std::move(key); }
  // Unique among every node the tree ever held, so that a node made later at the same address
  // is never taken for this one.
  std::uint64_t Id() const { return id_; }
  TreeNode* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TreeNode>>& Children() const { return children_; }
  bool Expanded() const { return expanded_; }
  // Shows the children (one level).
  void Expand();
  void SetExpanded(bool expanded);

 private:
  friend class TreeView;
  TreeView& tree_;
  TreeNode* parent_;
  std::string text_;
  int image_;
  int selectedImage_;
  std::int32_t data_;
  std::string key_;
  std::uint64_t id_ = 0;
  bool expanded_ = false;
  std::vector<std::unique_ptr<TreeNode>> children_;
};

class TreeView : public Control {
 public:
  using Control::Control;

  const std::vector<std::unique_ptr<TreeNode>>& Items() const { return roots_; }
  // Adds a node as the last child of parent (a top-level node when parent is null).
  TreeNode& Add(TreeNode* parent, std::string text, int image, std::int32_t data);
  // Adds a node at position among parent's children (at the end when past them).
  TreeNode& Insert(TreeNode* parent, std::size_t position, std::string text, int image,
                   std::int32_t data);
  // Removes the node with its children. A selection among them moves to the node's parent (or
  // to nothing for a top-level node); a top item among them to the node shown after them, else
  // the one before.
  void Remove(TreeNode& node);
  void Clear();
  // The node of an id while it is in the tree; null once it is gone.
  TreeNode* Find(std::uint64_t id) const;
  // Every node in the tree's order: each node, then its children.
  void ForEach(const std::function<void(TreeNode&)>& visit) const;

  TreeNode* Selected() const { return selected_; }
  void SetSelected(TreeNode* node);

  // Changes made between these two reach the native control at once, at the end.
  void BeginUpdate() { batch_.Begin(); }
  void EndUpdate();

  // The first node in view, as the user scrolled; null when unknown.
  TreeNode* TopItem() const { return top_; }

  // The user's actions, from the native side or a test.
  void UserSelect(TreeNode* node) { selected_ = node; }
  void UserScroll(TreeNode* node) { top_ = node; }
  void UserExpand(TreeNode& node, bool expanded) { node.expanded_ = expanded; }
  void DoubleClick();
  void KeyUp(int virtualKey);
  // A right click selects the node under the mouse (RightClickSelect) and opens the context menu.
  void RightClick(TreeNode* node, int screenX, int screenY);

  ImageList* Images = nullptr;
  PopupMenu* ContextMenu = nullptr;
  int Indent = 19;
  bool ShowRoot = false;
  bool ReadOnly = true;
  bool RightClickSelect = true;
  bool HideSelection = false;

  std::function<void()> OnDblClick;
  std::function<void(int key)> OnKeyUp;

  // Which node changed last; the native side updates just that one when it can.
  void NodeChanged(TreeNode& node);
  // Bumped on every structural change (nodes added or removed).
  std::uint64_t Generation() const { return generation_; }

 private:
  std::vector<std::unique_ptr<TreeNode>> roots_;
  std::unordered_map<std::uint64_t, TreeNode*> byId_;
  std::uint64_t lastId_ = 0;
  TreeNode* selected_ = nullptr;
  TreeNode* top_ = nullptr;
  UpdateBatch batch_;
  std::uint64_t generation_ = 0;
  void Notify();
  void Forget(const TreeNode& node);
};

}  // namespace ui
