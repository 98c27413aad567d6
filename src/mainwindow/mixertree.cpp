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
std::string DeviceKey(mixer::MixerDriver& driver, std::int32_t m) {
  const std::string identity = driver.DeviceIdentity(static_cast<std::uint32_t>(m));
  return identity.empty() ? KeyOf('#', std::to_string(m)) : KeyOf('=', identity);
}

std::string LineKey(mixer::MixerDriver& driver, std::int32_t m, std::int32_t d, std::int32_t c) {
  const std::string identity =
      driver.LineIdentity(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d), c);
  return identity.empty() ? KeyOf('#', std::to_string(c)) : KeyOf('=', identity);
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
  TreeEntry root{"root", LangStrings[TextId::AudioMixers], ImageRoot, 0, {}};
  for (std::int32_t m = 0; m < AudioMixer.DeviceCount(); ++m) {
    AudioMixer.SetMixerId(m);
    // A device that cannot be opened keeps the capabilities of the one before; ask the driver
    // for its own name instead.
    std::string name = AudioMixer.ProductName();
    if (AudioMixer.MixerId() != m) name = DeviceName(AudioMixer.Driver(), m);
    TreeEntry& device = root.Children.emplace_back(
        TreeEntry{DeviceKey(AudioMixer.Driver(), m), name, ImageDevice, m, {}});
    diag::Log([&] { return "device " + std::to_string(m) + ": \"" + name + "\""; });
    const mixer::TMixerDestinations& destinations = *AudioMixer.MixerDestinations();
    for (std::int32_t d = 0; d < destinations.Count(); ++d) {
      const mixer::TMixerDestination& destination = *destinations.Get(d);
      std::string text = d == 0   ? LangStrings[TextId::PlaybackDestination]
                         : d == 1 ? LangStrings[TextId::RecordingDestination]
                                  : mixer::GetText(destination.LineInfo.szName);
      TreeEntry& node = device.Children.emplace_back(
          TreeEntry{KeyOf('#', std::to_string(d)), text, ImageDestination, d, {}});
      if (d == 0) {
        node.Children.push_back(
            TreeEntry{"#-1", LangStrings[TextId::MasterVolume], ImageLine, -1, {}});
      }
      const mixer::TMixerConnections& connections = *destination.LineConnections;
      for (std::int32_t c = 0; c < connections.Count(); ++c) {
        node.Children.push_back(TreeEntry{LineKey(AudioMixer.Driver(), m, d, c),
                                          mixer::GetText(connections.Get(c)->LineInfo.szName),
                                          ImageLine,
                                          c,
                                          {}});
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

ui::TreeNode* TMainWindow::LineNode(std::int32_t mixerIndex, std::int32_t destination,
                                    std::int32_t connection) const {
  if (TreeView.Items().empty()) return nullptr;
  ui::TreeNode* device = ChildWithData(*TreeView.Items().front(), mixerIndex);
  ui::TreeNode* dest = device ? ChildWithData(*device, destination) : nullptr;
  return dest ? ChildWithData(*dest, connection) : nullptr;
}

void TMainWindow::RefreshMixerTree(std::int32_t mixerIndex, std::int32_t destination,
                                   std::int32_t connection) {
  // The control takes the tree, its open nodes and the mark at once.
  const ui::UpdateScope treeUpdate(TreeView);
  BuildMixerTree();
  if (TreeView.Items().empty()) return;
  ui::TreeNode& root = *TreeView.Items().front();
  root.Expand();
  ui::TreeNode* device = ChildWithData(root, mixerIndex);
  if (!device) return;
  device->Expand();
  ui::TreeNode* dest = ChildWithData(*device, destination);
  if (!dest) return;
  dest->Expand();
  ui::TreeNode* line = ChildWithData(*dest, connection);
  if (!line) return;
  line->SetImages(ImageMarked, ImageMarked);
  TreeView.SetSelected(line);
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

void TMainWindow::GetSelectedLine(std::int32_t& mixerIndex, std::int32_t& destination,
                                  std::int32_t& connection) const {
  const ui::TreeNode* node = TreeView.Selected();
  if (!node || !node->Parent() || !node->Parent()->Parent()) return;
  connection = node->Data();
  destination = node->Parent()->Data();
  mixerIndex = node->Parent()->Parent()->Data();
}

void TMainWindow::SetCurrentLine(std::int32_t mixerIndex, std::int32_t destination,
                                 std::int32_t connection) {
  TxMixerControls line;
  line.Mixer = mixerIndex;
  line.Destination = destination;
  line.Connection = connection;
  // A line without a node (a hand-made destination line under a later destination, or a line
  // gone between the click and the rebuild) keeps no names; it is still read.
  const ui::TreeNode* node = FindMarkedNode();
  const ui::TreeNode* parent = node ? node->Parent() : nullptr;
  const ui::TreeNode* grandparent = parent ? parent->Parent() : nullptr;
  line.ConnectionName = node ? node->Text() : std::string();
  line.DestinationName = parent ? parent->Text() : std::string();
  line.MixerName = grandparent ? grandparent->Text() : std::string();
  Line.Control(line);
}

void TMainWindow::ShowChosenLine(std::int32_t recordMixer) {
  const TResolvedLine line = Line.ResolveChoice(recordMixer);
  RefreshMixerTree(line.Mixer, line.Destination, line.Connection);
  SetCurrentLine(line.Mixer, line.Destination, line.Connection);
  Line.KeepProgramName();
}

// News of the devices or their programs changes only the nodes that changed: every node that
// stays keeps its expansion, the selection and the view stay where the user left them, and the
// mark moves to the line now under control. A new node on the way to that line opens, as at
// start.
void TMainWindow::MixerDevicesChanged() {
  const TResolvedLine line = Line.ResolveChoice(Line.CurrentLine().Mixer);
  TreeView.BeginUpdate();
  const std::vector<ui::TreeNode*> added = UpdateMixerTree();
  ClearLineMarker();
  if (ui::TreeNode* marked = LineNode(line.Mixer, line.Destination, line.Connection)) {
    marked->SetImages(ImageMarked, ImageMarked);
    for (ui::TreeNode* node = marked->Parent(); node; node = node->Parent()) {
      if (std::find(added.begin(), added.end(), node) != added.end()) node->Expand();
    }
  }
  TreeView.EndUpdate();
  // A driver that came late (Core Audio after winmm) offers the program options and the device
  // hot keys from now on.
  ApplyProgramOptions();
  HotKeys.DevicesMayBeSwitchable();
  Remembered.LinesListed();
  SetCurrentLine(line.Mixer, line.Destination, line.Connection);
  Line.KeepProgramName();
}

void TMainWindow::ChooseSelectedLine() {
  const ui::TreeNode* node = TreeView.Selected();
  if (!node || node->ImageIndex() < ImageLine) return;
  ClearLineMarker();
  const TxMixerControls& current = Line.CurrentLine();
  std::int32_t m = current.Mixer;
  std::int32_t d = current.Destination;
  std::int32_t c = current.Connection;
  GetSelectedLine(m, d, c);
  Line.Choose(m, d, c, node->Text());
  RefreshMixerTree(m, d, c);
  SetCurrentLine(m, d, c);
}

void TMainWindow::TreeKeyUp(int key) {
  if (key == 13) ChooseSelectedLine();
  if (key == 116) RefreshLines();
}

void TMainWindow::RefreshLines() {
  const TxMixerControls& line = Line.CurrentLine();
  RefreshMixerTree(line.Mixer, line.Destination, line.Connection);
}
