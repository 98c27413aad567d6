// The rules for devices over the program's own lines: a cap that every source of a change stops
// at, another program's level above it written back, and a level set when a device appears.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mainwindow/mainwindow.h"
#include "rules/ruledlines.h"
#include "script/request.h"
#include "settings/options.h"
#include "support/ruledwindow.h"
#include "tray/hotkeys.h"

namespace {

using endpointfakes::EndpointState;

class DeviceRules : public RuledWindowTest {
 protected:
  void SetUp() override {
    RuledWindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    speakers = Add("Speakers", "{s}");
    SetLevel(*speakers, 0.5f);
    system->defaultOutput = "{s}";
  }

  std::shared_ptr<EndpointState> speakers;
};

TEST_F(DeviceRules, EverySourceOfAChangeStopsAtTheCap) {
  const std::vector<TDeviceRule> rules = {{"{s}", "Speakers", 60, std::nullopt, std::nullopt}};
  struct Case {
    const char* source;
    std::function<void(TMainWindow&)> change;
    int expected;
  };
  const auto script = [](const char* level) {
    return [level](TMainWindow& f) {
      f.ScriptRequest(*script::EncodeRequest({"--quiet", "volume", level}));
    };
  };
  const auto ramp = [](int ticks) {
    return [ticks](TMainWindow& f) {
      f.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
      for (int i = 0; i < ticks; ++i) f.Tray.Timer.Tick();
      f.Tray.AdjustIconMouseUp(ui::MouseButton::Left);
    };
  };
  const Case cases[] = {
      {"panel below", [](TMainWindow& f) { f.VolumeSlider.SetValue(55); }, 55},
      {"panel above", [](TMainWindow& f) { f.VolumeSlider.SetValue(90); }, 60},
      {"hot key below", [](TMainWindow& f) { f.HotKeys.WMHotKey(HotKeyVolumeUp); }, 55},
      {"hot keys above",
       [](TMainWindow& f) {
         for (int i = 0; i < 6; ++i) f.HotKeys.WMHotKey(HotKeyVolumeUp);
       },
       60},
      {"wheel below", [](TMainWindow& f) { f.Tray.OptionsIcon.Wheel(ui::WheelNotch); }, 55},
      {"wheel above", [](TMainWindow& f) { f.Tray.OptionsIcon.Wheel(8 * ui::WheelNotch); }, 60},
      {"ramp below", ramp(1), 55},
      {"ramp stops at it", ramp(40), 60},
      {"script below", script("58"), 58},
      {"script above", script("100"), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    SetLevel(*speakers, 0.5f);
    TMainWindow& f = StartRuled(rules);
    ASSERT_EQ(f.VolumeSlider.Value(), 50);
    c.change(f);
    EXPECT_EQ(Level("{s}"), c.expected);
    // What the program shows is the level as it is.
    EXPECT_EQ(f.Line.Volume(), c.expected);
    EXPECT_EQ(f.VolumeSlider.Value(), c.expected);
  }
}

TEST_F(DeviceRules, TheRampEndsAtTheCapAsAtTheTopWhileTheButtonIsHeld) {
  TMainWindow& f = StartRuled({{"{s}", "Speakers", 60, std::nullopt, std::nullopt}});
  f.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
  for (int i = 0; i < 40 && f.Tray.MouseStep != 0; ++i) f.Tray.Timer.Tick();
  EXPECT_EQ(f.Tray.MouseStep, 0) << "the ramp ended";
  EXPECT_TRUE(f.Tray.Timer.Resting()) << "nothing left to tick for";
  EXPECT_EQ(Level("{s}"), 60);
  f.Tray.AdjustIconMouseUp(ui::MouseButton::Left);
  EXPECT_EQ(Level("{s}"), 60);
}

TEST_F(DeviceRules, AnotherProgramsLevelAboveTheCapIsWrittenBackAtOnce) {
  TMainWindow& f = StartRuled({{"{s}", "Speakers", 60, std::nullopt, std::nullopt}});
  struct Case {
    float level;
    int expected;
  };
  for (const Case c : {Case{0.4f, 40}, Case{0.95f, 60}, Case{0.6f, 60}}) {
    SetLevel(*speakers, c.level);
    endpoints->EndpointChanged(0, mixer::ChangeOrigin::OtherProgram);
    EXPECT_EQ(Level("{s}"), c.expected) << c.level;
    EXPECT_EQ(f.VolumeSlider.Value(), c.expected) << c.level;
  }
  // A level above a cap set meanwhile comes down with the next look at the devices.
  Options.DeviceRules[0].Cap = 30;
  ruled->HoldCaps();
  EXPECT_EQ(Level("{s}"), 30);
}

TEST_F(DeviceRules, ADeviceThatAppearsGetsItsLevelAndTheCapFromTheFirstReport) {
  auto headphones = Add("Headphones", "{h}");
  SetLevel(*headphones, 0.7f);
  TMainWindow& f = StartRuled({{"{h}", "Headphones", std::nullopt, 20, true},
                               {"{b}", "Bluetooth", 40, std::nullopt, std::nullopt}});
  // There at start: no arrival.
  EXPECT_EQ(Level("{h}"), 70);
  EXPECT_FALSE(headphones->muted);

  // Unplugged and plugged in again; a Bluetooth headset reconnects loud.
  Remove(headphones);
  endpoints->Refresh();
  SetLevel(*headphones, 0.9f);
  system->endpoints.push_back(headphones);
  auto bluetooth = Add("Bluetooth", "{b}");
  SetLevel(*bluetooth, 1.0f);
  endpoints->Refresh();
  EXPECT_EQ(Level("{h}"), 20);
  EXPECT_TRUE(headphones->muted);
  EXPECT_EQ(Level("{b}"), 40);
  // The line under control, another device's, is left alone.
  EXPECT_EQ(Level("{s}"), 50);
  EXPECT_EQ(f.VolumeSlider.Value(), 50);

  // After sleep every device counts as arrived.
  SetLevel(*headphones, 0.8f);
  headphones->muted = false;
  f.SystemResumed();
  EXPECT_EQ(Level("{h}"), 20);
  EXPECT_TRUE(headphones->muted);
}

TEST_F(DeviceRules, ADeviceThatCannotBeReachedOrLeavesChangesNothingElse) {
  TMainWindow& f = StartRuled({{"{h}", "Headphones", 10, 20, false}});
  auto headphones = Add("Headphones", "{h}");
  SetLevel(*headphones, 0.9f);
  system->unreachable.insert("{h}");
  endpoints->Refresh();
  EXPECT_EQ(headphones->writes, 0);
  EXPECT_EQ(Level("{s}"), 50);
  EXPECT_EQ(f.VolumeSlider.Value(), 50);
  EXPECT_TRUE(backend.errors.empty());
}

TEST_F(DeviceRules, TheDefaultOutputIsTheDeviceBehindIt) {
  // The cap is the speakers', reached through "Default output" (the line under control) and
  // through the speakers' own line alike; another device is free.
  auto headphones = Add("Headphones", "{h}");
  TMainWindow& f = StartRuled({{"{s}", "Speakers", 60, std::nullopt, std::nullopt}});
  ASSERT_EQ(f.Line.CurrentLine().Id.Device, mixer::Endpoints::DefaultOutputIdentity);
  f.ScriptRequest(*script::EncodeRequest({"volume", "Speakers", "90"}));
  EXPECT_EQ(Level("{s}"), 60);
  f.ScriptRequest(*script::EncodeRequest({"volume", "Headphones", "90"}));
  EXPECT_EQ(Level("{h}"), 90);
  // The default moves to the headphones: the cap stays with the speakers.
  system->defaultOutput = "{h}";
  endpoints->Refresh();
  f.VolumeSlider.SetValue(95);
  EXPECT_EQ(Level("{h}"), 95);
}

}  // namespace
