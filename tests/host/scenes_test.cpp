// Scenes over the endpoints: the levels of two devices and a program taken in and set again as a
// set, Windows' default output with them; a device that is absent passed over and named, a
// program that is not playing set when it plays; the caps holding over a scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mixer/defaultendpoint.h"
#include "mixer/endpointlines.h"
#include "mixer/endpoints.h"
#include "rules/ruledlines.h"
#include "rules/scenes.h"
#include "support/endpointfakes.h"

namespace {

using namespace endpointfakes;

// Windows' policy object, taking every switch and making it the default.
class SwitchingPolicy : public mixer::DefaultEndpointPolicy {
 public:
  explicit SwitchingPolicy(SourceState& system) : system_(system) {}
  // Ignores the role, so one call is enough to move the default. The endpoint's flow picks output
  // or input, and an unknown id changes nothing yet is still answered with Done.
  Answer SetDefault(const std::string& id, mixer::EndpointRole) override {
    for (const auto& endpoint : system_.endpoints) {
      if (endpoint->id != id) continue;
      (endpoint->flow == EndpointFlow::Render ? system_.defaultOutput : system_.defaultInput) = id;
    }
    return Answer::Done;
  }
  bool Answers() override { return true; }

 private:
  SourceState& system_;
};

class Scenes : public ::testing::Test {
 protected:
  // The endpoints are arranged before the Endpoints object is built over them; a test that changes
  // them later calls Refresh before it relies on the new state.
  void SetUp() override {
    speakers = Add("Speakers", "{s}", 0.5f);
    player = NewState("Player", EndpointFlow::Render, 2);
    player->id = "c:\\player.exe";
    Level(*player, 0.6f);
    speakers->sessions = {player};
    headphones = Add("Headphones", "{h}", 0.3f);
    Add("Microphone", "{m}", 0.5f, EndpointFlow::Capture);
    system->defaultOutput = "{s}";
    system->defaultInput = "{m}";
    endpoints = std::make_unique<mixer::Endpoints>(std::make_unique<FakeSource>(system));
    lines = std::make_unique<mixer::EndpointLines>(*endpoints, &policy);
    // The rules are handed over as a function returning a reference to the fixture's vector, so a
    // test can fill deviceRules after SetUp and have them apply. Without the written return type
    // the lambda would return a copy.
    ruled = std::make_unique<rules::RuledLines>(
        *lines, [this]() -> const std::vector<TDeviceRule>& { return deviceRules; });
  }

  // Sets the channels equal to the master level, which keeps the balance at the centre.
  static void Level(EndpointState& state, float level) {
    state.master = level;
    state.levels.assign(state.channels, level);
  }
  std::shared_ptr<EndpointState> Add(const char* name, const char* id, float level,
                                     EndpointFlow flow = EndpointFlow::Render) {
    auto state = NewState(name, flow, 2);
    state->id = id;
    Level(*state, level);
    system->endpoints.push_back(state);
    return state;
  }
  // A line as the lines list it now.
  sound::LineId Device(const std::string& id) {
    // Searches the current listing at each call, so the id is as the lines give it now and not one
    // kept from before a change.
    for (const sound::ListedDevice& device : lines->List())
      if (device.Id.Device == id) return device.Id;
    ADD_FAILURE() << "no device " << id;
    return {};
  }
  sound::ListedLine Program(const std::string& device, const std::string& program) {
    for (const sound::ListedLine& line : lines->AllProgramLines())
      if (line.Id.Device == device && line.Id.Program == program) return line;
    ADD_FAILURE() << "no program " << program;
    return {};
  }
  int Volume(const sound::LineId& line) {
    sound::LineState state;
    // A line that cannot be read gives -1, which no expected volume equals.
    return lines->Read(line, state) ? state.Volume : -1;
  }

  // Declared before what is built on it: members are destroyed in reverse order, so the rules go
  // first, then the lines, the endpoints, the policy and last this state, to which the policy
  // holds a reference.
  std::shared_ptr<SourceState> system = std::make_shared<SourceState>();
  std::shared_ptr<EndpointState> speakers, headphones, player;
  SwitchingPolicy policy{*system};
  std::vector<TDeviceRule> deviceRules;
  std::unique_ptr<mixer::Endpoints> endpoints;
  std::unique_ptr<mixer::EndpointLines> lines;
  std::unique_ptr<rules::RuledLines> ruled;
};

TEST_F(Scenes, TwoDevicesAProgramAndTheDefaultOutputComeBackAsASet) {
  // The last argument asks for the default devices too, and the scene then holds the output {s}
  // and the input {m}.
  const TScene scene = rules::CaptureScene(
      *ruled, "Evening", {Device("{s}"), Device("{h}"), Program("{s}", "c:\\player.exe").Id}, true);
  ASSERT_EQ(scene.Lines.size(), 3u);
  EXPECT_EQ(scene.Lines[0], (TSceneLine{"{s}", "", 50, sound::CentreBalance, false}));
  EXPECT_EQ(scene.Lines[1], (TSceneLine{"{h}", "", 30, sound::CentreBalance, false}));
  EXPECT_EQ(scene.Lines[2], (TSceneLine{"{s}", "c:\\player.exe", 60, sound::CentreBalance, false}));
  EXPECT_EQ(scene.Output, "{s}");
  EXPECT_EQ(scene.Input, "{m}");

  // Everything changed away, the headphones made the default.
  Level(*speakers, 0.9f);
  speakers->muted = true;
  Level(*headphones, 0.8f);
  Level(*player, 0.1f);
  system->defaultOutput = "{h}";
  // Makes the changes known to the lines, so that the scene is applied from the changed state.
  endpoints->Refresh();

  const rules::SceneOutcome outcome = rules::ApplyScene(*ruled, scene);
  EXPECT_TRUE(outcome.AbsentDevices.empty());
  EXPECT_TRUE(outcome.WaitingPrograms.empty());
  EXPECT_TRUE(outcome.DefaultsNotSet.empty());
  EXPECT_EQ(Volume(Device("{s}")), 50);
  EXPECT_FALSE(speakers->muted);
  EXPECT_EQ(Volume(Device("{h}")), 30);
  EXPECT_EQ(system->defaultOutput, "{s}");
  endpoints->Refresh();
  EXPECT_EQ(Volume(Program("{s}", "c:\\player.exe").Id), 60);
}

TEST_F(Scenes, AnAbsentDeviceIsNamedAndAProgramNotPlayingGetsItsLevelWhenItPlays) {
  TScene scene;
  scene.Name = "Away";
  // The absent {usb} is named by two lines and by the output, yet is expected once among the
  // absent devices. Its player is not counted as waiting; only the radio is, whose device is
  // there.
  scene.Lines = {{"{usb}", "", 40, sound::CentreBalance, false},
                 {"{s}", "c:\\radio.exe", 25, sound::CentreBalance, true},
                 {"{s}", "", 45, sound::CentreBalance, false},
                 {"{usb}", "c:\\player.exe", 10, sound::CentreBalance, false}};
  scene.Output = "{usb}";
  const rules::SceneOutcome outcome = rules::ApplyScene(*ruled, scene);
  EXPECT_EQ(outcome.AbsentDevices, std::vector<std::string>{"{usb}"});
  ASSERT_EQ(outcome.WaitingPrograms.size(), 1u);
  EXPECT_EQ(outcome.WaitingPrograms[0].Program, "c:\\radio.exe");
  EXPECT_EQ(outcome.DefaultsNotSet, std::vector<std::string>{"{usb}"});
  // What is there is set all the same.
  EXPECT_EQ(Volume(Device("{s}")), 45);
  EXPECT_EQ(system->defaultOutput, "{s}");

  // The radio starts playing: its level, once; another program is not taken for it.
  std::vector<TSceneLine> waiting = outcome.WaitingPrograms;
  // The player does not match the waiting line, so the call returns false and the list keeps its
  // entry for the radio.
  EXPECT_FALSE(rules::SetWaitingProgram(*ruled, waiting, Program("{s}", "c:\\player.exe")));
  auto radio = NewState("Radio", EndpointFlow::Render, 2);
  radio->id = "c:\\radio.exe";
  Level(*radio, 0.9f);
  speakers->sessions.push_back(radio);
  endpoints->Refresh();
  EXPECT_TRUE(rules::SetWaitingProgram(*ruled, waiting, Program("{s}", "c:\\radio.exe")));
  // The entry is removed once it has been used, so a level the user sets later on the radio is not
  // overwritten by this scene.
  EXPECT_TRUE(waiting.empty());
  EXPECT_EQ(Volume(Program("{s}", "c:\\radio.exe").Id), 25);
  EXPECT_TRUE(radio->muted);
}

TEST_F(Scenes, CapsHoldOverAScene) {
  // The rule caps {s} at 40, so the scene's 90 arrives as 40, while {h} has no rule and takes the
  // full 90.
  deviceRules = {{"{s}", "Speakers", 40, std::nullopt, std::nullopt}};
  TScene scene;
  scene.Name = "Loud";
  scene.Lines = {{"{s}", "", 90, sound::CentreBalance, false},
                 {"{h}", "", 90, sound::CentreBalance, false}};
  rules::ApplyScene(*ruled, scene);
  EXPECT_EQ(Volume(Device("{s}")), 40);
  EXPECT_EQ(Volume(Device("{h}")), 90);
}

TEST_F(Scenes, ADeviceGoneSinceItWasListedFailsNothing) {
  TScene scene;
  scene.Name = "Gone";
  scene.Lines = {{"{h}", "", 70, sound::CentreBalance, false},
                 {"{s}", "", 20, sound::CentreBalance, false}};
  // Unplugged since it was listed: everything taken from it answers nothing, for good.
  ++headphones->device;
  // No Refresh follows, so the listing still holds the headphones although they can no longer be
  // reached.
  headphones->recoverFails = true;
  const rules::SceneOutcome outcome = rules::ApplyScene(*ruled, scene);
  EXPECT_TRUE(outcome.AbsentDevices.empty()) << "listed, though it answers nothing";
  // The failed line is skipped without a write, and the line after it in the scene is still set to
  // 20.
  EXPECT_EQ(headphones->writes, 0);
  EXPECT_EQ(Volume(Device("{s}")), 20);
}

}  // namespace
