// The on-screen level display: which changes bring it up, what it shows, how long it stays, and
// that the program's own writes read back never count as another program's change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mixer/mixerlines.h"
#include "osd/leveldisplay.h"
#include "settings/settings.h"
#include "support/linerecorder.h"
#include "support/numberedline.h"
#include "support/simmixer.h"
#include "support/windowfixture.h"
#include "ui/application.h"

namespace {

using Kind = ui::OsdContent::Kind;

// The classic codec, whose change reports can also say who made the change, as Core Audio's do.
struct ReportingCodec : sim::SimMixerDriver {
  ReportingCodec() { Devices = {sim::ClassicCodec()}; }
  void ReportBy(mixer::MixerHandle handle, mixer::ChangeOrigin origin) {
    Notify(mixer::MM_MIXM_CONTROL_CHANGE, handle, 1, origin);
  }
};

const TxMixerControls MasterLine =
    NumberedLine(0, 0, -1, "Sim Codec 97", "Volume Control", "Master Volume");
const TxMixerControls WaveLine = NumberedLine(0, 0, 0, "Sim Codec 97", "Volume Control", "Wave");

// The line model and the display alone, on a window of their own; the master line starts at
// volume 75, balance 30, not muted.
class LevelDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    line.Control(MasterLine);
  }
  void TearDown() override { ui::App().Reset(); }

  // Ticks until the display hides; how many it took, or -1 when it did not within ten.
  int TicksUntilHidden() {
    for (int ticks = 1; ticks <= 10; ++ticks) {
      display.Timer.Tick();
      if (!display.Window.Visible()) return ticks;
    }
    return -1;
  }
  const ui::OsdContent& Shown() const { return display.Window.Content(); }

  ReportingCodec driver;
  mixer::MixerLines mixer{driver, nullptr};
  TLineModel line{mixer};
  ui::Form window{"Window"};
  TLevelDisplay display{window, line};
};

TEST_F(LevelDisplayTest, HotKeysTheWheelAndTheRampShowItOtherChangesDoNot) {
  struct Case {
    LineSource source;
    bool shownByDefault;
  };
  for (const Case& c : {Case{LineSource::HotKey, true}, Case{LineSource::Wheel, true},
                        Case{LineSource::Ramp, true}, Case{LineSource::Panel, false},
                        Case{LineSource::Menu, false}, Case{LineSource::Restore, false}}) {
    for (const bool input : {true, false}) {
      SCOPED_TRACE(testing::PrintToString(c.source) + (input ? " (on)" : " (off)"));
      display.SetOptions({input, true, ui::OsdPlace::BottomCentre});
      display.Window.Hide();
      line.SetVolume(line.Volume() == 40 ? 60 : 40, c.source);
      driver.Pump();
      EXPECT_EQ(display.Window.Visible(), c.shownByDefault && input);
      if (display.Window.Visible()) {
        EXPECT_EQ(display.ShownFor(), c.source);
      }
    }
  }
  // Reads for a new line or new captions are not changes of the line.
  display.Window.Hide();
  line.Control(WaveLine);
  line.Read(LineSource::Texts);
  EXPECT_FALSE(display.Window.Visible());
}

TEST_F(LevelDisplayTest, AnotherProgramsChangeShowsItOnlyWhenAskedFor) {
  driver.ChangeFromOutside(0, 1, {32768, 32768});
  driver.Pump();
  EXPECT_TRUE(line.ChangedElsewhere());
  EXPECT_FALSE(display.Window.Visible()) << "off by default";

  // Any one value another program changes counts, the mute alone included.
  struct Case {
    const char* what;
    std::uint32_t control;  // 1 the master's volume, 2 its mute
    std::vector<std::uint32_t> values;
    Kind shows;
    std::string value;
    bool silent;
  };
  const Case cases[] = {
      {"the volume", 1, {65535, 65535}, Kind::Volume, "100%", false},
      {"the balance alone", 1, {65535, 32768}, Kind::Balance, "L 100 | R 50", false},
      {"the mute alone", 2, {1}, Kind::Volume, "100%", true},
  };
  display.SetOptions({true, true, ui::OsdPlace::BottomCentre});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    display.Window.Hide();
    driver.ChangeFromOutside(0, c.control, c.values);
    driver.Pump();
    EXPECT_TRUE(line.ChangedElsewhere());
    ASSERT_TRUE(display.Window.Visible());
    EXPECT_EQ(display.ShownFor(), LineSource::Report);
    EXPECT_EQ(Shown().Shows, c.shows);
    EXPECT_EQ(Shown().Value, c.value);
    EXPECT_EQ(Shown().Silent, c.silent);
  }
}

// Every write of the program reports back as a change of the line; none of them is another
// program's, whatever wrote it.
TEST_F(LevelDisplayTest, TheProgramsOwnWritesReadBackNeverCountAsAnotherProgram) {
  display.SetOptions({false, true, ui::OsdPlace::BottomCentre});
  const std::function<void()> writes[] = {
      [&] { line.SetVolume(20, LineSource::Panel); },
      [&] { line.SetBalance(10, LineSource::Panel); },
      [&] { line.SetMute(true, LineSource::Menu); },
      [&] { line.ToggleMute(LineSource::Menu); },
      [&] { line.StepVolume(3, LineSource::HotKey); },
      [&] { line.SetVolume(0, LineSource::Ramp); },
  };
  for (const auto& write : writes) {
    write();
    ASSERT_GT(driver.Pump(), 0) << "the card reports the write back";
    EXPECT_FALSE(line.ChangedElsewhere());
    EXPECT_FALSE(display.Window.Visible());
  }
}

// Where the driver tells who made a change, its word counts, not the values: a card that keeps a
// level near the one written reads back another position.
TEST_F(LevelDisplayTest, TheDriversWordOnWhoMadeAChangeCounts) {
  display.SetOptions({false, true, ui::OsdPlace::BottomCentre});
  line.SetVolume(50, LineSource::Panel);
  driver.Pump();
  driver.FindControl(0, 1)->Values = {32000, 32000};  // the card's nearest step
  driver.ReportBy(mixer.Mixer().Handle(), mixer::ChangeOrigin::ThisProgram);
  EXPECT_EQ(line.Volume(), 49);
  EXPECT_FALSE(line.ChangedElsewhere());
  EXPECT_FALSE(display.Window.Visible());

  // Another program set the level the line already had: still its change.
  driver.ReportBy(mixer.Mixer().Handle(), mixer::ChangeOrigin::OtherProgram);
  EXPECT_TRUE(line.ChangedElsewhere());
  EXPECT_TRUE(display.Window.Visible());
}

TEST_F(LevelDisplayTest, OneDisplayUpdatedInPlaceHiddenAfterTheLastChange) {
  line.StepVolume(1, LineSource::HotKey);
  ASSERT_TRUE(display.Window.Visible());
  EXPECT_EQ(Shown().Value, "80%");  // a step of 5
  EXPECT_TRUE(display.Timer.Enabled());
  display.Timer.Tick();
  display.Timer.Tick();
  line.StepVolume(1, LineSource::Wheel);
  EXPECT_EQ(Shown().Value, "85%");
  EXPECT_EQ(Shown().Volume, 85);
  EXPECT_EQ(display.ShownFor(), LineSource::Wheel);
  // The time counts from the last change.
  EXPECT_EQ(TicksUntilHidden(), TLevelDisplay::TicksShown);
  EXPECT_FALSE(display.Timer.Enabled()) << "a hidden display wakes no one";
  display.Timer.Tick();
  EXPECT_FALSE(display.Window.Visible());
}

// While shown it follows the line, also for changes that would not bring it up; only those that
// do count the time anew.
TEST_F(LevelDisplayTest, WhileShownItFollowsEveryChangeOnlyShowingOnesKeepIt) {
  line.StepVolume(-1, LineSource::HotKey);
  display.Timer.Tick();
  display.Timer.Tick();
  line.SetVolume(10, LineSource::Panel);
  EXPECT_EQ(Shown().Value, "10%");
  EXPECT_EQ(display.ShownFor(), LineSource::HotKey);
  EXPECT_EQ(TicksUntilHidden(), 1);
  line.SetVolume(30, LineSource::Panel);
  EXPECT_FALSE(display.Window.Visible());
}

TEST_F(LevelDisplayTest, MuteAndBalance) {
  line.ToggleMute(LineSource::HotKey);
  ASSERT_TRUE(display.Window.Visible());
  EXPECT_TRUE(Shown().Silent);
  EXPECT_EQ(Shown().Shows, Kind::Volume);
  EXPECT_EQ(Shown().Value, "75%");

  line.SetBalance(line.Balance() - 10, LineSource::HotKey);
  EXPECT_EQ(Shown().Shows, Kind::Balance);
  EXPECT_EQ(Shown().Value, "L 100 | R 67");
  EXPECT_EQ(Shown().Balance, -33);
  EXPECT_TRUE(Shown().Silent);
  // The echo of the write keeps what is shown.
  driver.Pump();
  EXPECT_EQ(Shown().Shows, Kind::Balance);

  line.StepVolume(1, LineSource::HotKey);
  EXPECT_EQ(Shown().Shows, Kind::Volume);
  line.ToggleMute(LineSource::HotKey);
  EXPECT_FALSE(Shown().Silent);
}

// A balance shown earlier is not what a later appearance shows when nothing moved: another
// program setting the values the line already has shows the volume.
TEST_F(LevelDisplayTest, AfterItHidTheBalanceShownLastIsForgotten) {
  display.SetOptions({true, true, ui::OsdPlace::BottomCentre});
  line.SetBalance(20, LineSource::HotKey);
  driver.Pump();
  ASSERT_EQ(Shown().Shows, Kind::Balance);
  ASSERT_EQ(TicksUntilHidden(), TLevelDisplay::TicksShown);
  driver.ReportBy(mixer.Mixer().Handle(), mixer::ChangeOrigin::OtherProgram);
  ASSERT_TRUE(display.Window.Visible());
  EXPECT_EQ(Shown().Shows, Kind::Volume);
  EXPECT_EQ(Shown().Value, "75%");
}

TEST_F(LevelDisplayTest, NamesTheDeviceForItsOwnLineAndTheLineBesideItsDevice) {
  line.StepVolume(1, LineSource::HotKey);
  EXPECT_EQ(Shown().Title, "Sim Codec 97");
  EXPECT_EQ(Shown().Detail, "");
  line.Control(WaveLine);
  EXPECT_EQ(Shown().Title, "Wave") << "a new line under control while shown";
  EXPECT_EQ(Shown().Detail, "Sim Codec 97");
}

// A line that answers nothing has no level to show.
TEST_F(LevelDisplayTest, NotForALineThatIsMissing) {
  line.Control(NumberedLine(0, 7, -1, "Sim Codec 97", "", ""));
  ASSERT_TRUE(line.LineMissing());
  line.StepVolume(1, LineSource::HotKey);
  EXPECT_FALSE(display.Window.Visible());
}

TEST_F(LevelDisplayTest, ItsPlaceIsTheOptions) {
  display.SetOptions({true, false, ui::OsdPlace::BesideTray});
  EXPECT_EQ(display.Window.Place(), ui::OsdPlace::BesideTray);
  EXPECT_EQ(TOsdSettings{}, (TOsdSettings{true, false, ui::OsdPlace::BottomCentre}));
}

TEST(LevelDisplayTexts, ContentOfADeviceAProgramAndASourceLine) {
  TLineState state;
  state.Volume = 42;
  state.Balance = 45;
  struct Case {
    TxMixerControls line;
    Kind kind;
    ui::OsdContent want;
  };
  const std::string device = "Default output - Speakers";
  for (const Case& c : {
           Case{NumberedLine(0, 0, -1, device, "Playback", "Master Volume"),
                Kind::Volume,
                {Kind::Volume, device, "", 42, false, 50, "42%"}},
           // A program's line under a Core Audio device.
           Case{NumberedLine(0, 0, 3, device, "Playback", "Media Player"),
                Kind::Volume,
                {Kind::Volume, "Media Player", device, 42, false, 50, "42%"}},
           Case{NumberedLine(2, 1, 0, "Sim Codec 97", "Recording Control", "CD Audio"),
                Kind::Balance,
                {Kind::Balance, "CD Audio", "Sim Codec 97", 42, false, 50, "L 50 | R 100"}},
           // A line without a node in the tree keeps no names: the device's, if any.
           Case{NumberedLine(0, 0, 2, device, "", ""),
                Kind::Volume,
                {Kind::Volume, device, "", 42, false, 50, "42%"}},
       }) {
    EXPECT_EQ(OsdContentOf(c.line, state, c.kind), c.want) << c.line.ConnectionName;
  }
  TLineState selector;
  selector.IsSelect = true;
  selector.Mute = false;  // a recording source that is not selected is not heard
  EXPECT_TRUE(OsdContentOf(TxMixerControls{}, selector, Kind::Volume).Silent);
}

TEST(LevelDisplayTexts, LevelAndBalance) {
  struct Case {
    int balance;
    const char* text;
    int offset;
  };
  for (const Case& c :
       {Case{30, "L 100 | R 100", 0}, Case{0, "L 100 | R 0", -100}, Case{60, "L 0 | R 100", 100},
        Case{20, "L 100 | R 67", -33}, Case{45, "L 50 | R 100", 50}, Case{31, "L 97 | R 100", 3},
        Case{-5, "L 100 | R 0", -100}, Case{1000, "L 0 | R 100", 100}}) {
    EXPECT_EQ(BalanceText(c.balance), c.text) << c.balance;
    EXPECT_EQ(BalanceOffset(c.balance), c.offset) << c.balance;
  }
  EXPECT_EQ(LevelText(0), "0%");
  EXPECT_EQ(LevelText(100), "100%");
  EXPECT_EQ(LevelText(-3), "0%");
}

// What the shell says of the screen decides whether the display may come up: never over an
// exclusive full-screen game (it would minimise) nor during a presentation; over anything else,
// a full-screen video included, and when the shell does not say, it answers the user's input.
TEST(LevelDisplayScreen, StaysAwayOnlyOverExclusiveFullScreenAndPresentations) {
  using ui::ScreenState;
  struct Case {
    ScreenState state;
    bool appears;
  };
  for (const Case& c :
       {Case{ScreenState::Direct3DFullScreen, false}, Case{ScreenState::PresentationMode, false},
        Case{ScreenState::AcceptsNotifications, true}, Case{ScreenState::Busy, true},
        Case{ScreenState::NotPresent, true}, Case{ScreenState::QuietTime, true},
        Case{ScreenState::App, true}, Case{ScreenState::Unknown, true}}) {
    EXPECT_EQ(ui::OsdMayAppear(c.state), c.appears) << static_cast<int>(c.state);
  }
}

// The main window's inputs reach the display: hot keys, the wheel and the ramp show it, the panel
// and the tray menu do not.
class MainWindowDisplay : public WindowTest {};

TEST_F(MainWindowDisplay, ItsInputsShowItThePanelAndTheMenuDoNot) {
  TMainWindow& f = Open();
  driver.Pump();
  EXPECT_FALSE(f.Display.Window.Visible()) << "nothing at start";
  f.VolumeSlider.SetValue(40);
  f.pmnMuteSelect.Click();
  driver.Pump();
  EXPECT_FALSE(f.Display.Window.Visible());

  f.HotKeys.WMHotKey(HotKeyVolumeUp);
  EXPECT_TRUE(f.Display.Window.Visible());
  EXPECT_EQ(f.Display.ShownFor(), LineSource::HotKey);
  f.Display.Window.Hide();

  f.Tray.TrayWheel(-ui::WheelNotch);
  EXPECT_TRUE(f.Display.Window.Visible());
  EXPECT_EQ(f.Display.ShownFor(), LineSource::Wheel);
  f.Display.Window.Hide();

  f.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
  f.Tray.Timer.Tick();
  f.Tray.AdjustIconMouseUp(ui::MouseButton::Left);
  EXPECT_TRUE(f.Display.Window.Visible());
  EXPECT_EQ(f.Display.ShownFor(), LineSource::Ramp);
  EXPECT_EQ(f.Display.Window.Content().Value, std::to_string(f.Line.Volume()) + "%");
}

}  // namespace
