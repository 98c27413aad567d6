// The Preferences dialog and the About box as real windows: key strokes through the dialog
// manager while the modal loop runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <functional>

#include "about/aboutform.h"
#include "mainwindow/mainwindow.h"
#include "prefs/preferencesdialog.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "support/simmixer.h"
#include "tray/hotkeys.h"
#include "ui/application.h"
#include "win32/peers/backend.h"
#include "win32/peers/filenameeditpeer.h"
#include "wine/messageloop.h"
#include "wine/modalsteps.h"
#include "wine/nativewindow.h"

namespace {

class NativePreferences : public NativeWindowTest<sim::SimMixerDriver> {
 protected:
  void PrepareDriver() override { driver.Devices = {sim::ClassicCodec()}; }

  // Opens a dialog with item and runs steps inside it.
  void Open(ui::MenuItem& item, const std::function<void()>& steps) {
    RunModal([&item] { item.Click(); }, steps);
  }
  template <class Dialog>
  Dialog& Current() {
    return dynamic_cast<Dialog&>(*ui::App().ModalForm());
  }
  void Key(WORD key) { PressKey(key); }
  bool Focus(const ui::Component& c) { return FocusControl(win32::HandleOf(c)); }
};

TEST_F(NativePreferences, TheKeyFieldCapturesEnterAndEscapeAndTabMovesOn) {
  form->Show();
  bool ran = false;
  Open(form->mnPreferences, [&] {
    ran = true;
    TPreferencesDialog& d = Current<TPreferencesDialog>();
    EXPECT_FALSE(IsWindowEnabled(hwnd));  // the main window waits
    d.Pages.SelectPage(1);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(win32::HandleOf(d.KeyEdit)) != FALSE; }));
    ASSERT_TRUE(Focus(d.KeyEdit));
    EXPECT_EQ(d.DefaultButton(), nullptr);
    Key(VK_RETURN);
    EXPECT_EQ(d.KeyEdit.Text(), "Enter");
    EXPECT_EQ(d.ModalResult(), 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(d.KeyEdit.Text(), "Esc");
    EXPECT_EQ(d.ModalResult(), 0);
    EXPECT_TRUE(d.ApplyButton.Enabled());
    Key(VK_SHIFT);  // a modifier alone is no key
    EXPECT_EQ(d.KeyEdit.Text(), "Esc");
    Key(VK_TAB);  // moves on, and is not captured
    EXPECT_NE(GetFocus(), win32::HandleOf(d.KeyEdit));
    EXPECT_EQ(d.KeyEdit.Text(), "Esc");
    EXPECT_EQ(d.DefaultButton(), &d.OkButton);
    Key(VK_ESCAPE);  // outside the field Escape cancels
    EXPECT_EQ(d.ModalResult(), 2);
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_EQ(Settings.HotKey(1).KeyName, "Up");  // nothing applied
}

TEST_F(NativePreferences, EnterElsewherePressesOkWhichSaves) {
  Open(form->mnPreferences, [&] {
    TPreferencesDialog& d = Current<TPreferencesDialog>();
    // The user picks "Fastest" in the speed list with the keyboard.
    ASSERT_TRUE(Focus(d.SpeedBox));
    Key(VK_END);
    EXPECT_EQ(d.SpeedBox.ItemIndex(), 4);
    ASSERT_TRUE(Focus(d.SwapButtonsBox));
    Key(VK_RETURN);
    EXPECT_EQ(d.ModalResult(), 1);
  });
  EXPECT_EQ(Settings.VolumeStep, 10);
  EXPECT_TRUE(std::filesystem::exists(folder / "lorvanquil.ini"));
}

TEST_F(NativePreferences, TheSoundFileButtonOpensTheFileDialog) {
  HWND found = nullptr;
  Open(form->mnPreferences, [&] {
    TPreferencesDialog& d = Current<TPreferencesDialog>();
    auto* peer = static_cast<win32::FileNameEditPeer*>(d.SoundFileEdit.GetPeer());
    ASSERT_TRUE(IsWindowVisible(peer->Button()));
    d.SoundFileEdit.SetText("C:\\keep.wav");
    found = CancelFileDialogOf(peer->Button());
    EXPECT_EQ(d.SoundFileEdit.Text(), "C:\\keep.wav");  // cancelled: the box keeps its text
    d.DismissButton.Click();
  });
  EXPECT_TRUE(found != nullptr);
}

TEST_F(NativePreferences, ApplyHandsTheFocusOnAndCtrlTabTurnsPagesFromTheButtons) {
  Open(form->mnPreferences, [&] {
    TPreferencesDialog& d = Current<TPreferencesDialog>();
    d.Pages.SelectPage(1);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(win32::HandleOf(d.EnabledBox)) != FALSE; }));
    d.EnabledBox.Click();  // an edit: Apply is enabled
    ASSERT_TRUE(Focus(d.ApplyButton));
    Key(VK_SPACE);  // Apply, which disables itself
    EXPECT_FALSE(d.ApplyButton.Enabled());
    EXPECT_TRUE(Settings.HotKey(1).Enabled);
    const HWND focus = GetFocus();
    EXPECT_NE(focus, nullptr);
    EXPECT_NE(focus, win32::HandleOf(d.ApplyButton));
    // From OK, outside the pages, Ctrl+Tab still turns them.
    ASSERT_TRUE(Focus(d.OkButton));
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    Key(VK_TAB);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(d.Pages.ActivePageIndex(), 2);
    EXPECT_EQ(GetFocus(), win32::HandleOf(d.Pages));
    d.DismissButton.Click();
  });
  form->HotKeys.UnregisterHotKeyEntry(1);
}

// The Devices page's cap: checked, stepped down from what it offers with the Down key in its
// box, and applied with its own button, which the dialog's Cancel then leaves applied.
TEST_F(NativePreferences, TheDevicesPageStepsACapWithTheKeyboardAndAppliesIt) {
  Options.DeviceRules.clear();
  Open(form->mnPreferences, [&] {
    TPreferencesDialog& d = Current<TPreferencesDialog>();
    d.Pages.SelectPage(5);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(win32::HandleOf(d.CapBox)) != FALSE; }));
    EXPECT_EQ(ListView_GetItemCount(win32::HandleOf(d.DeviceList)), 1);
    EXPECT_FALSE(IsWindowEnabled(win32::HandleOf(d.CapEdit)));
    d.CapBox.Click();
    ASSERT_TRUE(IsWindowEnabled(win32::HandleOf(d.CapEdit)));
    ASSERT_TRUE(Focus(d.CapEdit));
    Key(VK_DOWN);
    EXPECT_EQ(d.CapEdit.Value(), 79);
    ASSERT_TRUE(Focus(d.DevicesApplyButton));
    Key(VK_SPACE);
    EXPECT_FALSE(d.DevicesApplyButton.Enabled());
    d.DismissButton.Click();
  });
  ASSERT_EQ(Options.DeviceRules.size(), 1u);
  EXPECT_EQ(Options.DeviceRules[0].Device, "winmm:0");
  EXPECT_EQ(Options.DeviceRules[0].Cap, 79);
  Options.DeviceRules.clear();
}

TEST_F(NativePreferences, TheAboutBoxClosesWithEnterAndWithEscape) {
  for (WORD key : {VK_RETURN, VK_ESCAPE}) {
    Open(form->mnAbout, [&] {
      TAboutForm& d = Current<TAboutForm>();
      EXPECT_TRUE(IsWindowVisible(win32::HandleOf(d)));
      ASSERT_TRUE(Focus(d.Button1));
      Key(key);
      EXPECT_EQ(d.ModalResult(), 1);
    });
  }
  EXPECT_TRUE(IsWindowEnabled(hwnd));
}

}  // namespace
