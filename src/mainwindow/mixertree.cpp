// The tree of every mixer device with its destination and source lines, the choice of the line
// under control, and the chosen line found again whenever the devices change.
#include "base/diaglog.h"
#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/treepictures.h"

namespace {

ui::TreeNode* ChildWithData(ui::TreeNode& parent, std::int32_t data) {
  ui::TreeNode* found = nullptr;
  for (const auto& child : parent.Children()) {
    if (child->Data() == data) found = child.get();  // when several match, the last
  }
  return found;
}

// "Name: line, line, ..." for the log.
std::string NodeList(const ui::TreeNode& node) {
  std::string text = "\"" + node.Text() + "\":";
  for (const auto& child : node.Children()) text += " \"" + child->Text() + "\"";
  return text;
}

}  // namespace

void TMainWindow::BuildMixerTree() {
  TreeView.BeginUpdate();
  TreeView.Clear();
  ui::TreeNode& root = TreeView.Add(nullptr, "Audio Mixers", ImageRoot, 0);
  for (std::int32_t m = 0; m < AudioMixer.DeviceCount(); ++m) {
    AudioMixer.SetMixerId(m);
    // A device that cannot be opened keeps the capabilities of the one before; ask the driver
    // for its own name instead.
    std::string name = AudioMixer.ProductName();
    if (AudioMixer.MixerId() != m) name = DeviceName(AudioMixer.Driver(), m);
    ui::TreeNode& device = TreeView.Add(&root, name, ImageDevice, m);
    diag::Log([&] { return "device " + std::to_string(m) + ": \"" + name + "\""; });
    const mixer::TMixerDestinations& destinations = *AudioMixer.MixerDestinations();
    for (std::int32_t d = 0; d < destinations.Count(); ++d) {
      const mixer::TMixerDestination& destination = *destinations.Get(d);
      std::string text = d == 0   ? LangStrings[TextId::PlaybackDestination]
                         : d == 1 ? LangStrings[TextId::RecordingDestination]
                                  : mixer::GetText(destination.LineInfo.szName);
      ui::TreeNode& node = TreeView.Add(&device, text, ImageDestination, d);
      if (d == 0) TreeView.Add(&node, LangStrings[TextId::MasterVolume], ImageLine, -1);
      const mixer::TMixerConnections& connections = *destination.LineConnections;
      for (std::int32_t c = 0; c < connections.Count(); ++c)
        TreeView.Add(&node, mixer::GetText(connections.Get(c)->LineInfo.szName), ImageLine, c);
      diag::Log([&] { return "  destination " + std::to_string(d) + ": " + NodeList(node); });
    }
  }
  root.Expand();
  TreeView.EndUpdate();
}

void TMainWindow::RefreshMixerTree(std::int32_t mixerIndex, std::int32_t destination,
                                   std::int32_t connection) {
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

void TMainWindow::MixerDevicesChanged() {
  ShowChosenLine(Line.CurrentLine().Mixer);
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
