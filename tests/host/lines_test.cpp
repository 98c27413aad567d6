// The lines' interface over the mixer: lines found by what they stand for while the numbers
// move, the device of the line under control kept open, and the news told in its steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mixer/endpointlines.h"
#include "mixer/endpoints.h"
#include "mixer/mixerlines.h"
#include "sound/lines.h"
#include "support/endpointfakes.h"
#include "support/simmixer.h"

namespace {

using namespace endpointfakes;
using mixer::Endpoints;
using mixer::MixerLines;

constexpr std::int32_t First = Endpoints::FirstEndpointDevice;

std::shared_ptr<EndpointState> Program(std::string path, std::string name, float level) {
  auto state = NewState(std::move(name), EndpointFlow::Render, 2);
  state->id = std::move(path);
  state->levels = {level, level};
  state->master = level;
  return state;
}

class LinesOverEndpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    speakers = NewState("Speakers", EndpointFlow::Render, 2);
    speakers->id = "{0.0.0}.{2-speakers}";
    headset = NewState("Headset", EndpointFlow::Render, 2);
    headset->id = "{0.0.0}.{3-headset}";
    system->endpoints = {speakers, headset};
    system->defaultOutput = speakers->id;
    driver = std::make_unique<Endpoints>(std::make_unique<FakeSource>(system));
    lines = std::make_unique<mixer::EndpointLines>(*driver, nullptr);
  }
  void TearDown() override {
    lines.reset();
    driver.reset();
  }

  std::shared_ptr<SourceState> system = std::make_shared<SourceState>();
  std::shared_ptr<EndpointState> speakers, headset;
  std::unique_ptr<Endpoints> driver;
  std::unique_ptr<mixer::EndpointLines> lines;
};

TEST_F(LinesOverEndpoints, AProgramIsFoundByItsIdentityWhereverItIsListed) {
  auto player = Program("c:\\player.exe", "Player", 0.2f);
  headset->sessions = {player};
  driver->Refresh();
  sound::LineId id;
  id.Device = headset->id;
  id.Program = player->id;
  std::optional<sound::ListedLine> found = lines->Find(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Mixer, First + 1);
  EXPECT_EQ(found->Connection, 0);
  EXPECT_EQ(found->ConnectionName, "Player");
  EXPECT_EQ(found->MixerName, "Headset");

  // Another program comes first and an endpoint before the headset's comes: the same identity
  // reads and writes the player where it is now.
  auto earlier = NewState("Earphones", EndpointFlow::Render, 2);
  earlier->id = "{0.0.0}.{25-earphones}";
  system->endpoints.push_back(earlier);
  headset->sessions = {Program("c:\\browser.exe", "Browser", 0.9f), player};
  driver->Refresh();
  found = lines->Find(id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Mixer, First + 2);
  EXPECT_EQ(found->Connection, 1);
  sound::LineState state;
  ASSERT_TRUE(lines->Read(id, state));
  EXPECT_EQ(state.Volume, 20);
  state.Volume = 60;
  lines->Write(id, state);
  EXPECT_NEAR(player->master, 0.6f, 1e-3);

  // Gone, it is nowhere, and reads as a line that answers nothing.
  headset->sessions.clear();
  driver->Refresh();
  EXPECT_FALSE(lines->Find(id));
  EXPECT_FALSE(lines->Read(id, state));
}

TEST_F(LinesOverEndpoints, TheRecordsNumbersNameTheLineTheyPointAtNow) {
  auto player = Program("c:\\player.exe", "Player", 0.5f);
  speakers->sessions = {player};
  driver->Refresh();
  const sound::LineId master = lines->IdAtRecord(First, 0, -1);
  EXPECT_EQ(master.Device, speakers->id);
  EXPECT_FALSE(master.IsProgram());
  const sound::LineId program = lines->IdAtRecord(First, 0, 0);
  EXPECT_EQ(program.Program, player->id);
  EXPECT_EQ(lines->DeviceName(program), "Speakers");
  EXPECT_TRUE(sound::SameLine(program, lines->Find(program)->Id));
  EXPECT_FALSE(sound::SameLine(program, master));
  // Numbers past the devices name nothing that can be found.
  EXPECT_FALSE(lines->Find(lines->IdAtRecord(First + 9, 0, -1)));
  EXPECT_EQ(lines->DeviceName(lines->IdAtRecord(First + 9, 0, -1)), "");
}

TEST_F(LinesOverEndpoints, ProgramsAreListedPerDeviceAndForAll) {
  speakers->sessions = {Program("c:\\player.exe", "Player", 0.5f)};
  headset->sessions = {Program("c:\\game.exe", "Game", 0.5f),
                       Program("c:\\chat.exe", "Chat", 0.5f)};
  driver->Refresh();
  sound::LineId onHeadset;
  onHeadset.Device = headset->id;
  const std::vector<sound::ListedLine> there = lines->ProgramLines(onHeadset);
  ASSERT_EQ(there.size(), 2u);
  for (const sound::ListedLine& line : there) EXPECT_EQ(line.Id.Device, headset->id);
  // The default output lists the default's programs as lines of its own.
  std::vector<std::string> all;
  for (const sound::ListedLine& line : lines->AllProgramLines())
    all.push_back(line.Id.Device + " " + line.Id.Program);
  EXPECT_EQ(all, (std::vector<std::string>{
                     "default output c:\\player.exe", speakers->id + " c:\\player.exe",
                     headset->id + " c:\\chat.exe", headset->id + " c:\\game.exe"}));
}

// Records which step each subscriber was told at.
struct StepLog : sound::LinesObserver {
  StepLog(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void LinesChanged(const sound::News& news) override {
    log_.push_back(name_ + (news.What == sound::News::Kind::Values
                                ? std::string(" values")
                                : " step " + std::to_string(static_cast<int>(news.Step))));
    if (leaveWhenTold && leaving) lines->Unsubscribe(*leaving);
  }
  std::vector<std::string>& log_;
  std::string name_;
  bool leaveWhenTold = false;
  sound::Lines* lines = nullptr;
  sound::LinesObserver* leaving = nullptr;
};

TEST_F(LinesOverEndpoints, NewsOfTheDevicesIsToldInTheOrderOfTheSteps) {
  std::vector<std::string> log;
  StepLog late(log, "late"), tree(log, "tree"), model(log, "model");
  // Subscribed out of order: the steps decide.
  lines->SubscribeDevices(late, sound::DeviceStep::LineUnderControl);
  lines->SubscribeDevices(tree, sound::DeviceStep::Tree);
  lines->SubscribeDevices(model, sound::DeviceStep::ResolveChoice);
  lines->SubscribeValues(model);
  system->endpoints.pop_back();
  driver->Refresh();
  EXPECT_EQ(log, (std::vector<std::string>{"model step 0", "tree step 1", "late step 5"}));

  // A subscriber that leaves while told is not told again, the others are.
  log.clear();
  tree.leaveWhenTold = true;
  tree.lines = lines.get();
  tree.leaving = &late;
  system->endpoints.push_back(headset);
  driver->Refresh();
  EXPECT_EQ(log, (std::vector<std::string>{"model step 0", "tree step 1"}));
  lines->Unsubscribe(tree);
  lines->Unsubscribe(model);
  log.clear();
  system->endpoints.pop_back();
  driver->Refresh();
  EXPECT_TRUE(log.empty());
}

// The simulated codec and a second card, as winmm numbers them.
class NumberedLines : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.Devices = {sim::ClassicCodec(), sim::SimpleDevice("Second Card")};
    lines = std::make_unique<MixerLines>(driver, nullptr);
  }
  sim::SimMixerDriver driver;
  std::unique_ptr<MixerLines> lines;
};

TEST_F(NumberedLines, TheWatchedDeviceStaysOpenWhileAnotherIsRead) {
  sound::LineId wave = lines->IdAtRecord(0, 0, 0);
  EXPECT_FALSE(wave.IdentifiesDevice());
  EXPECT_FALSE(lines->IdentifiesDevices());
  lines->Watch(wave);
  ASSERT_EQ(lines->Mixer().MixerId(), 0);
  sound::LineState state;
  ASSERT_TRUE(lines->Read(lines->IdAtRecord(1, 0, -1), state));
  // The second card was opened for the moment; the watched one is open again for its reports.
  EXPECT_EQ(lines->Mixer().MixerId(), 0);
  // A reading of the whole tree opens every device in turn and leaves the last one open.
  EXPECT_EQ(lines->List().size(), 2u);
  EXPECT_EQ(lines->Mixer().MixerId(), 1);
  // The watched line's next read opens its device again, and leaves it open.
  ASSERT_TRUE(lines->Read(wave, state));
  EXPECT_EQ(lines->Mixer().MixerId(), 0);
}

TEST_F(NumberedLines, TheTreesTextsAndALineItDoesNotList) {
  const std::vector<sound::ListedDevice> listed = lines->List();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Name, "Sim Codec 97");
  ASSERT_GE(listed[0].Destinations.size(), 2u);
  EXPECT_EQ(listed[0].Destinations[0].Name, "Volume Control");
  EXPECT_EQ(listed[0].Destinations[1].Name, "Recording Control");
  EXPECT_EQ(listed[0].Destinations[0].Lines.front().ConnectionName, "Master Volume");
  EXPECT_EQ(listed[0].Destinations[1].Lines.front().Connection, 0);  // no own line listed

  // In the language in use.
  sound::ListingTexts texts;
  texts.Playback = "Wiedergabe";
  texts.Master = "Gesamtlautstärke";
  lines->SetTexts(texts);
  const std::optional<sound::ListedLine> master = lines->Find(lines->IdAtRecord(0, 0, -1));
  ASSERT_TRUE(master);
  EXPECT_EQ(master->DestinationName, "Wiedergabe");
  EXPECT_EQ(master->ConnectionName, "Gesamtlautstärke");
  // The own line of the recording destination exists but has no entry, so no texts.
  const std::optional<sound::ListedLine> recording = lines->Find(lines->IdAtRecord(0, 1, -1));
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->MixerName, "");
  EXPECT_EQ(recording->ConnectionName, "");
  // A source past the destination's is no line.
  EXPECT_FALSE(lines->Find(lines->IdAtRecord(0, 0, 99)));
  EXPECT_FALSE(lines->Find(lines->IdAtRecord(0, 9, -1)));
}

// The one reading rule: levels outside the range end at its ends, a missing level keeps the
// balance, a line without a switch shows as switched on.
TEST(LineReadingRule, StateFromWhatTheLineAnswers) {
  struct Case {
    const char* what;
    mixer::LineVolume read;
    int volume, balance;
    bool mute, balanceEnabled;
  };
  const Case cases[] = {
      {"stereo, left softer", {32768, 65535, 0, true, false, false, false}, 100, 45, false, true},
      {"mono, muted", {65535, 65535, 1, false, false, false, false}, 100, 30, true, false},
      {"levels past the range", {70000, 70000, 0, true, false, false, false}, 100, 30, false, true},
      {"no level, no switch", {-1, -1, -1, false, true, true, false}, 0, 12, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sound::LineState state;
    state.Balance = 12;  // kept where nothing tells another
    mixer::StateFromVolume(c.read, state);
    EXPECT_EQ(state.Volume, c.volume);
    EXPECT_EQ(state.Balance, c.balance);
    EXPECT_EQ(state.Mute, c.mute);
    EXPECT_EQ(state.BalanceEnabled, c.balanceEnabled);
  }
}

}  // namespace
