// The Preferences dialog and the About box as real windows: key strokes through the dialog
// manager while the modal loop runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>

#include "about/aboutform.h"
#include "mainwindow/form1.h"
#include "prefs/form2.h"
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
    TForm2& d = Current<TForm2>();
    EXPECT_FALSE(IsWindowEnabled(hwnd));  // the main window waits
    d.PageControl1.SelectPage(1);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(win32::HandleOf(d.Edit1)) != FALSE; }));
    ASSERT_TRUE(Focus(d.Edit1));
    EXPECT_EQ(d.DefaultButton(), nullptr);
    Key(VK_RETURN);
    EXPECT_EQ(d.Edit1.Text(), "Enter");
    EXPECT_EQ(d.ModalResult(), 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(d.Edit1.Text(), "Esc");
    EXPECT_EQ(d.ModalResult(), 0);
    EXPECT_TRUE(d.Button3.Enabled());
    Key(VK_SHIFT);  // a modifier alone is no key
    EXPECT_EQ(d.Edit1.Text(), "Esc");
    Key(VK_TAB);  // moves on, and is not captured
    EXPECT_NE(GetFocus(), win32::HandleOf(d.Edit1));
    EXPECT_EQ(d.Edit1.Text(), "Esc");
    EXPECT_EQ(d.DefaultButton(), &d.Button1);
    Key(VK_ESCAPE);  // outside the field Escape cancels
    EXPECT_EQ(d.ModalResult(), 2);
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  EXPECT_EQ(Settings.HotKey(1).KeyName, "Up");  // nothing applied
}

TEST_F(NativePreferences, EnterElsewherePressesOkWhichSaves) {
  Open(form->mnPreferences, [&] {
    TForm2& d = Current<TForm2>();
    // The user picks "Fastest" in the speed list with the keyboard.
    ASSERT_TRUE(Focus(d.ComboBox2));
    Key(VK_END);
    EXPECT_EQ(d.ComboBox2.ItemIndex(), 4);
    ASSERT_TRUE(Focus(d.CheckBox1));
    Key(VK_RETURN);
    EXPECT_EQ(d.ModalResult(), 1);
  });
  EXPECT_EQ(Settings.VolumeStep, 10);
  EXPECT_TRUE(std::filesystem::exists(folder / "lorvanquil.ini"));
}

TEST_F(NativePreferences, TheSoundFileButtonOpensTheFileDialog) {
  HWND found = nullptr;
  Open(form->mnPreferences, [&] {
    TForm2& d = Current<TForm2>();
    auto* peer = static_cast<win32::FileNameEditPeer*>(d.FileEdit3.GetPeer());
    ASSERT_TRUE(IsWindowVisible(peer->Button()));
    d.FileEdit3.SetText("C:\\keep.wav");
    found = CancelFileDialogOf(peer->Button());
    EXPECT_EQ(d.FileEdit3.Text(), "C:\\keep.wav");  // cancelled: the box keeps its text
    d.Button2.Click();
  });
  EXPECT_TRUE(found != nullptr);
}

TEST_F(NativePreferences, ApplyHandsTheFocusOnAndCtrlTabTurnsPagesFromTheButtons) {
  Open(form->mnPreferences, [&] {
    TForm2& d = Current<TForm2>();
    d.PageControl1.SelectPage(1);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(win32::HandleOf(d.EnabledBox)) != FALSE; }));
    d.EnabledBox.Click();  // an edit: Apply is enabled
    ASSERT_TRUE(Focus(d.Button3));
    Key(VK_SPACE);  // Apply, which disables itself
    EXPECT_FALSE(d.Button3.Enabled());
    EXPECT_TRUE(Settings.HotKey(1).Enabled);
    const HWND focus = GetFocus();
    EXPECT_NE(focus, nullptr);
    EXPECT_NE(focus, win32::HandleOf(d.Button3));
    // From OK, outside the pages, Ctrl+Tab still turns them.
    ASSERT_TRUE(Focus(d.Button1));
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    Key(VK_TAB);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(d.PageControl1.ActivePageIndex(), 2);
    EXPECT_EQ(GetFocus(), win32::HandleOf(d.PageControl1));
    d.Button2.Click();
  });
  form->HotKeys.UnregisterHotKeyEntry(1);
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
