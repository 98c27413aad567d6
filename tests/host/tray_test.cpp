// The tray pictures by level, the double-click action and the ramp of a held mouse button.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/mainwindow.h"
#include "mixer/mixerlines.h"
#include "settings/settings.h"
#include "skins/skinfolders.h"
#include "support/fakes.h"
#include "support/fakeservices.h"
#include "support/linerecorder.h"
#include "support/numberedline.h"
#include "support/recordinghost.h"
#include "support/simmixer.h"
#include "support/windowfixture.h"
#include "tray/trayicons.h"
#include "ui/application.h"

namespace {

using ui::MouseButton;

// An icon that says which list position it came from.
ui::Icon Marked(int position) {
  ui::Icon icon;
  icon.Drawn = [position](int) { return ui::Picture(position + 1, 1); };
  return icon;
}
int PositionOf(const ui::Icon& icon) {
  return icon.Drawn ? icon.Drawn(16).Width - 1 : -1;
}

class Tray : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
  }
  // The window with pictures that tell which list position they came from.
  TMainWindow& Open() {
    WindowTest::Open();
    form->Skins.Levels.clear();
    form->Skins.Signs.clear();
    for (int i = 0; i < 30; ++i) form->Skins.Levels.push_back(Marked(i));
    for (int i = 100; i < 102; ++i) form->Skins.Signs.push_back(Marked(i));
    form->Tray.UpdateTrayIcons();
    return *form;
  }
  // Ticks the timer n times.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) form->Tray.Timer.Tick();
  }
};

TEST_F(Tray, LevelPictureForEveryVolume) {
  // The last volume of each level 0..14.
  const int lastOfLevel[15] = {3, 10, 17, 24, 32, 39, 46, 53, 60, 67, 75, 82, 89, 96, 100};
  TMainWindow& f = Open();
  int level = 0;
  for (int volume = 0; volume <= 100; ++volume) {
    if (volume > lastOfLevel[level]) ++level;
    f.VolumeSlider.SetValue(volume);
    f.Tray.UpdateTrayIcons();
    ASSERT_EQ(PositionOf(f.Tray.OptionsIcon.GetIcon()), level) << volume;
  }
}

TEST_F(Tray, MutedAndSelectorPictures) {
  TMainWindow& f = Open();
  f.VolumeSlider.SetValue(50);
  f.MuteBox.SetChecked(true);  // a mute switch, checked: silent
  f.Tray.UpdateTrayIcons();
  EXPECT_EQ(PositionOf(f.Tray.OptionsIcon.GetIcon()), 22);

  // A recording source: its box is a selector, checked when selected, so not silent.
  Settings.LineDestination = 1;
  Settings.LineConnection = 0;  // CD Audio, not the selected source
  form.reset();
  lines.reset();
  Open();
  ASSERT_TRUE(form->Line.State().IsSelect);
  form->VolumeSlider.SetValue(50);
  form->Tray.UpdateTrayIcons();
  EXPECT_EQ(PositionOf(form->Tray.OptionsIcon.GetIcon()), 22);
  form->MuteBox.SetChecked(true);
  form->Tray.UpdateTrayIcons();
  EXPECT_EQ(PositionOf(form->Tray.OptionsIcon.GetIcon()), 7);
}

TEST_F(Tray, SignPicturesAndTheSingleIconMode) {
  struct Case {
    int mode;
    bool swap;
    int tray1;
    int tray2;
  };
  // Volume 75 of the codec's master line: level 10.
  for (const Case c : {Case{1, false, 10, 100}, Case{1, true, 10, 101}, Case{3, false, 10, 100},
                       Case{2, false, 100, 10}, Case{2, true, 101, 10}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.swap);
    Settings.TrayMode = c.mode;
    Settings.SwapButtons = c.swap;
    TMainWindow& f = Open();
    EXPECT_EQ(PositionOf(f.Tray.OptionsIcon.GetIcon()), c.tray1);
    EXPECT_EQ(PositionOf(f.Tray.AdjustIcon.GetIcon()), c.tray2);
    EXPECT_EQ(f.Tray.OptionsIcon.Active(), c.mode != 2);
    EXPECT_EQ(f.Tray.AdjustIcon.Active(), c.mode != 3);
    form.reset();
    lines.reset();
  }
}

TEST_F(Tray, DefaultTrayAction) {
  struct Case {
    int action;
    const char* item;
  };
  for (const Case c : {Case{0, "pmnOpenVolumeControl"}, Case{1, "pmnTestSound"},
                       Case{2, "pmnMuteSelect"}, Case{3, "pmnWindowsVolume"},
                       Case{4, "pmnMultimediaControl"}, Case{7, "pmnOpenVolumeControl"}}) {
    Settings.DoubleClickAction = c.action;
    TMainWindow& f = Open();
    std::vector<std::string> defaults;
    f.PopupMenu.ForEach([&](ui::MenuItem& item) {
      if (item.Default()) defaults.push_back(item.Name());
    });
    EXPECT_EQ(defaults, std::vector<std::string>{c.item}) << c.action;
    form.reset();
    lines.reset();
  }
}

TEST_F(Tray, DoubleClickOnTheOptionsIconRunsTheDefaultItemOnce) {
  Settings.DoubleClickAction = 1;
  TMainWindow& f = Open();
  f.Tray.OptionsIcon.LeftDoubleClick();
  EXPECT_EQ(sound.beeps, 1);
}

TEST_F(Tray, HoldingTheLeftButtonRampsUpToTheEnd) {
  struct Case {
    int start;
    int ticksToEnd;  // a step landing on 100 ends the ramp at the tick after
  };
  for (const Case c : {Case{98, 1}, Case{95, 2}}) {
    SCOPED_TRACE(c.start);
    TMainWindow& f = Open();
    f.VolumeSlider.SetValue(c.start);
    f.Tray.AdjustIcon.MouseDown(MouseButton::Left);
    EXPECT_EQ(f.VolumeSlider.Value(), c.start);  // the first change comes with the next tick
    Tick();
    EXPECT_EQ(f.VolumeSlider.Value(), 100);
    Tick(c.ticksToEnd - 1);
    EXPECT_EQ(f.VolumeSlider.Value(), 100);
    EXPECT_EQ(f.Tray.MouseStep, 0);  // the ramp ended at the edge
    f.VolumeSlider.SetValue(80);
    Tick(3);
    EXPECT_EQ(f.VolumeSlider.Value(), 80);  // and does not start again while the button is down
    f.Tray.AdjustIcon.MouseUp(MouseButton::Left, 0, 0);
    form.reset();
  }
}

TEST_F(Tray, RampStepsByButtonAndSwap) {
  struct Case {
    MouseButton button;
    bool swap;
    int step;
  };
  const Case cases[] = {{MouseButton::Left, false, 5},   {MouseButton::Middle, false, 5},
                        {MouseButton::Right, false, -5}, {MouseButton::Left, true, -5},
                        {MouseButton::Middle, true, -5}, {MouseButton::Right, true, 5}};
  for (const Case& c : cases) {
    Settings.SwapButtons = c.swap;
    TMainWindow& f = Open();
    f.VolumeSlider.SetValue(50);
    f.Tray.AdjustIcon.MouseDown(c.button);
    Tick(2);
    EXPECT_EQ(f.VolumeSlider.Value(), 50 + 2 * c.step);
    f.Tray.AdjustIcon.MouseUp(c.button, 0, 0);
    Tick();
    EXPECT_EQ(f.VolumeSlider.Value(), 50 + 2 * c.step);
    form.reset();
    lines.reset();
  }
}

TEST_F(Tray, RampDownClampsAtZeroAndEachTickWritesOnce) {
  Settings.VolumeStep = 10;
  TMainWindow& f = Open();
  f.VolumeSlider.SetValue(25);
  driver.Sets.clear();
  f.Tray.AdjustIcon.MouseDown(MouseButton::Right);
  Tick(5);
  EXPECT_EQ(f.VolumeSlider.Value(), 0);
  EXPECT_EQ(f.Tray.MouseStep, 0);
  int volumeWrites = 0;
  for (const auto& set : driver.Sets) volumeWrites += set.ControlId == 1;
  EXPECT_EQ(volumeWrites, 3);  // 15, 5, then 0
}

TEST_F(Tray, RightButtonReversesARunningRampAndAnyReleaseStopsIt) {
  TMainWindow& f = Open();
  f.VolumeSlider.SetValue(50);
  f.Tray.AdjustIcon.MouseDown(MouseButton::Left);
  Tick();
  f.Tray.AdjustIcon.MouseDown(MouseButton::Right);
  Tick();
  EXPECT_EQ(f.VolumeSlider.Value(), 50);
  f.Tray.AdjustIcon.MouseUp(MouseButton::Left, 0, 0);
  Tick();
  EXPECT_EQ(f.VolumeSlider.Value(), 50);
}

TEST_F(Tray, AReleaseBeforeTheTickChangesNothingButPlaysTheSound) {
  Settings.PlaySound = true;
  TMainWindow& f = Open();
  const int before = f.VolumeSlider.Value();
  f.Tray.AdjustIcon.MouseDown(MouseButton::Left);
  f.Tray.AdjustIcon.MouseUp(MouseButton::Left, 0, 0);
  Tick();
  EXPECT_EQ(f.VolumeSlider.Value(), before);
  EXPECT_EQ(sound.beeps, 1);
}

// The shell may never send the release (let go off the icon): the tick that finds the button
// let go ends the ramp as the release would, and a late release adds nothing.
TEST_F(Tray, AButtonLetGoWithoutAReleaseEndsTheRampOnTheNextTick) {
  struct Case {
    MouseButton pressed;
    platform::MouseButton letGo;
    bool ends;
  };
  const Case cases[] = {{MouseButton::Left, platform::MouseButton::Left, true},
                        {MouseButton::Right, platform::MouseButton::Right, true},
                        {MouseButton::Middle, platform::MouseButton::Middle, true},
                        {MouseButton::Left, platform::MouseButton::Right, false},
                        {MouseButton::Right, platform::MouseButton::Left, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.pressed) << static_cast<int>(c.letGo));
    Settings.PlaySound = true;
    sound.beeps = 0;
    TMainWindow& f = Open();
    f.VolumeSlider.SetValue(50);
    f.Tray.AdjustIcon.MouseDown(c.pressed);
    Tick();
    const int held = f.VolumeSlider.Value();
    EXPECT_NE(held, 50);
    keys.released = {c.letGo};
    Tick(3);
    EXPECT_EQ(f.VolumeSlider.Value() == held, c.ends);
    EXPECT_EQ(f.Tray.Timer.Resting(), c.ends);
    EXPECT_EQ(sound.beeps, c.ends ? 1 : 0);
    f.Tray.AdjustIcon.MouseUp(c.pressed, 0, 0);  // late, or the real release
    EXPECT_EQ(sound.beeps, 1);
    // The next press ramps and its release sounds again.
    keys.released.clear();
    f.Tray.AdjustIcon.MouseDown(c.pressed);
    Tick();
    EXPECT_NE(f.VolumeSlider.Value(), held);
    f.Tray.AdjustIcon.MouseUp(c.pressed, 0, 0);
    EXPECT_EQ(sound.beeps, 2);
    keys = fakes::FakeKeys{};
    form.reset();
    lines.reset();
  }
}

// A ramp reversed by the other button follows the button pressed last.
TEST_F(Tray, TheRampWatchesTheButtonPressedLast) {
  TMainWindow& f = Open();
  f.VolumeSlider.SetValue(50);
  f.Tray.AdjustIcon.MouseDown(MouseButton::Left);
  f.Tray.AdjustIcon.MouseDown(MouseButton::Right);
  keys.released = {platform::MouseButton::Left};
  Tick(2);
  EXPECT_EQ(f.VolumeSlider.Value(), 50 - 2 * Settings.VolumeStep);
  keys.released = {platform::MouseButton::Right};
  Tick();
  EXPECT_EQ(f.VolumeSlider.Value(), 50 - 2 * Settings.VolumeStep);
  EXPECT_EQ(f.Tray.MouseStep, 0);
}

TEST_F(Tray, ShiftAndCtrlClicksByMode) {
  struct Case {
    int mode;
    bool shift;
    bool ctrl;
    bool shows;
    bool beeps;
    bool ramps;
  };
  const Case cases[] = {
      {1, true, false, false, false, true},  // mode 1 ignores both keys
      {1, false, true, false, false, true},
      {2, true, false, true, false, false},
      {3, true, false, true, false, false},
      {2, false, true, false, true, false},  // the double-click action: test sound
      {3, false, true, false, false, true},  // Ctrl counts in mode 2 only
      {2, true, true, true, false, false},   // Shift is tested first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << c.shift << c.ctrl);
    Settings.TrayMode = c.mode;
    Settings.DoubleClickAction = 1;
    sound.beeps = 0;
    TMainWindow& f = Open();
    keys.Shift = c.shift;
    keys.Ctrl = c.ctrl;
    f.Tray.AdjustIcon.MouseDown(MouseButton::Left);
    EXPECT_EQ(f.Visible(), c.shows);
    EXPECT_EQ(sound.beeps, c.beeps ? 1 : 0);
    EXPECT_EQ(f.Tray.MouseStep != 0, c.ramps);
    keys = fakes::FakeKeys{};
    form.reset();
    lines.reset();
  }
}

// The keyboard on the adjustment icon clicks as the mouse does: Enter or Space the left button,
// the context-menu key (or Shift+F10) the right one. A short click is one step of the ramp it
// starts, shown by the level display, then the release with its test sound; Shift and Ctrl keep
// the meaning they have with the mouse.
TEST_F(Tray, TheKeyboardClicksTheAdjustmentIconAsTheMouseDoes) {
  struct Case {
    const char* label;
    int mode;
    bool swap;
    bool shift;
    bool ctrl;
    bool enter;  // otherwise the context-menu key
    int volume;  // from 50
    bool shows;
    int beeps;
  };
  const Case cases[] = {
      {"Enter raises", 1, false, false, false, true, 55, false, 1},
      {"the menu key lowers", 1, false, false, false, false, 45, false, 1},
      {"swapped, Enter lowers", 1, true, false, false, true, 45, false, 1},
      {"swapped, the menu key raises", 1, true, false, false, false, 55, false, 1},
      {"Shift+Enter opens the window", 2, false, true, false, true, 50, true, 1},
      {"Ctrl+Enter runs the double-click action", 2, false, false, true, true, 50, false, 2},
      {"Shift+F10 is no left click", 2, false, true, false, false, 45, false, 1},
      {"mode 1 ignores Shift", 1, false, true, false, true, 55, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Settings.TrayMode = c.mode;
    Settings.SwapButtons = c.swap;
    Settings.VolumeStep = 5;
    Settings.PlaySound = true;
    Settings.DoubleClickAction = 1;  // the test sound
    sound.beeps = 0;
    TMainWindow& f = Open();
    f.VolumeSlider.SetValue(50);
    driver.Pump();
    keys.Shift = c.shift;
    keys.Ctrl = c.ctrl;
    if (c.enter) {
      f.Tray.AdjustIcon.KeySelect();
    } else {
      f.Tray.AdjustIcon.KeyContextMenu(10, 20);
    }
    driver.Pump();
    EXPECT_EQ(f.VolumeSlider.Value(), c.volume);
    EXPECT_EQ(f.Display.Window.Visible(), c.volume != 50);
    EXPECT_EQ(f.Visible(), c.shows);
    EXPECT_EQ(sound.beeps, c.beeps);
    EXPECT_EQ(f.Tray.MouseStep, 0) << "no ramp is left running";
    EXPECT_TRUE(f.Tray.Timer.Resting());
    keys = fakes::FakeKeys{};
    form.reset();
    lines.reset();
  }
}

TEST_F(Tray, AKeyAddsNothingToARampTheMouseHolds) {
  TMainWindow& f = Open();
  f.VolumeSlider.SetValue(50);
  f.Tray.AdjustIcon.MouseDown(MouseButton::Left);
  f.Tray.AdjustIcon.KeySelect();
  EXPECT_EQ(f.VolumeSlider.Value(), 50);
  EXPECT_NE(f.Tray.MouseStep, 0) << "the mouse's ramp goes on";
  Tick();
  EXPECT_EQ(f.VolumeSlider.Value(), 50 + Settings.VolumeStep);
}

// On the options icon Enter or Space runs what a double click runs (a single click does nothing
// there), and the context-menu key opens the tray menu at the point the shell gives.
TEST_F(Tray, TheKeyboardOnTheOptionsIconRunsTheDefaultItemAndOpensTheMenu) {
  Settings.DoubleClickAction = 1;
  TMainWindow& f = Open();
  f.Tray.OptionsIcon.KeySelect();
  EXPECT_EQ(sound.beeps, 1);
  std::vector<std::pair<int, int>> shownAt;
  f.PopupMenu.Show = [&](ui::PopupMenu&, int x, int y) { shownAt.emplace_back(x, y); };
  f.Tray.OptionsIcon.KeyContextMenu(1500, 1040);
  EXPECT_EQ(shownAt, (std::vector<std::pair<int, int>>{{1500, 1040}}));
  EXPECT_EQ(sound.beeps, 1) << "the menu key runs nothing by itself";

  // A default item that is greyed is not run.
  f.pmnTestSound.SetEnabled(false);
  f.Tray.OptionsIcon.KeySelect();
  EXPECT_EQ(sound.beeps, 1);
}

// Left with Escape, the menu the keyboard opened hands the keyboard back to the notification
// area; a choice, or a menu the mouse opened, leaves the keyboard where the program put it.
TEST_F(Tray, AKeyboardMenuLeftWithoutAChoiceGivesTheKeyboardBack) {
  TMainWindow& f = Open();
  bool choose = false;
  f.PopupMenu.Show = [&](ui::PopupMenu& menu, int, int) {
    if (choose) {
      f.pmnTestSound.Click();
    } else if (menu.OnDismiss) {
      menu.OnDismiss();
    }
  };
  ui::TrayIcon& icon = f.Tray.OptionsIcon;
  icon.KeyContextMenu(5, 5);
  EXPECT_EQ(icon.FocusReturns(), 1u);
  icon.MouseUp(MouseButton::Right, 5, 5);
  EXPECT_EQ(icon.FocusReturns(), 1u) << "the mouse's menu";
  choose = true;
  icon.KeyContextMenu(5, 5);
  EXPECT_EQ(icon.FocusReturns(), 1u) << "a choice";
  EXPECT_EQ(sound.beeps, 1);
  choose = false;
  icon.KeyContextMenu(5, 5);
  EXPECT_EQ(icon.FocusReturns(), 2u);
}

TEST_F(Tray, HintsOfBothIcons) {
  TMainWindow& f = Open();
  EXPECT_EQ(f.Tray.OptionsIcon.Hint(), "Volume - 75% (Volume Control - Master Volume)");
  EXPECT_EQ(f.Tray.AdjustIcon.Hint(), "Adjust volume - Left/Right mouse button");
  EXPECT_EQ(f.Tray.OptionsIcon.Menu, &f.PopupMenu);
  EXPECT_EQ(f.Tray.AdjustIcon.Menu, nullptr);
}

}  // namespace

namespace {

TEST(TimerGrid, TheFirstTickAfterARestLandsOnTheGrid) {
  struct Case {
    unsigned long long elapsed;
    unsigned due;
  };
  for (const Case& c :
       {Case{0, 100}, Case{1, 99}, Case{99, 1}, Case{100, 100}, Case{250, 50}, Case{123456789, 11}})
    EXPECT_EQ(ui::NextTickDue(c.elapsed, 100), c.due) << c.elapsed;
}

TEST_F(Tray, TheTimerRestsExceptWhileARampRuns) {
  TMainWindow& f = Open();
  EXPECT_TRUE(f.Tray.Timer.Resting());
  f.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
  EXPECT_FALSE(f.Tray.Timer.Resting());
  f.Tray.AdjustIconMouseUp(ui::MouseButton::Left);
  EXPECT_TRUE(f.Tray.Timer.Resting());
  // A ramp that reaches the end rests the timer by itself.
  f.VolumeSlider.SetValue(98);
  Settings.VolumeStep = 5;
  f.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
  Tick();
  EXPECT_EQ(f.VolumeSlider.Value(), 100);
  EXPECT_TRUE(f.Tray.Timer.Resting());
  // A step of 0 is no ramp.
  Settings.VolumeStep = 0;
  f.Tray.AdjustIconMouseDown(ui::MouseButton::Right);
  EXPECT_TRUE(f.Tray.Timer.Resting());
}

TEST(TrayPart, WorksWithoutTheWindowAndWithShortPictureLists) {
  ui::App().Reset();
  std::memset(&Settings, 0, sizeof Settings);
  SetDefaultSettings();
  fakes::TempFolder folder;
  FileSkinFolders folders{folder.Path()};
  fakes::FakeKeys keys;
  fakes::RecordingHost host;
  sim::SimMixerDriver driver;
  driver.Devices = {sim::SimpleDevice("Card")};
  mixer::MixerLines mixer(driver, nullptr);
  TLineModel line(mixer);
  line.Control(NumberedLine(0, 0, -1, "Card", "Master", "Master"));
  fakes::LineRecorder recorder;
  line.Subscribe(recorder);
  ui::Form window("Window");
  ui::ImageList images(window, "Images");
  ui::MainMenu menu(&window, "Menu");
  ui::MenuItem skinMenu(menu, nullptr, "Skins", "Skins");
  TSkinSet skins(folders, images, 0, skinMenu);
  TTrayIcons tray(window, host, line, skins, keys);

  // Lists shorter than a skin leaves them: the missing pictures are empty, never read past.
  skins.Levels = {Marked(0), Marked(1)};
  line.SetVolume(7, LineSource::Panel);  // level 1
  tray.UpdateTrayIcons();
  EXPECT_EQ(PositionOf(tray.OptionsIcon.GetIcon()), 1);
  EXPECT_TRUE(tray.AdjustIcon.GetIcon().Empty());  // no signs at all
  line.SetMute(true, LineSource::Panel);           // level 16: beyond the list
  tray.UpdateTrayIcons();
  EXPECT_TRUE(tray.OptionsIcon.GetIcon().Empty());

  // The ramp moves the line's volume to the edge and stops; the release asks for the sound.
  line.SetVolume(97, LineSource::Panel);
  recorder.told.clear();
  Settings.PlaySound = true;
  tray.AdjustIconMouseDown(MouseButton::Left);
  tray.Timer.Tick();
  EXPECT_EQ(line.Volume(), 100);
  EXPECT_EQ(tray.MouseStep, 0);
  const std::size_t writes = driver.Sets.size();
  tray.Timer.Tick();  // the ramp has ended: nothing more is asked
  EXPECT_EQ(driver.Sets.size(), writes);
  EXPECT_EQ(recorder.told, (std::vector<fakes::Told>{{LineSource::Ramp, 100, 30, true}}));
  tray.AdjustIconMouseUp(MouseButton::Left);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"sound"}));

  // With the adjustment icon alone, Shift and Ctrl clicks are the host's commands.
  Settings.SetIconMode(TrayIconMode::SingleAdjust);
  tray.SetMode(Settings.IconMode());
  EXPECT_FALSE(tray.OptionsIcon.Active());
  EXPECT_TRUE(tray.AdjustIcon.Active());
  keys.Shift = true;
  tray.AdjustIconMouseDown(MouseButton::Left);
  keys.Shift = false;
  keys.Ctrl = true;
  tray.AdjustIconMouseDown(MouseButton::Left);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"sound", "open", "default"}));
  EXPECT_EQ(tray.MouseStep, 0);
  line.Unsubscribe(recorder);
  ui::App().Reset();
}

}  // namespace
