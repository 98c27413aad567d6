// The tree of every mixer device with its destination and source lines, the choice of the line
// under control, and the chosen line found again whenever the devices change.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/diaglog.h"
#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/treepictures.h"
#include "ui/updatescope.h"

namespace {

ui::TreeNode* ChildWithData(ui::TreeNode& parent, std::int32_t data) {
  ui::TreeNode* found = nullptr;
  for (const auto& child : parent.Children()) {
    if (child->Data() == data) found = child.get();  // when several match, the last
  }
  return found;
}

// "Name: line, line, ..." for the log.
std::string EntryList(const TMainWindow::TreeEntry& entry) {
  std::string text = "\"" + entry.Text + "\":";
  for (const auto& child : entry.Children) text += " \"" + child.Text + "\"";
  return text;
}

// A key of a prefix and a text, appended rather than prefixed: GCC 12 at -O3 warns falsely of an
// overlapping copy in '"#" + std::to_string(n)'.
std::string KeyOf(char prefix, const std::string& text) {
  std::string key(1, prefix);
  key += text;
  return key;
}

// What each node stands for, so that a reading of the devices finds it again: a device by its
// identity (its number where the driver gives none), a destination by its number, a line by the
// program it is (its number otherwise).
std::string DeviceKey(const sound::LineId& device) {
  return device.IdentifiesDevice() ? KeyOf('=', device.Device)
                                   : KeyOf('#', std::to_string(device.DeviceNumber));
}

std::string LineKey(const sound::ListedLine& line) {
  return line.Id.IsProgram() ? KeyOf('=', line.Id.Program)
                             : KeyOf('#', std::to_string(line.Connection));
}

// Makes parent's children those of wanted, in its order: nodes that stand for the same keep
// their place, expansion and selection, nodes gone are removed and new ones added between.
void Apply(ui::TreeView& tree, ui::TreeNode* parent,
           const std::vector<TMainWindow::TreeEntry>& wanted, std::vector<ui::TreeNode*>& added) {
  const auto& children = [&]() -> const std::vector<std::unique_ptr<ui::TreeNode>>& {
    return parent ? parent->Children() : tree.Items();
  };
  std::size_t position = 0;
  for (const TMainWindow::TreeEntry& entry : wanted) {
    std::size_t found = position;
    while (found < children().size() && children()[found]->Key() != entry.Key) ++found;
    ui::TreeNode* node = nullptr;
    if (found == children().size()) {
      node = &tree.Insert(parent, position, entry.Text, entry.Image, entry.Data);
      node->SetKey(entry.Key);
      added.push_back(node);
    } else {
      // What lies between is gone, or listed out of its old order and added again later.
      for (; found > position; --found) tree.Remove(*children()[position]);
      node = children()[position].get();
      node->SetText(entry.Text);
      node->SetData(entry.Data);
      node->SetImages(entry.Image, entry.Image);
    }
    Apply(tree, node, entry.Children, added);
    ++position;
  }
  while (children().size() > position) tree.Remove(*children().back());
}

}  // namespace

TMainWindow::TreeEntry TMainWindow::ReadMixerTree() {
  listed_ = Lines.List();
  TreeEntry root{"root", LangStrings[TextId::AudioMixers], ImageRoot, 0, {}};
  root.Children.reserve(listed_.size());
  for (const sound::ListedDevice& listed : listed_) {
    const std::int32_t m = listed.Id.DeviceNumber;
    TreeEntry& device = root.Children.emplace_back(
        TreeEntry{DeviceKey(listed.Id), listed.Name, ImageDevice, m, {}});
    diag::Log([&] { return "device " + std::to_string(m) + ": \"" + listed.Name + "\""; });
    device.Children.reserve(listed.Destinations.size());
    for (const sound::ListedDestination& destination : listed.Destinations) {
      const std::int32_t d = destination.Number;
      TreeEntry& node = device.Children.emplace_back(
          TreeEntry{KeyOf('#', std::to_string(d)), destination.Name, ImageDestination, d, {}});
      node.Children.reserve(destination.Lines.size());
      for (const sound::ListedLine& line : destination.Lines) {
        node.Children.push_back(
            TreeEntry{LineKey(line), line.ConnectionName, ImageLine, line.Connection, {}});
      }
      diag::Log([&] { return "  destination " + std::to_string(d) + ": " + EntryList(node); });
    }
  }
  return root;
}

std::vector<ui::TreeNode*> TMainWindow::UpdateMixerTree() {
  std::vector<ui::TreeNode*> added;
  const std::vector<TreeEntry> roots{ReadMixerTree()};
  TreeView.BeginUpdate();
  Apply(TreeView, nullptr, roots, added);
  TreeView.EndUpdate();
  return added;
}

void TMainWindow::BuildMixerTree() {
  TreeView.BeginUpdate();
  TreeView.Clear();
  UpdateMixerTree();
  if (!TreeView.Items().empty()) TreeView.Items().front()->Expand();
  TreeView.EndUpdate();
}

ui::TreeNode* TMainWindow::LineNode(const sound::ListedLine& line) const {
  if (TreeView.Items().empty()) return nullptr;
  ui::TreeNode* device = ChildWithData(*TreeView.Items().front(), line.Mixer);
  ui::TreeNode* dest = device ? ChildWithData(*device, line.Destination) : nullptr;
  return dest ? ChildWithData(*dest, line.Connection) : nullptr;
}

void TMainWindow::RefreshMixerTree(const sound::ListedLine& line) {
  // The control takes the tree, its open nodes and the mark at once.
  const ui::UpdateScope treeUpdate(TreeView);
  BuildMixerTree();
  if (TreeView.Items().empty()) return;
  ui::TreeNode& root = *TreeView.Items().front();
  root.Expand();
  ui::TreeNode* device = ChildWithData(root, line.Mixer);
  if (!device) return;
  device->Expand();
  ui::TreeNode* dest = ChildWithData(*device, line.Destination);
  if (!dest) return;
  dest->Expand();
  ui::TreeNode* node = ChildWithData(*dest, line.Connection);
  if (!node) return;
  node->SetImages(ImageMarked, ImageMarked);
  TreeView.SetSelected(node);
}

void TMainWindow::ClearLineMarker() {
  TreeView.ForEach([](ui::TreeNode& node) {
    if (node.ImageIndex() == ImageMarked) node.SetImages(ImageLine, ImageLine);
  });
}

ui::TreeNode* TMainWindow::FindMarkedNode() const {
  ui::TreeNode* found = nullptr;
  TreeView.ForEach([&](ui::TreeNode& node) {
    if (node.ImageIndex() == ImageMarked) found = &node;
  });
  return found;
}

std::optional<sound::ListedLine> TMainWindow::SelectedLine() const {
  const ui::TreeNode* node = TreeView.Selected();
  if (!node || !node->Parent() || !node->Parent()->Parent()) return std::nullopt;
  const ui::TreeNode* dest = node->Parent();
  const ui::TreeNode* device = dest->Parent();
  for (const sound::ListedDevice& listed : listed_) {
    if (DeviceKey(listed.Id) != device->Key()) continue;
    for (const sound::ListedDestination& destination : listed.Destinations) {
      if (destination.Number != dest->Data()) continue;
      for (const sound::ListedLine& line : destination.Lines) {
        if (LineKey(line) != node->Key()) continue;
        sound::ListedLine found = line;
        found.MixerName = listed.Name;
        found.DestinationName = destination.Name;
        return found;
      }
    }
  }
  return std::nullopt;
}

void TMainWindow::ShowChosenLine(std::int32_t recordMixer) {
  const TResolvedLine& resolved = Line.ResolveChoice(recordMixer);
  const sound::ListedLine line = resolved.Line;
  RefreshMixerTree(line);
  Line.Control(line);
  Line.KeepProgramName();
}

// News of the devices or their programs changes only the nodes that changed: every node that
// stays keeps its expansion, the selection and the view stay where the user left them, and the
// mark moves to the line found for the choice (put under control once the other parts followed
// the news). A new node on the way to that line opens, as at start.
void TMainWindow::TreeFollowsDevices() {
  TreeView.BeginUpdate();
  const std::vector<ui::TreeNode*> added = UpdateMixerTree();
  ClearLineMarker();
  if (ui::TreeNode* marked = LineNode(Line.Resolved().Line)) {
    marked->SetImages(ImageMarked, ImageMarked);
    for (ui::TreeNode* node = marked->Parent(); node; node = node->Parent()) {
      if (std::find(added.begin(), added.end(), node) != added.end()) node->Expand();
    }
  }
  TreeView.EndUpdate();
}

void TMainWindow::ChooseSelectedLine() {
  const ui::TreeNode* node = TreeView.Selected();
  if (!node || node->ImageIndex() < ImageLine) return;
  const std::optional<sound::ListedLine> line = SelectedLine();
  if (line) ChooseLine(*line);
}

void TMainWindow::ChooseLine(const sound::ListedLine& line) {
  ClearLineMarker();
  Line.Choose(line);
  RefreshMixerTree(line);
  // The names of the tree just made; a line gone between the click and the rebuild keeps none,
  // and is still read.
  sound::ListedLine chosen = line;
  const ui::TreeNode* marked = LineNode(chosen);
  chosen.ConnectionName = marked ? marked->Text() : std::string();
  chosen.DestinationName = marked ? marked->Parent()->Text() : std::string();
  chosen.MixerName = marked ? marked->Parent()->Parent()->Text() : std::string();
  Line.Control(chosen);
}

void TMainWindow::TreeKeyUp(int key) {
  if (key == 13) ChooseSelectedLine();
  if (key == 116) RefreshLines();
}

void TMainWindow::RefreshLines() {
  RefreshMixerTree(Line.CurrentLine());
}
