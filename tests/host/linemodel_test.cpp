// The line model: what each input writes to the line and what the subscribers are told with which
// source, the guards between reads and writes, the subscribers coming and going, and the choice
// of the line at start.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "i18n/langstrings.h"
#include "line/linechoice.h"
#include "line/linemodel.h"
#include "mainwindow/panel.h"
#include "mixer/endpointlines.h"
#include "mixer/endpoints.h"
#include "mixer/mixerlines.h"
#include "settings/settings.h"
#include "skins/skinfolders.h"
#include "support/endpointfakes.h"
#include "support/fakes.h"
#include "support/fakeservices.h"
#include "support/linerecorder.h"
#include "support/numberedline.h"
#include "support/recordinghost.h"
#include "support/simmixer.h"
#include "tray/hotkeys.h"
#include "tray/trayicons.h"
#include "ui/application.h"

namespace {

using fakes::Told;

// One write of one control of the line, as the card received it.
struct Write {
  std::uint32_t ControlId;
  std::vector<std::uint32_t> Values;
  bool operator==(const Write&) const = default;
};

void PrintTo(const Write& w, std::ostream* os) {
  *os << "control " << w.ControlId << ":";
  for (std::uint32_t v : w.Values) *os << " " << v;
}

// The simulated codec, whose master line (volume control 1, mute control 2) starts at volume 75,
// balance 30, not muted.
struct Codec : sim::SimMixerDriver {
  Codec() { Devices = {sim::ClassicCodec()}; }
  // Runs inside each write of a control, after the card took the values.
  std::function<void(std::uint32_t controlId)> duringWrite;
  mixer::MMResult SetValues(mixer::MixerHandle handle, const mixer::ControlDetails& details,
                            const std::uint32_t* values) override {
    const mixer::MMResult result = SimMixerDriver::SetValues(handle, details, values);
    if (duringWrite) duringWrite(details.dwControlID);
    return result;
  }
};

const TxMixerControls MasterLine =
    NumberedLine(0, 0, -1, "Sim Codec 97", "Volume Control", "Master Volume");

// The model with every input that speaks to it: the panel's controls, the tray part (ramp and
// wheel) and the hot keys, on a window of their own.
class LineModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    SetDefaultStrings();
    Settings.PlaySound = false;
    line.Control(MasterLine);
    line.Subscribe(recorder);
  }
  void TearDown() override {
    line.Unsubscribe(recorder);
    ui::App().Reset();
  }

  // The line at these positions, before the case begins; nothing of it is recorded.
  void Start(int volume, int balance, bool mute) {
    line.SetVolume(volume, LineSource::Panel);
    line.SetBalance(balance, LineSource::Panel);
    line.SetMute(mute, LineSource::Panel);
    driver.Pump();
    recorder.told.clear();
    driver.Sets.clear();
  }
  std::vector<Write> Writes() const {
    std::vector<Write> writes;
    for (const auto& set : driver.Sets) writes.push_back({set.ControlId, set.Values});
    return writes;
  }

  fakes::TempFolder folder;
  FileSkinFolders folders{folder.Path()};
  fakes::FakeKeys keys;
  fakes::FakeHotKeys system;
  fakes::RecordingHost host;
  Codec driver;
  mixer::MixerLines mixer{driver, nullptr};
  TLineModel line{mixer};
  ui::Form window{"Window"};
  ui::Slider volumeSlider{window, "VolumeSlider", {8, 248, 246, 40}, 0, 100, 0};
  ui::Slider balanceSlider{window, "BalanceSlider", {260, 248, 72, 41}, 0, 60, 30};
  ui::CheckBox muteBox{window, "MuteBox", {8, 296, 73, 17}};
  ui::PopupMenu popup{&window, "PopupMenu"};
  ui::MenuItem muteItem{popup, nullptr, "pmnMuteSelect", "Mute"};
  TLinePanel panel{line, volumeSlider, balanceSlider, muteBox, muteItem};
  ui::ImageList images{window, "Images"};
  ui::MainMenu menu{&window, "Menu"};
  ui::MenuItem skinMenu{menu, nullptr, "Skins", "Skins"};
  TSkinSet skins{folders, images, 0, skinMenu};
  TTrayIcons tray{window, host, line, skins, keys};
  THotKeys hotKeys{system, window, host, line};
  fakes::LineRecorder recorder;
};

// Every input writes the levels and the switch together, once per real change, and tells its
// own name; reads write nothing.
TEST_F(LineModelTest, WhatEachSourceWritesAndTells) {
  struct From {
    int volume, balance;
    bool mute;
    int step;
  };
  struct Case {
    const char* what;
    From start;
    std::function<void()> act;
    std::vector<Write> writes;
    std::vector<Told> told;
  };
  const auto ramp = [&](ui::MouseButton button, int ticks) {
    tray.AdjustIconMouseDown(button);
    for (int i = 0; i < ticks; ++i) tray.Timer.Tick();
    tray.AdjustIconMouseUp(button);
  };
  const std::vector<Case> cases = {
      {"the panel's volume",
       {75, 30, false, 5},
       [&] { volumeSlider.SetValue(60); },
       {{1, {39321, 39321}}, {2, {0}}},
       {{LineSource::Panel, 60, 30, false}}},
      {"the panel's volume, unchanged",
       {75, 30, false, 5},
       [&] { volumeSlider.SetValue(75); },
       {},
       {}},
      {"the panel's balance",
       {60, 30, false, 5},
       [&] { balanceSlider.SetValue(25); },
       {{1, {39321, 32767}}, {2, {0}}},
       {{LineSource::Panel, 60, 25, false}}},
      {"the panel's box",
       {75, 30, false, 5},
       [&] { muteBox.Click(); },
       {{1, {49151, 49151}}, {2, {1}}},
       {{LineSource::Panel, 75, 30, true}}},
      {"the ramp up, the last tick held at the end",
       {93, 30, false, 5},
       [&] { ramp(ui::MouseButton::Left, 3); },
       {{1, {64224, 64224}}, {2, {0}}, {1, {65535, 65535}}, {2, {0}}},
       {{LineSource::Ramp, 98, 30, false}, {LineSource::Ramp, 100, 30, false}}},
      {"the ramp down to the end",
       {7, 30, true, 5},
       [&] { ramp(ui::MouseButton::Right, 3); },
       {{1, {1311, 1311}}, {2, {1}}, {1, {0, 0}}, {2, {1}}},
       {{LineSource::Ramp, 2, 30, true}, {LineSource::Ramp, 0, 30, true}}},
      {"a wheel notch",
       {50, 30, false, 5},
       [&] { tray.OptionsIcon.Wheel(ui::WheelNotch); },
       {{1, {36044, 36044}}, {2, {0}}},
       {{LineSource::Wheel, 55, 30, false}}},
      {"the volume-down hot key",
       {75, 30, false, 10},
       [&] { hotKeys.WMHotKey(HotKeyVolumeDown); },
       {{1, {42598, 42598}}, {2, {0}}},
       {{LineSource::HotKey, 65, 30, false}}},
      {"the balance-left hot key",
       {75, 30, false, 5},
       [&] { hotKeys.WMHotKey(HotKeyBalanceLeft); },
       {{1, {49151, 47513}}, {2, {0}}},
       {{LineSource::HotKey, 75, 29, false}}},
      {"the balance-right hot key at the end",
       {75, 60, false, 5},
       [&] { hotKeys.WMHotKey(HotKeyBalanceRight); },
       {},
       {}},
      {"the balance-centre hot key",
       {75, 20, false, 5},
       [&] { hotKeys.WMHotKey(HotKeyBalanceCentre); },
       {{1, {49151, 49151}}, {2, {0}}},
       {{LineSource::HotKey, 75, 30, false}}},
      {"the mute hot key: the same values twice",
       {75, 30, false, 5},
       [&] { hotKeys.WMHotKey(HotKeyMute); },
       {{1, {49151, 49151}}, {2, {1}}, {1, {49151, 49151}}, {2, {1}}},
       {{LineSource::HotKey, 75, 30, true}}},
      {"the tray menu's Mute: the same values twice",
       {75, 30, true, 5},
       [&] { line.ToggleMute(LineSource::Menu); },
       {{1, {49151, 49151}}, {2, {0}}, {1, {49151, 49151}}, {2, {0}}},
       {{LineSource::Menu, 75, 30, false}}},
      {"the restore at start: the volume with the balance read, then the balance",
       {75, 30, false, 5},
       [&] {
         line.SetVolume(80, LineSource::Restore);
         line.SetBalance(20, LineSource::Restore);
       },
       {{1, {52428, 52428}}, {2, {0}}, {1, {52428, 34952}}, {2, {0}}},
       {{LineSource::Restore, 80, 30, false}, {LineSource::Restore, 80, 20, false}}},
      {"a restore from a damaged record, held within the ranges",
       {75, 30, false, 5},
       [&] {
         line.SetVolume(1000, LineSource::Restore);
         line.SetBalance(-7, LineSource::Restore);
       },
       {{1, {65535, 65535}}, {2, {0}}, {1, {65535, 0}}, {2, {0}}},
       {{LineSource::Restore, 100, 30, false}, {LineSource::Restore, 100, 0, false}}},
      {"another program's change, reported",
       {75, 30, false, 5},
       [&] {
         driver.ChangeFromOutside(0, 1, {65535, 32768});
         driver.Pump();
       },
       {},
       {{LineSource::Report, 100, 15, false}}},
      {"another line put under control",
       {75, 30, false, 5},
       [&] { line.Control(NumberedLine(0, 0, 0, "Sim Codec 97", "Volume Control", "Wave")); },
       {},
       {{LineSource::Choice, 61, 30, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line.Control(MasterLine);
    Settings.VolumeStep = c.start.step;
    Start(c.start.volume, c.start.balance, c.start.mute);
    c.act();
    EXPECT_EQ(Writes(), c.writes);
    EXPECT_EQ(recorder.told, c.told);
    // The panel shows the line's values whoever changed them.
    EXPECT_EQ(volumeSlider.Value(), line.Volume());
    EXPECT_EQ(balanceSlider.Value(), line.Balance());
    EXPECT_EQ(muteBox.Checked(), line.State().Mute);
    // The echo of a write moves nothing and writes nothing.
    const TLineState written = line.State();
    driver.Sets.clear();
    driver.Pump();
    EXPECT_EQ(line.State(), written);
    EXPECT_TRUE(driver.Sets.empty());
  }
}

// The volume hot keys' step, which the wheel takes per notch.
TEST_F(LineModelTest, AVolumeStepIsHeldWithinTheRangeInOneWrite) {
  struct Case {
    int volume;
    int step;
    int steps;
    int result;
  };
  const Case cases[] = {
      {40, 1, 1, 41},
      {98, 5, 1, 100},
      {100, 5, 1, 100},  // already at the end: nothing written
      {2, 3, -1, 0},
      {0, 3, -1, 0},
      {55, 10, -1, 45},
      {50, 10, 3, 80},
      {95, 10, 3, 100},  // stopped at the end, not wrapped
      {5, 2, -4, 0},
      {50, 10, 273, 100},
      {50, 10, -273, 0},
      {50, 0, 5, 50},   // a step of 0 moves nothing
      {50, -5, 1, 45},  // a hand-edited record's step
      {50, INT_MAX, INT_MAX, 100},
      {50, INT_MIN, INT_MAX, 0},
      {50, INT_MAX, INT_MIN, 0},
      {50, 5, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " + " << c.steps << " x " << c.step);
    Start(c.volume, 30, false);
    Settings.VolumeStep = c.step;
    line.StepVolume(c.steps, LineSource::HotKey);
    EXPECT_EQ(line.Volume(), c.result);
    const bool moved = c.result != c.volume;
    int volumeWrites = 0;
    for (const auto& set : driver.Sets) volumeWrites += set.ControlId == 1;
    EXPECT_EQ(volumeWrites, moved ? 1 : 0);
    EXPECT_EQ(recorder.told.size(), moved ? 1u : 0u);
  }
}

// A report arriving from inside a write is dropped, not postponed: another program's change made
// meanwhile is not read, and the written values stand.
TEST_F(LineModelTest, AReportDuringAWriteIsDropped) {
  Start(75, 30, false);
  driver.duringWrite = [&](std::uint32_t controlId) {
    if (controlId == 2) driver.ChangeFromOutside(0, 1, {0, 0});
    driver.Pump();
  };
  line.SetVolume(40, LineSource::Panel);
  driver.duringWrite = nullptr;
  EXPECT_EQ(driver.ValuesOf(0, 1), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(driver.Pump(), 0) << "every report came during the write";
  EXPECT_EQ(line.Volume(), 40);
  EXPECT_EQ(volumeSlider.Value(), 40);
  EXPECT_EQ(recorder.told, (std::vector<Told>{{LineSource::Panel, 40, 30, false}}));
}

// A subscriber that writes back what a read tells it is not heard: a read never writes.
class WritesBack : public LineObserver {
 public:
  explicit WritesBack(TLineModel& line) : line_(line) {}
  void LineChanged(const TLineState& state, LineSource source) override {
    if (!IsRead(source)) return;
    line_.SetVolume(state.Volume + 1, LineSource::Panel);
    line_.SetBalance(state.Balance + 1, LineSource::Panel);
    line_.SetMute(!state.Mute, LineSource::Panel);
    line_.ToggleMute(LineSource::Menu);
    line_.StepVolume(1, LineSource::HotKey);
  }

 private:
  TLineModel& line_;
};

TEST_F(LineModelTest, AReadWritesNothingAndChangesAskedForMeanwhileAreDropped) {
  Start(75, 30, false);
  WritesBack writer(line);
  line.Subscribe(writer);
  driver.ChangeFromOutside(0, 1, {32768, 32768});
  driver.Pump();
  line.Read(LineSource::Report);
  line.Control(MasterLine);
  EXPECT_TRUE(driver.Sets.empty());
  EXPECT_EQ(line.State().Volume, 50);
  EXPECT_EQ(line.State().Balance, 30);
  EXPECT_FALSE(line.State().Mute);
  EXPECT_EQ(recorder.told, (std::vector<Told>{{LineSource::Report, 50, 30, false},
                                              {LineSource::Report, 50, 30, false},
                                              {LineSource::Choice, 50, 30, false}}));
  line.Unsubscribe(writer);
}

// The panel shows what a read tells and sends none of it back; what it offers follows the line.
TEST_F(LineModelTest, ThePanelShowsAReadWithoutWritingIt) {
  line.Control(NumberedLine(0, 1, 0, "Sim Codec 97", "Recording Control", "CD Audio"));
  EXPECT_EQ(muteBox.Caption(), "Select");
  EXPECT_EQ(muteItem.Caption(), "Select");
  EXPECT_FALSE(muteBox.Checked());  // the microphone is the selected source
  line.Control(NumberedLine(0, 0, 4, "Sim Codec 97", "Volume Control", "Microphone"));
  EXPECT_EQ(muteBox.Caption(), "Mute");
  EXPECT_FALSE(balanceSlider.Enabled());  // mono
  EXPECT_TRUE(muteBox.Checked());
  EXPECT_TRUE(muteItem.Checked());
  EXPECT_EQ(volumeSlider.Value(), 8);
  EXPECT_TRUE(driver.Sets.empty());

  // A write moves the box; the menu item's mark waits for the line's report.
  muteBox.Click();
  EXPECT_FALSE(line.State().Mute);
  EXPECT_TRUE(muteItem.Checked());
  driver.Pump();
  EXPECT_FALSE(muteItem.Checked());
}

// Levels no card should answer end at the ends of the ranges.
TEST_F(LineModelTest, LevelsOutsideTheRangeAreReadIntoIt) {
  struct Case {
    std::vector<std::uint32_t> levels;
    int volume;
    int balance;
  };
  const Case cases[] = {
      {{70000, 70000}, 100, 30},
      {{0xFFFFFFFF, 0xFFFFFFFF}, 0, 30},  // -1 each: no level, the balance stays
      {{65535, 0xFFFFFF00}, 100, 0},
      {{0x7FFFFFFF, 0x7FFFFFFF}, 100, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels[0] << "/" << c.levels[1]);
    Start(75, 30, false);
    driver.ChangeFromOutside(0, 1, c.levels);
    driver.Pump();
    EXPECT_EQ(line.Volume(), c.volume);
    EXPECT_EQ(line.Balance(), c.balance);
    EXPECT_EQ(volumeSlider.Value(), c.volume);
    EXPECT_TRUE(driver.Sets.empty());
  }
}

// The tray picture, like the title and the hint, shows what the line reports: a write waits for
// its echo.
TEST_F(LineModelTest, TheTrayPictureFollowsReadsNotWrites) {
  for (int i = 0; i < 30; ++i) {
    ui::Icon icon;
    icon.Drawn = [i](int) { return ui::Picture(i + 1, 1); };
    skins.Levels.push_back(icon);
  }
  const auto shown = [&] { return tray.OptionsIcon.GetIcon().Drawn(16).Width - 1; };
  line.Read(LineSource::Report);
  EXPECT_EQ(shown(), 10);  // volume 75
  hotKeys.WMHotKey(HotKeyMute);
  tray.OptionsIcon.Wheel(-ui::WheelNotch);
  EXPECT_EQ(shown(), 10);
  driver.Pump();
  EXPECT_EQ(line.Volume(), 70);
  EXPECT_EQ(shown(), 10 + 15);  // volume 70 is level 10, and silent
}

class Leaves : public LineObserver {
 public:
  explicit Leaves(TLineModel& line) : line_(line) {}
  void LineChanged(const TLineState&, LineSource) override {
    ++told;
    line_.Unsubscribe(*this);
  }
  int told = 0;

 private:
  TLineModel& line_;
};

TEST_F(LineModelTest, SubscribersComeAndGo) {
  Start(75, 30, false);
  fakes::LineRecorder late;
  Leaves leaving(line);
  line.Subscribe(leaving);
  line.Subscribe(late);
  line.Subscribe(late);  // twice is once
  line.SetVolume(60, LineSource::Panel);
  line.SetVolume(61, LineSource::Panel);
  // The one that left while being told was told once; the one after it every time, once each.
  EXPECT_EQ(leaving.told, 1);
  EXPECT_EQ(late.told.size(), 2u);
  EXPECT_EQ(recorder.told.size(), 2u);

  line.Unsubscribe(late);
  line.Unsubscribe(late);  // leaving twice changes nothing
  line.SetVolume(62, LineSource::Panel);
  EXPECT_EQ(late.told.size(), 2u);
  EXPECT_EQ(recorder.told.size(), 3u);
}

using namespace endpointfakes;

// Over Core Audio: one balance step from the centre is a balance change, which moves the front
// channels, not a volume change, which the master level alone would carry.
TEST(LineModelOverEndpoints, OneBalanceStepFromTheCentreReachesTheChannels) {
  struct Case {
    int balance;
    float left;
    float right;
  };
  for (const Case c : {Case{29, 32768 / 65535.0f, 31676 / 65535.0f},
                       Case{31, 31676 / 65535.0f, 32768 / 65535.0f}}) {
    SCOPED_TRACE(c.balance);
    auto system = std::make_shared<SourceState>();
    auto speakers = NewState("Speakers", EndpointFlow::Render, 2);
    speakers->id = "{0.0.0}.{1-speakers}";
    system->endpoints = {speakers};
    system->defaultOutput = speakers->id;
    mixer::Endpoints driver(std::make_unique<FakeSource>(system));
    mixer::EndpointLines mixer(driver, nullptr);
    TLineModel line(mixer);
    line.Control(NumberedLine(0, 0, -1, "Default output - Speakers", "Playback", "Master Volume"));
    ASSERT_EQ(line.Volume(), 50);
    ASSERT_EQ(line.Balance(), 30);

    line.SetBalance(c.balance, LineSource::HotKey);
    // Within half a level of 65535 each.
    EXPECT_NEAR(speakers->levels[0], c.left, 0.5 / 65535);
    EXPECT_NEAR(speakers->levels[1], c.right, 0.5 / 65535);
    line.Read(LineSource::Report);
    EXPECT_EQ(line.Balance(), c.balance);
    EXPECT_EQ(line.Volume(), 50);
  }
}

// The identity file is taken at start only when it was written with the record's own line.
TEST(ChoiceAtStart, TheIdentityFileBelongsToTheRecordsLine) {
  auto system = std::make_shared<SourceState>();
  auto add = [&](const char* name, const char* id, EndpointFlow flow) {
    auto state = NewState(name, flow, 2);
    state->id = id;
    system->endpoints.push_back(state);
    return state;
  };
  auto speakers = add("Speakers", "{0.0.0}.{2-speakers}", EndpointFlow::Render);
  auto headset = add("Headset", "{0.0.0}.{3-headset}", EndpointFlow::Render);
  auto microphone = add("Microphone", "{0.0.1}.{1-mic}", EndpointFlow::Capture);
  system->defaultOutput = speakers->id;
  system->defaultInput = microphone->id;
  mixer::Endpoints endpoints(std::make_unique<FakeSource>(system));
  sim::SimMixerDriver numbered;  // winmm's kind: no identities
  numbered.Devices = {sim::ClassicCodec(), sim::ClassicCodec("Second"), sim::ClassicCodec("Third"),
                      sim::ClassicCodec("Fourth"), sim::ClassicCodec("Fifth")};

  mixer::EndpointLines endpointLines(endpoints, nullptr);
  mixer::MixerLines numberedLines(numbered, nullptr);

  constexpr std::int32_t Mic = mixer::Endpoints::FirstEndpointDevice + 2;
  // The record names the microphone's master line; a file that belongs to it, the headset.
  const auto file = [&](std::int32_t m, std::int32_t d, std::int32_t c) {
    TLineIdentity identity;
    identity.RecordMixer = m;
    identity.RecordDestination = d;
    identity.RecordConnection = c;
    identity.Device = headset->id;
    identity.DeviceName = "Headset";
    return std::optional<TLineIdentity>(identity);
  };
  struct Case {
    const char* what;
    sound::Lines* lines;
    std::optional<TLineIdentity> file;
    std::string device;
    std::string deviceName;
  };
  const Case cases[] = {
      {"no file", &endpointLines, std::nullopt, microphone->id, "Microphone"},
      {"the record's own", &endpointLines, file(Mic, 0, -1), headset->id, "Headset"},
      {"another device", &endpointLines, file(Mic - 1, 0, -1), microphone->id, "Microphone"},
      {"another destination", &endpointLines, file(Mic, 1, -1), microphone->id, "Microphone"},
      {"another line of the destination", &endpointLines, file(Mic, 0, 0), microphone->id,
       "Microphone"},
      {"a driver without identities", &numberedLines, file(Mic, 0, -1), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLineChoice choice = ChoiceAtStart(Mic, 0, -1, c.file, *c.lines);
    EXPECT_EQ(choice.Device, c.device);
    EXPECT_EQ(choice.DeviceName, c.deviceName);
    EXPECT_EQ(choice.Destination, 0);
    EXPECT_EQ(choice.Connection, -1);
    EXPECT_TRUE(choice.Line.empty());
  }
}

}  // namespace
