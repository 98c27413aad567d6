// The real main window on the native backend over the simulated codec: what a user does with
// the mouse and keys reaches the line.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "annotationstandins.h"
#include "mainwindow/mainwindow.h"
#include "mixer/levels.h"
#include "settings/settings.h"
#include "support/simmixer.h"
#include "ui/application.h"
#include "win32/peers/backend.h"
#include "win32/peers/trayiconpeer.h"
#include "win32/system/processservices.h"
#include "wine/messageloop.h"
#include "wine/nativewindow.h"

namespace {

// Presses or lets go mouse buttons as the hardware does: what GetAsyncKeyState reads.
void PhysicalButtons(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

// Whether GetAsyncKeyState has the button (a virtual key) down, as the system has handled input
// so far; injected input reaches it through the server, not at once.
bool AsyncDown(int button) {
  return (GetAsyncKeyState(button) & 0x8000) != 0;
}

class NativeMainWindow : public NativeWindowTest<sim::SimMixerDriver> {
 protected:
  void PrepareDriver() override { driver.Devices = {sim::ClassicCodec()}; }
};

TEST_F(NativeMainWindow, DraggingTheVolumeTrackbarWritesTheLine) {
  HWND trackbar = win32::HandleOf(form->VolumeSlider);
  ASSERT_TRUE(IsWindow(trackbar));
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 75);
  for (const int position : {70, 60}) {
    SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
    SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position),
                 reinterpret_cast<LPARAM>(trackbar));
  }
  SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackbar));
  EXPECT_EQ(form->VolumeSlider.Value(), 60);
  EXPECT_EQ(driver.ValuesOf(0, 1), (std::vector<std::uint32_t>{39321, 39321}));
  driver.Pump();  // the echo moves nothing
  EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 60);
}

TEST_F(NativeMainWindow, DoubleClickAndEnterOnATreeItemChooseTheLine) {
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return InFront(hwnd); }));
  HWND tree = win32::HandleOf(form->TreeView);
  ASSERT_TRUE(IsWindow(tree));
  HTREEITEM wave = FindItem(tree, TreeView_GetRoot(tree), L"Wave");
  ASSERT_NE(wave, nullptr);
  TreeView_EnsureVisible(tree, wave);
  RECT r;
  ASSERT_TRUE(TreeView_GetItemRect(tree, wave, &r, TRUE));
  const LPARAM point = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // The first press selects the item (a real press would also start the control's drag
  // detection, which waits for a button no one holds); the second arrives as a double click.
  TreeView_SelectItem(tree, wave);
  SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  SendMessageW(tree, WM_LBUTTONUP, 0, point);
  EXPECT_TRUE(PumpUntil([&] { return form->Line.CurrentLine().ConnectionName == "Wave"; }));
  EXPECT_EQ(form->Line.CurrentLine().Destination, 0);
  EXPECT_EQ(form->Line.CurrentLine().Connection, 0);
  EXPECT_EQ(form->Line.CurrentLine().ConnectionName, "Wave");

  // Enter on another item: the tree was rebuilt, so look the item up again.
  HTREEITEM mic = FindItem(tree, TreeView_GetRoot(tree), L"Stereo Mix");
  ASSERT_NE(mic, nullptr);
  TreeView_SelectItem(tree, mic);
  ASSERT_TRUE(FocusControl(tree));
  PostMessageW(tree, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(tree, WM_KEYUP, VK_RETURN, 0xC0000001);
  EXPECT_TRUE(PumpUntil([&] { return form->Line.CurrentLine().ConnectionName == "Stereo Mix"; }));
  EXPECT_EQ(form->Line.CurrentLine().Destination, 1);
  wchar_t caption[64] = L"";
  GetWindowTextW(win32::HandleOf(form->MuteBox), caption, 64);
  EXPECT_STREQ(caption, L"Select");
}

TEST_F(NativeMainWindow, EnterOnATreeLineHidesTheWindowAndChoosesTheLine) {
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return InFront(hwnd); }));
  HWND tree = win32::HandleOf(form->TreeView);
  HTREEITEM wave = FindItem(tree, TreeView_GetRoot(tree), L"Wave");
  ASSERT_NE(wave, nullptr);
  TreeView_SelectItem(tree, wave);
  ASSERT_TRUE(FocusControl(tree));
  // Only the press: the default button hides the window, so the release goes elsewhere.
  PostMessageW(tree, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_TRUE(PumpUntil([&] { return form->Line.CurrentLine().ConnectionName == "Wave"; }));
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(std::filesystem::exists(folder / "lorvanquil.ini"));
}

TEST_F(NativeMainWindow, EscapeHidesAndSaves) {
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return InFront(hwnd); }));
  ASSERT_TRUE(FocusControl(win32::HandleOf(form->TreeView)));
  PostMessageW(win32::HandleOf(form->TreeView), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(std::filesystem::exists(folder / "lorvanquil.ini"));
}

TEST_F(NativeMainWindow, CheckBoxClickMutesTheLine) {
  SendMessageW(win32::HandleOf(form->MuteBox), BM_CLICK, 0, 0);
  EXPECT_TRUE(form->MuteBox.Checked());
  EXPECT_EQ(driver.ValuesOf(0, 2), std::vector<std::uint32_t>{1});
  EXPECT_EQ(SendMessageW(win32::HandleOf(form->MuteBox), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(NativeMainWindow, HoldingTheLeftButtonOnTheAdjustmentIconRampsOnTheRealTimer) {
  HWND tray = win32::HandleOf(form->Tray.AdjustIcon);
  ASSERT_TRUE(IsWindow(tray));
  form->VolumeSlider.SetValue(50);
  // Held before the shell tells of the press: each tick of the ramp asks the system.
  PhysicalButtons(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([] { return AsyncDown(VK_LBUTTON); }));
  SendMessageW(tray, win32::TrayIconPeer::CallbackMessage, 0, WM_LBUTTONDOWN);
  EXPECT_TRUE(PumpUntil([&] { return form->VolumeSlider.Value() >= 60; }));
  SendMessageW(tray, win32::TrayIconPeer::CallbackMessage, 0, WM_LBUTTONUP);
  PhysicalButtons(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PumpUntil([&] { return form->Tray.MouseStep == 0 && !AsyncDown(VK_LBUTTON); }));
  const int stopped = form->VolumeSlider.Value();
  Pump(300);
  EXPECT_EQ(form->VolumeSlider.Value(), stopped);
  EXPECT_EQ(driver.ValuesOf(0, 1)[0],
            static_cast<std::uint32_t>(PositionsToLevels(stopped, 30).Left));
}

// The shell never sends the release (the button let go off the icon): the next tick finds the
// button up and ends the ramp.
TEST_F(NativeMainWindow, AButtonLetGoWithoutAReleaseMessageEndsTheRamp) {
  HWND tray = win32::HandleOf(form->Tray.AdjustIcon);
  form->VolumeSlider.SetValue(20);
  PhysicalButtons(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([] { return AsyncDown(VK_LBUTTON) && AsyncDown(VK_RBUTTON); }));
  SendMessageW(tray, win32::TrayIconPeer::CallbackMessage, 0, WM_LBUTTONDOWN);
  ASSERT_TRUE(PumpUntil([&] { return form->VolumeSlider.Value() >= 30; }));
  PhysicalButtons(MOUSEEVENTF_RIGHTUP);  // another button: the ramp goes on
  ASSERT_TRUE(PumpUntil([] { return !AsyncDown(VK_RBUTTON); }));
  EXPECT_TRUE(PumpUntil([&] { return form->VolumeSlider.Value() >= 40; }));
  PhysicalButtons(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PumpUntil([&] { return form->Tray.MouseStep == 0; }));
  const int stopped = form->VolumeSlider.Value();
  EXPECT_LT(stopped, 100);
  Pump(300);
  EXPECT_EQ(form->VolumeSlider.Value(), stopped);
  EXPECT_TRUE(form->Tray.Timer.Resting());
}

// The keyboard on the real tray icons, in the shell's version-4 messages: Enter on the adjustment
// icon is a short left click (one step up, shown by the level display), its context-menu key a
// short right click (one step down).
TEST_F(NativeMainWindow, TheKeyboardOnTheAdjustmentIconStepsAsAShortClick) {
  HWND tray = win32::HandleOf(form->Tray.AdjustIcon);
  ASSERT_TRUE(IsWindow(tray));
  form->VolumeSlider.SetValue(50);
  const LPARAM id = static_cast<LPARAM>(
      dynamic_cast<win32::TrayIconPeer&>(*form->Tray.AdjustIcon.GetPeer()).Id());
  SendMessageW(tray, win32::TrayIconPeer::CallbackMessage, MAKEWPARAM(900, 700),
               MAKELPARAM(NIN_KEYSELECT, id));
  EXPECT_EQ(form->VolumeSlider.Value(), 50 + Settings.VolumeStep);
  EXPECT_TRUE(PumpUntil([&] {
    const HWND display = win32::HandleOf(form->Display.Window);
    return display && IsWindowVisible(display);
  }));
  SendMessageW(tray, win32::TrayIconPeer::CallbackMessage, MAKEWPARAM(900, 700),
               MAKELPARAM(WM_CONTEXTMENU, id));
  EXPECT_EQ(form->VolumeSlider.Value(), 50);
  EXPECT_EQ(form->Tray.MouseStep, 0);
}

// The sliders are named for a screen reader, as the accessible object reads them.
TEST_F(NativeMainWindow, TheSlidersAreNamed) {
  EXPECT_EQ(AccessibleName(win32::HandleOf(form->VolumeSlider)), L"Volume");
  EXPECT_EQ(AccessibleName(win32::HandleOf(form->BalanceSlider)), L"Balance");
}

// GetAsyncKeyState reads the physical buttons; the ramp asks for the button that mouse messages
// named, which the user's swap maps to the other physical one.
TEST(AsyncKeyState, ButtonsAreNamedAfterTheUsersSwap) {
  win32::AsyncKeyState keys;
  const BOOL wasSwapped = SwapMouseButton(FALSE);
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "not swapped");
    SwapMouseButton(swapped);
    ASSERT_EQ(GetSystemMetrics(SM_SWAPBUTTON) != 0, swapped);
    EXPECT_FALSE(keys.ButtonDown(platform::MouseButton::Left));
    PhysicalButtons(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(PumpUntil([] { return AsyncDown(VK_LBUTTON); }));
    EXPECT_EQ(keys.ButtonDown(platform::MouseButton::Left), !swapped);
    EXPECT_EQ(keys.ButtonDown(platform::MouseButton::Right), swapped);
    EXPECT_FALSE(keys.ButtonDown(platform::MouseButton::Middle));
    PhysicalButtons(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(PumpUntil([] { return !AsyncDown(VK_LBUTTON); }));
    EXPECT_FALSE(keys.ButtonDown(platform::MouseButton::Left));
    EXPECT_FALSE(keys.ButtonDown(platform::MouseButton::Right));
  }
  SwapMouseButton(wasSwapped);
}

}  // namespace
