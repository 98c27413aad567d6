// Autostart through the real registry layer as a standard user meets it: the machine-wide Run
// key readable but not writable, the user's own key writable; and Windows' own switch of a Run
// value (Task Manager, Settings) in the StartupApproved keys beside them.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "support/simmixer.h"
#include "wine/modalsteps.h"
#include "wine/nativewindow.h"
#include "wine/standinrunkeys.h"

namespace {

// The program over Run keys of the test's own, made before the window starts so that the start-up
// meets them too.
class AutostartOverStandInKeys : public NativeWindowTest<sim::SimMixerDriver> {
 protected:
  void PrepareDriver() override { driver.Devices = {sim::ClassicCodec()}; }
  void TearDown() override {
    NativeWindowTest::TearDown();
    keys.reset();
  }

  std::wstring Quoted() { return L'"' + location.ExecutablePath().wstring() + L'"'; }

  // Chooses Launch at Startup and answers the message box, if one comes; its text, or nothing.
  std::wstring ChooseLaunchAtStartup() {
    std::wstring text;
    StepsInside answer(SystemDialog(), [&text](HWND box) {
      text = BoxText(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    form->mnLaunch.Click();
    return text;
  }

  std::unique_ptr<StandInRunKeys> keys;
};

class StandardUserAutostart : public AutostartOverStandInKeys {
 protected:
  void PrepareSettings() override {
    keys = std::make_unique<StandInRunKeys>(StartingMachineValue(), StartingUserValue(), true);
    ASSERT_TRUE(keys->Ready());
  }
  virtual std::optional<std::wstring> StartingMachineValue() = 0;
  virtual std::optional<std::wstring> StartingUserValue() = 0;
};

// Written by an elevated run: it cannot be removed, so it keeps the program starting.
class MachineWideValueStays : public StandardUserAutostart {
 protected:
  std::optional<std::wstring> StartingMachineValue() override { return Quoted(); }
  std::optional<std::wstring> StartingUserValue() override { return Quoted(); }
};

TEST_F(MachineWideValueStays, TheCheckMarkStaysAndSwitchingOffSaysWhy) {
  // At start, switched off in the settings: the user's value goes, the machine-wide one shows.
  EXPECT_TRUE(form->mnLaunch.Checked());
  EXPECT_TRUE(Settings.LaunchAtStartup);
  EXPECT_EQ(keys->UserValue(), std::nullopt);
  EXPECT_EQ(keys->MachineValue(), Quoted());

  EXPECT_EQ(ChooseLaunchAtStartup(), L"Lorvanquil - Can not write registry entry!");
  EXPECT_TRUE(form->mnLaunch.Checked());
  EXPECT_TRUE(Settings.LaunchAtStartup);
  EXPECT_EQ(keys->MachineValue(), Quoted());
  EXPECT_EQ(keys->UserValue(), std::nullopt);
}

class NothingMachineWide : public StandardUserAutostart {
 protected:
  std::optional<std::wstring> StartingMachineValue() override { return std::nullopt; }
  std::optional<std::wstring> StartingUserValue() override { return std::nullopt; }
};

TEST_F(NothingMachineWide, TheUsersKeyHoldsTheOneQuotedValue) {
  EXPECT_FALSE(form->mnLaunch.Checked());
  EXPECT_EQ(ChooseLaunchAtStartup(), L"");
  EXPECT_TRUE(form->mnLaunch.Checked());
  EXPECT_EQ(keys->UserValue(), Quoted());
  EXPECT_EQ(keys->MachineValue(), std::nullopt);

  EXPECT_EQ(ChooseLaunchAtStartup(), L"");
  EXPECT_FALSE(form->mnLaunch.Checked());
  EXPECT_EQ(keys->UserValue(), std::nullopt);
}

const StandInRunKeys::Bytes SwitchedOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const StandInRunKeys::Bytes SwitchedOff = {3,    0,    0,    0,    0xd4, 0x0d,
                                           0x43, 0x8d, 0xc8, 0x3b, 0xd9, 0x01};

// The value switched off in Windows for the machine (Task Manager run as an administrator), and
// the program started with Launch at Startup on in its settings.
class SwitchedOffInWindows : public AutostartOverStandInKeys {
 protected:
  void PrepareSettings() override {
    Settings.LaunchAtStartup = true;
    keys = std::make_unique<StandInRunKeys>(Quoted(), std::nullopt, StandardUser(), SwitchedOff);
    ASSERT_TRUE(keys->Ready());
  }
  virtual bool StandardUser() const { return false; }
};

TEST_F(SwitchedOffInWindows, TheMenuSaysOffAndChoosingItSwitchesItOnInWindows) {
  // At start: the Run value is there, but Windows will not start it; its switch is left alone.
  EXPECT_FALSE(form->mnLaunch.Checked());
  EXPECT_TRUE(Settings.LaunchAtStartup);
  EXPECT_EQ(keys->MachineValue(), Quoted());
  EXPECT_EQ(keys->MachineApproval(), SwitchedOff);

  EXPECT_EQ(ChooseLaunchAtStartup(), L"");
  EXPECT_TRUE(form->mnLaunch.Checked());
  EXPECT_EQ(keys->MachineApproval(), SwitchedOn);
  EXPECT_EQ(keys->MachineValue(), Quoted());

  // Off again as before: the value goes, Windows' record stays for a later switch.
  EXPECT_EQ(ChooseLaunchAtStartup(), L"");
  EXPECT_FALSE(form->mnLaunch.Checked());
  EXPECT_EQ(keys->MachineValue(), std::nullopt);
  EXPECT_EQ(keys->MachineApproval(), SwitchedOn);
}

// A standard user may not switch the machine-wide value on: the user's own key starts the
// program instead, and off leaves the machine-wide value that Windows holds off.
class StandardUserSwitchedOffMachineWide : public SwitchedOffInWindows {
 protected:
  bool StandardUser() const override { return true; }
};

TEST_F(StandardUserSwitchedOffMachineWide, TheUsersKeyStartsItAndOffNeedsNoRights) {
  EXPECT_FALSE(form->mnLaunch.Checked());
  EXPECT_EQ(keys->UserValue(), std::nullopt);

  EXPECT_EQ(ChooseLaunchAtStartup(), L"");
  EXPECT_TRUE(form->mnLaunch.Checked());
  EXPECT_EQ(keys->UserValue(), Quoted());
  EXPECT_EQ(keys->MachineApproval(), SwitchedOff);

  EXPECT_EQ(ChooseLaunchAtStartup(), L"");
  EXPECT_FALSE(form->mnLaunch.Checked());
  EXPECT_FALSE(Settings.LaunchAtStartup);
  EXPECT_EQ(keys->UserValue(), std::nullopt);
  EXPECT_EQ(keys->MachineValue(), Quoted());
}

}  // namespace
