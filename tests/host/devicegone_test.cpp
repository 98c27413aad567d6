// A sound device unplugged while its line is the one under control, and plugged in again.
#include <gtest/gtest.h>

#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "support/windowfixture.h"

namespace {

class DeviceGone : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    // A USB headset first, the codec second; the codec's master line is under control.
    driver.Devices = {sim::SimpleDevice("USB Headset", 16384), sim::ClassicCodec()};
    Settings.LineMixer = 1;
    Settings.LineDestination = 0;
    Settings.LineConnection = -1;
  }
  int DeviceNodes() { return static_cast<int>(form->TreeView.Items().front()->Children().size()); }
};

TEST_F(DeviceGone, ReadsAndWritesFailQuietlyAndTheLineComesBackOnRefresh) {
  TMainWindow& f = Open();
  ASSERT_EQ(f.Line.CurrentLine().Mixer, 1);
  ASSERT_TRUE(f.VolumeSlider.Enabled());
  EXPECT_EQ(f.VolumeSlider.Value(), 75);

  driver.RemoveDevice(1);
  const auto writes = driver.Sets.size();
  f.VolumeSlider.SetValue(40);  // the user moves on: nothing to write to, nothing reported
  f.MuteBox.Click();
  f.HotKey(1);
  f.Tray.AdjustIconMouseDown(ui::MouseButton::Left);
  f.Tray.Timer.Tick();
  f.Tray.AdjustIconMouseUp(ui::MouseButton::Left);
  EXPECT_EQ(driver.Sets.size(), writes);
  // The next read of the line (a notification, a language switch, a choice) finds nothing.
  f.Line.Read(LineSource::Report);
  EXPECT_FALSE(f.VolumeSlider.Enabled());
  EXPECT_FALSE(f.BalanceSlider.Enabled());
  EXPECT_FALSE(f.MuteBox.Enabled());
  EXPECT_TRUE(backend.errors.empty());

  // Refresh: the devices counted at start stay in the tree; the one gone shows no lines.
  f.RefreshLines();
  ASSERT_EQ(DeviceNodes(), 2);
  EXPECT_TRUE(Node({1}).Children().empty());
  EXPECT_EQ(MarkedNodes(), 0);
  f.Line.Read(LineSource::Report);
  EXPECT_FALSE(f.VolumeSlider.Enabled());
  f.HideWindow();  // a save in this state keeps the line chosen
  EXPECT_EQ(Settings.LineMixer, 1);
  EXPECT_TRUE(backend.errors.empty());

  // Plugged in again: a refresh shows its lines with the controlled one marked, and choosing it
  // reads it and writes to it again.
  driver.InsertDevice(1, sim::ClassicCodec());
  f.RefreshLines();
  EXPECT_EQ(MarkedNodes(), 1);
  EXPECT_EQ(Node({1}).Children().size(), 3u);
  f.ChooseSelectedLine();
  EXPECT_TRUE(f.VolumeSlider.Enabled());
  EXPECT_EQ(f.VolumeSlider.Value(), 75);
  f.VolumeSlider.SetValue(50);
  EXPECT_GT(driver.Sets.size(), writes);
  EXPECT_EQ(driver.ValuesOf(1, 1), (std::vector<std::uint32_t>{32768, 32768}));
}

TEST_F(DeviceGone, TheOnlyDevice) {
  driver.Devices = {sim::ClassicCodec()};
  Settings.LineMixer = 0;
  TMainWindow& f = Open();
  driver.RemoveDevice(0);
  f.RefreshLines();
  EXPECT_TRUE(Node({0}).Children().empty());
  f.Line.Read(LineSource::Report);
  EXPECT_FALSE(f.VolumeSlider.Enabled());
  f.ChooseSelectedLine();  // the device node is no line to choose
  f.VolumeSlider.SetValue(10);
  f.TestSound();
  EXPECT_TRUE(backend.errors.empty());
  driver.InsertDevice(0, sim::ClassicCodec());
  f.RefreshLines();
  f.ChooseSelectedLine();
  EXPECT_TRUE(f.VolumeSlider.Enabled());
  EXPECT_EQ(f.VolumeSlider.Value(), 75);
}

}  // namespace
