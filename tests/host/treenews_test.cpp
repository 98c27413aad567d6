// The line tree while programs start, end and are renamed and devices come and go: only the nodes
// that changed are added or removed, and what the user did with the tree stays.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mainwindow/mainwindow.h"
#include "mixer/endpoints.h"
#include "support/endpointwindow.h"

namespace {

using namespace endpointfakes;
using mixer::Endpoints;

constexpr int First = Endpoints::FirstEndpointDevice;

class TreeNews : public EndpointWindowTest {
 protected:
  void SetUp() override {
    EndpointWindowTest::SetUp();
    speakers = Add("Speakers", "{0.0.0}.{2-speakers}");
    headset = Add("Headset", "{0.0.0}.{3-headset}");
    Add("Microphone", "{0.0.1}.{1-mic}", EndpointFlow::Capture);
    system->defaultOutput = speakers->id;
    player = Program("c:\\player.exe", "Player");
    speakers->sessions = {player};
  }
  static std::shared_ptr<EndpointState> Program(std::string path, std::string name) {
    auto state = NewState(std::move(name), EndpointFlow::Render, 2);
    state->id = std::move(path);
    return state;
  }

  // The news the system gives: of one endpoint's programs, or of the devices.
  void ProgramsChanged(const std::shared_ptr<EndpointState>& endpoint) {
    endpoints->Refresh(Endpoints::News{false, {endpoint->id}});
  }
  void DevicesChanged() { endpoints->Refresh(Endpoints::News{true, {}}); }

  // The user's doing: the speakers and their playback open, the default output closed, the
  // player's line selected, the view scrolled to the speakers.
  void ArrangeTree(TMainWindow& f) {
    Node({First}).SetExpanded(true);
    Node({First, 0}).SetExpanded(true);
    Node({0}).SetExpanded(false);
    f.TreeView.UserSelect(&Node({First, 0, 1}));
    f.TreeView.UserScroll(&Node({First}));
  }

  // The texts of the children of a node.
  static std::vector<std::string> Texts(const ui::TreeNode& node) {
    std::vector<std::string> texts;
    for (const auto& child : node.Children()) texts.push_back(child->Text());
    return texts;
  }

  // Every node's id, with whether it is open.
  std::map<std::uint64_t, bool> Shape() {
    std::map<std::uint64_t, bool> shape;
    form->TreeView.ForEach([&](ui::TreeNode& node) { shape[node.Id()] = node.Expanded(); });
    return shape;
  }

  std::shared_ptr<EndpointState> speakers, headset, player;
};

TEST_F(TreeNews, AProgramStartingOrEndingAddsOrRemovesOnlyItsLine) {
  TMainWindow& f = Start();
  ArrangeTree(f);
  ui::TreeNode* const selected = f.TreeView.Selected();
  const std::uint64_t selectedId = selected->Id();
  ui::TreeNode* const top = f.TreeView.TopItem();
  auto browser = Program("c:\\browser.exe", "Browser");
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> lines;
    // Nodes added and removed, on the speakers and on the default output alike.
    int added;
    int removed;
  };
  const std::vector<Step> steps = {
      {"a browser starts, listed before the player",
       [&] {
         speakers->sessions = {browser, player};
       },
       {"Master Volume", "Browser", "Player"},
       2,
       0},
      {"the browser ends",
       [&] { speakers->sessions = {player}; },
       {"Master Volume", "Player"},
       0,
       2},
      {"the player ends and the browser starts at once",
       [&] { speakers->sessions = {browser}; },
       {"Master Volume", "Browser"},
       2,
       2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::map<std::uint64_t, bool> before = Shape();
    const auto generation = f.TreeView.Generation();
    step.change();
    ProgramsChanged(speakers);
    ASSERT_NE(f.TreeView.Generation(), generation);
    EXPECT_EQ(Texts(Node({First, 0})), step.lines);
    // The nodes that stay are the same nodes, open or closed as they were.
    const std::map<std::uint64_t, bool> after = Shape();
    int kept = 0;
    for (const auto& [id, expanded] : before) {
      const auto it = after.find(id);
      if (it == after.end()) continue;
      ++kept;
      EXPECT_EQ(it->second, expanded) << f.TreeView.Find(id)->Text();
    }
    EXPECT_EQ(static_cast<int>(before.size()) - kept, step.removed);
    EXPECT_EQ(static_cast<int>(after.size()) - kept, step.added);
    EXPECT_EQ(f.TreeView.TopItem(), top);
    EXPECT_EQ(MarkedNodes(), 1);
    if (f.TreeView.Find(selectedId)) {
      EXPECT_EQ(f.TreeView.Selected(), selected);
      EXPECT_EQ(selected->Text(), "Player");
      EXPECT_EQ(selected->Data(), static_cast<int>(step.lines.size()) - 2)
          << "the node names the line's number now";
    }
  }
  EXPECT_EQ(f.TreeView.Selected(), &Node({First, 0})) << "the player's line went";
  EXPECT_TRUE(backend.errors.empty());
}

TEST_F(TreeNews, ARenamedProgramChangesItsTextInPlace) {
  TMainWindow& f = Start();
  ArrangeTree(f);
  ui::TreeNode* const line = &Node({First, 0, 1});
  const auto generation = f.TreeView.Generation();
  player->name = "Player (paused)";
  ProgramsChanged(speakers);
  EXPECT_EQ(&Node({First, 0, 1}), line);
  EXPECT_EQ(line->Text(), "Player (paused)");
  EXPECT_EQ(Node({0, 0, 1}).Text(), "Player (paused)");
  EXPECT_EQ(f.TreeView.Generation(), generation) << "no node added or removed";
  EXPECT_EQ(f.TreeView.Selected(), line);
}

TEST_F(TreeNews, TheChosenProgramKeepsItsMarkWhileOthersComeAndGo) {
  TMainWindow& f = Start();
  f.TreeView.UserSelect(&Node({First, 0, 1}));
  f.TreeView.DoubleClick();
  ui::TreeNode* const marked = &Node({First, 0, 1});
  ASSERT_EQ(marked->ImageIndex(), ImageMarked);
  // The user goes on to select another line without choosing it.
  f.TreeView.UserSelect(&Node({First + 1, 0, 0}));
  speakers->sessions = {Program("c:\\browser.exe", "Browser"), player};
  ProgramsChanged(speakers);
  EXPECT_EQ(marked->ImageIndex(), ImageMarked);
  EXPECT_EQ(MarkedNodes(), 1);
  EXPECT_EQ(f.Line.CurrentLine().Connection, 1);
  EXPECT_EQ(f.TreeView.Selected(), &Node({First + 1, 0, 0}));
}

// The chosen player ends while its line is selected: the selection moves up to the line's
// parent, and the mark to the master line that stands in for it.
TEST_F(TreeNews, TheSelectedProgramLeavingSelectsItsParent) {
  TMainWindow& f = Start();
  f.TreeView.UserSelect(&Node({First, 0, 1}));
  f.TreeView.DoubleClick();
  ui::TreeNode* const playback = &Node({First, 0});
  speakers->sessions.clear();
  ProgramsChanged(speakers);
  EXPECT_EQ(f.TreeView.Selected(), playback);
  EXPECT_EQ(Texts(*playback), std::vector<std::string>{"Master Volume"});
  EXPECT_EQ(Node({First, 0, 0}).ImageIndex(), ImageMarked);
  EXPECT_TRUE(f.Line.LineAbsent());
  // A double click there chooses nothing.
  f.TreeView.DoubleClick();
  EXPECT_TRUE(f.Line.LineAbsent());
  EXPECT_TRUE(backend.errors.empty());
}

TEST_F(TreeNews, ADeviceLeavingTakesItsLinesAlong) {
  headset->sessions = {Program("c:\\game.exe", "Game")};
  TMainWindow& f = Start();
  ui::TreeNode& device = Node({First + 1});
  device.SetExpanded(true);
  Node({First + 1, 0}).SetExpanded(true);
  f.TreeView.UserSelect(&Node({First + 1, 0, 1}));
  f.TreeView.UserScroll(&device);
  std::set<std::uint64_t> gone;
  f.TreeView.ForEach([&](ui::TreeNode& node) {
    for (const ui::TreeNode* at = &node; at; at = at->Parent())
      if (at == &device) gone.insert(node.Id());
  });
  ASSERT_EQ(gone.size(), 4u);  // the device, its playback, its master line and the game
  ui::TreeNode* const speakersNode = &Node({First});
  ui::TreeNode* const microphone = &Node({First + 2});

  std::erase(system->endpoints, headset);
  DevicesChanged();
  for (const std::uint64_t id : gone) EXPECT_EQ(f.TreeView.Find(id), nullptr);
  ASSERT_EQ(Node({}).Children().size(), 4u);
  EXPECT_EQ(&Node({First}), speakersNode);
  EXPECT_EQ(&Node({First + 1}), microphone);
  EXPECT_EQ(microphone->Data(), First + 1) << "the node names the device's new number";
  EXPECT_EQ(f.TreeView.Selected(), &Node({})) << "the nearest node that stayed";
  EXPECT_EQ(f.TreeView.TopItem(), microphone) << "what came after it";

  // Back again: its nodes are new, and closed.
  system->endpoints.push_back(headset);
  DevicesChanged();
  ASSERT_EQ(Node({First + 1}).Text(), "Headset");
  EXPECT_FALSE(Node({First + 1}).Expanded());
  EXPECT_EQ(&Node({First + 2}), microphone);
  EXPECT_TRUE(backend.errors.empty());
}

// The chosen device comes back: its new nodes open on the way to the mark, as at start, and the
// nodes the user had open or closed stay so.
TEST_F(TreeNews, TheChosenDeviceComingBackOpensTheWayToItsLine) {
  TMainWindow& f = Start();
  f.TreeView.UserSelect(&Node({First + 1, 0, 0}));
  f.TreeView.DoubleClick();
  Node({First}).SetExpanded(true);
  std::erase(system->endpoints, headset);
  DevicesChanged();
  ASSERT_TRUE(f.Line.ChoiceAbsent());
  EXPECT_EQ(Node({0, 0, 0}).ImageIndex(), ImageMarked) << "the stand-in";

  system->endpoints.push_back(headset);
  DevicesChanged();
  EXPECT_FALSE(f.Line.ChoiceAbsent());
  EXPECT_EQ(Node({First + 1, 0, 0}).ImageIndex(), ImageMarked);
  EXPECT_EQ(MarkedNodes(), 1);
  EXPECT_TRUE(Node({First + 1}).Expanded());
  EXPECT_TRUE(Node({First + 1, 0}).Expanded());
  EXPECT_TRUE(Node({First}).Expanded());
  EXPECT_FALSE(Node({First + 2}).Expanded());
}

TEST_F(TreeNews, AnotherDefaultRenamesTheDefaultOutputAndListsItsPrograms) {
  headset->sessions = {Program("c:\\game.exe", "Game")};
  TMainWindow& f = Start();
  ui::TreeNode* const defaultOutput = &Node({0});
  ui::TreeNode* const master = &Node({0, 0, 0});
  f.TreeView.UserSelect(master);
  system->defaultOutput = headset->id;
  DevicesChanged();
  EXPECT_EQ(&Node({0}), defaultOutput);
  EXPECT_EQ(defaultOutput->Text(), "Default output - Headset");
  EXPECT_EQ(Texts(Node({0, 0})), (std::vector<std::string>{"Master Volume", "Game"}));
  EXPECT_EQ(f.TreeView.Selected(), master);
}

}  // namespace
