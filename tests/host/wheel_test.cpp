// The mouse wheel over the tray icons: whole notches out of partial reports, the volume hot keys'
// step per notch with their limits, and no test sound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "line/linemodel.h"
#include "mainwindow/mainwindow.h"
#include "mixer/levels.h"
#include "mixer/mixerlines.h"
#include "settings/settings.h"
#include "skins/skinfolders.h"
#include "support/fakes.h"
#include "support/linerecorder.h"
#include "support/numberedline.h"
#include "support/recordinghost.h"
#include "support/simmixer.h"
#include "support/windowfixture.h"
#include "tray/hotkeys.h"
#include "tray/trayicons.h"
#include "ui/application.h"

namespace {

constexpr int Notch = ui::WheelNotch;

TEST(WheelNotches, PartsAddUpAndATurnTheOtherWayStartsAfresh) {
  struct Case {
    const char* what;
    std::vector<int> deltas;
    std::vector<int> notches;  // what each report completes
    int rest;
  };
  const Case cases[] = {
      {"a notch away from the user", {Notch}, {1}, 0},
      {"a notch towards the user", {-Notch}, {-1}, 0},
      {"two notches in one report", {2 * Notch}, {2}, 0},
      {"thirds of a notch", {40, 40, 40}, {0, 0, 1}, 0},
      {"thirds down", {-40, -40, -40}, {0, 0, -1}, 0},
      {"the rest carries over", {100, 100, 100}, {0, 1, 1}, 60},
      {"one short of a notch", {Notch - 1}, {0}, Notch - 1},
      {"one past a notch", {Notch + 1}, {1}, 1},
      {"back the other way: the half notch up is dropped", {60, -60}, {0, 0}, -60},
      {"and down then up", {-100, 30, 90}, {0, 0, 1}, 0},
      {"a reversal still completes its own notches", {80, -200}, {0, -1}, -80},
      {"a report of nothing keeps the rest", {80, 0, 40}, {0, 0, 1}, 0},
      {"the largest report", {32767}, {273}, 7},
      {"the smallest report", {-32768}, {-273}, -8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TWheelNotches wheel;
    std::vector<int> notches;
    for (int delta : c.deltas) notches.push_back(wheel.Add(delta));
    EXPECT_EQ(notches, c.notches);
    EXPECT_EQ(wheel.Rest(), c.rest);
  }
}

TEST(WheelNotches, ForgetDropsThePartNotch) {
  TWheelNotches wheel;
  EXPECT_EQ(wheel.Add(90), 0);
  wheel.Forget();
  EXPECT_EQ(wheel.Add(90), 0);
  EXPECT_EQ(wheel.Add(30), 1);
}

// The tray part over a line model of its own, on a simulated card whose master line starts at
// volume 50.
class TrayWheel : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    Settings.PlaySound = true;  // the ramp's release would sound; the wheel never does
    line.Control(NumberedLine(0, 0, -1, "Card", "Master Volume", "Master Volume"));
    line.Subscribe(recorder);
  }
  void TearDown() override {
    line.Unsubscribe(recorder);
    ui::App().Reset();
  }
  // The volume as a start, told and written before the case begins.
  void Start(int volume) {
    line.SetVolume(volume, LineSource::Panel);
    recorder.told.clear();
    driver.Sets.clear();
  }
  std::vector<int> VolumesWritten() const {
    std::vector<int> volumes;
    for (const auto& set : driver.Sets) {
      if (set.ControlId == 1)
        volumes.push_back(LevelsToPositions(set.Values[0], set.Values[1]).Volume);
    }
    return volumes;
  }

  fakes::TempFolder folder;
  FileSkinFolders folders{folder.Path()};
  fakes::FakeKeys keys;
  fakes::RecordingHost host;
  struct Card : sim::SimMixerDriver {
    Card() { Devices = {sim::SimpleDevice("Card")}; }
  } driver;
  mixer::MixerLines mixer{driver, nullptr};
  TLineModel line{mixer};
  fakes::LineRecorder recorder;
  ui::Form window{"Window"};
  ui::ImageList images{window, "Images"};
  ui::MainMenu menu{&window, "Menu"};
  ui::MenuItem skinMenu{menu, nullptr, "Skins", "Skins"};
  TSkinSet skins{folders, images, 0, skinMenu};
  TTrayIcons tray{window, host, line, skins, keys};
};

// How reports become steps; where a step ends at the range's ends is the line model's.
TEST_F(TrayWheel, EachWholeNotchIsAVolumeStepTakenOnceAReportCompletesIt) {
  struct Case {
    int volume;
    int step;
    bool swap;
    std::vector<int> deltas;
    std::vector<int> written;  // the volumes written, one per report that completes a notch
  };
  const Case cases[] = {
      {50, 5, false, {Notch}, {55}},
      {50, 5, false, {-Notch}, {45}},
      {50, 1, false, {Notch, Notch}, {51, 52}},
      {0, 10, false, {Notch}, {10}},
      {50, 10, false, {3 * Notch}, {80}},  // one write for three notches
      {50, 10, false, {32767}, {100}},     // the largest report: 273 notches, no overflow
      {50, 10, false, {-32768}, {0}},
      {50, 0, false, {Notch, -2 * Notch}, {}},  // a step of 0 moves nothing
      {50, 5, false, {40, 40, 40}, {55}},       // only the third part completes a notch
      {50, 5, false, {60, -60, -60}, {45}},     // the turn back drops the half notch up
      {50, 5, true, {Notch}, {55}},             // the button swap is no wheel swap
      {50, 5, true, {-Notch}, {45}},
      {50, 5, false, {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", step " << c.step << ", swap "
                                    << c.swap << ", first delta " << c.deltas.front());
    Start(c.volume);
    Settings.VolumeStep = c.step;
    Settings.SwapButtons = c.swap;
    for (int delta : c.deltas) tray.OptionsIcon.Wheel(delta);
    EXPECT_EQ(VolumesWritten(), c.written);
    EXPECT_EQ(recorder.Volumes(), c.written);
    for (const fakes::Told& told : recorder.told) EXPECT_EQ(told.Source, LineSource::Wheel);
    tray.TrayMouseLeave();
  }
  EXPECT_TRUE(host.calls.empty());  // no test sound, nothing but the volume
}

TEST_F(TrayWheel, BothIconsStepTheSameAndLeavingForgetsThePartNotch) {
  Start(50);
  tray.AdjustIcon.Wheel(Notch);
  EXPECT_EQ(line.Volume(), 55);
  tray.OptionsIcon.Wheel(-Notch);
  EXPECT_EQ(line.Volume(), 50);

  // Half a notch, the pointer leaves and comes back: the next half starts anew.
  tray.AdjustIcon.Wheel(60);
  tray.AdjustIcon.MouseLeave();
  tray.OptionsIcon.Wheel(60);
  EXPECT_EQ(line.Volume(), 50);
  tray.OptionsIcon.Wheel(60);
  EXPECT_EQ(line.Volume(), 55);
  EXPECT_EQ(tray.Wheel.Rest(), 0);
}

TEST_F(TrayWheel, ARunningRampGoesOnAndTheWheelStepsBeside) {
  Start(50);
  tray.AdjustIconMouseDown(ui::MouseButton::Left);
  tray.OptionsIcon.Wheel(-Notch);
  EXPECT_EQ(line.Volume(), 45);
  EXPECT_EQ(tray.MouseStep, 5);
  tray.Timer.Tick();
  EXPECT_EQ(line.Volume(), 50);
  EXPECT_EQ(recorder.told, (std::vector<fakes::Told>{{LineSource::Wheel, 45, 30, false},
                                                     {LineSource::Ramp, 50, 30, false}}));
  EXPECT_TRUE(host.calls.empty());
}

// The whole road in the main window: the panel's slider moves, the line is written once, and the
// result is the volume hot keys' own.
class WheelInWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    Settings.PlaySound = true;
  }
};

TEST_F(WheelInWindow, ANotchDoesWhatTheVolumeHotKeyDoes) {
  TMainWindow& f = Open();
  Settings.VolumeStep = 5;
  for (int start : {0, 3, 50, 97, 100}) {
    SCOPED_TRACE(start);
    f.VolumeSlider.SetValue(start);
    f.HotKey(HotKeyVolumeUp);
    const int byHotKey = f.VolumeSlider.Value();
    f.VolumeSlider.SetValue(start);
    const auto writes = driver.Sets.size();
    f.Tray.OptionsIcon.Wheel(Notch);
    EXPECT_EQ(f.VolumeSlider.Value(), byHotKey);
    // A real move writes the line; a notch past the end writes nothing.
    EXPECT_EQ(driver.Sets.size() > writes, byHotKey != start);

    f.VolumeSlider.SetValue(start);
    f.HotKey(HotKeyVolumeDown);
    const int byHotKeyDown = f.VolumeSlider.Value();
    f.VolumeSlider.SetValue(start);
    f.Tray.AdjustIcon.Wheel(-Notch);
    EXPECT_EQ(f.VolumeSlider.Value(), byHotKeyDown);
  }
  EXPECT_TRUE(sound.played.empty());
  EXPECT_EQ(sound.beeps, 0);
}

}  // namespace
