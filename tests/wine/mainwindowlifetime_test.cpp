// The real main window on the native backend over the winmm driver: how its window is created,
// shown, hidden, moved and closed, what is saved on the way, and its resting timer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "mainwindow/form1.h"
#include "settings/settings.h"
#include "ui/application.h"
#include "win32/backend.h"
#include "win32/dpi.h"
#include "win32/services.h"
#include "win32/winmmdriver.h"
#include "wine/messageloop.h"
#include "wine/nativewindow.h"

namespace {

class NativeForm1 : public NativeWindowTest<win32::WinmmMixerDriver> {
 protected:
  std::uintmax_t IniSize() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(folder / "lorvanquil.ini", ec);
    return ec ? 0 : size;
  }
};

TEST_F(NativeForm1, IsCreatedHiddenWhereTheSettingsSay) {
  ASSERT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  RECT window;
  GetWindowRect(hwnd, &window);
  EXPECT_EQ(window.left, 100);
  EXPECT_EQ(window.top, 70);
  RECT client;
  GetClientRect(hwnd, &client);
  const UINT dpi = win32::dpi::ForWindow(hwnd);
  EXPECT_EQ(client.right, win32::dpi::Scale(339, dpi));
  EXPECT_EQ(client.bottom, win32::dpi::Scale(327, dpi));
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);

  wchar_t text[128];
  GetWindowTextW(win32::HandleOf(form->Button2), text, 128);
  EXPECT_STREQ(text, L"Hide");
  GetWindowTextW(win32::HandleOf(form->Label2), text, 128);
  EXPECT_STREQ(text, L"Volume");
  EXPECT_EQ(GetParent(win32::HandleOf(form->Button1)), hwnd);
}

TEST_F(NativeForm1, TheTimerRestsUntilARampRunsAndKeepsItsGrid) {
  EXPECT_EQ(form->Tray.Timer.Interval(), 100u);
  EXPECT_TRUE(form->Tray.Timer.Resting());
  std::vector<ULONGLONG> ticks;
  form->Tray.Timer.OnTimer = [&] { ticks.push_back(GetTickCount64()); };
  Pump(350);
  EXPECT_TRUE(ticks.empty());  // no ramp: no wake-ups

  form->Tray.Timer.SetResting(false);  // hidden or not, it ticks while needed
  ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 3; }));
  form->Tray.Timer.SetResting(true);
  const ULONGLONG grid = ticks.front();
  Pump(250);
  const std::size_t rested = ticks.size();
  EXPECT_LE(rested, 4u);  // at most one tick already queued when it went to rest
  form->Tray.Timer.SetResting(false);
  ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= rested + 3; }));
  // Each tick after the rest is still on the 100 ms grid of the first ones, give or take the
  // timer's resolution.
  for (std::size_t i = rested; i < ticks.size(); ++i) {
    const ULONGLONG offset = (ticks[i] - grid) % 100;
    EXPECT_TRUE(offset <= 40 || offset >= 60) << "tick " << i << " is " << offset << " ms off";
  }
  form->Tray.Timer.SetEnabled(false);
  const std::size_t stopped = ticks.size();
  Pump(350);
  EXPECT_EQ(ticks.size(), stopped);
}

TEST_F(NativeForm1, PressingHideHidesAndSaves) {
  form->Show();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  SendMessageW(win32::HandleOf(form->Button2), BM_CLICK, 0, 0);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(IniSize(), 1528u);
  EXPECT_FALSE(ui::App().Terminated());
}

TEST_F(NativeForm1, EscapeOnAnyControlPressesHide) {
  form->Show();
  HWND testSound = win32::HandleOf(form->Button1);
  SetFocus(testSound);
  PostMessageW(testSound, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
  EXPECT_EQ(IniSize(), 1528u);
}

TEST_F(NativeForm1, MovingTheWindowIsWhatTheNextSaveStores) {
  form->Show();
  SetWindowPos(hwnd, nullptr, 321, 123, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(form->Left(), 321);
  EXPECT_EQ(form->Top(), 123);
  form->Button2.Click();
  EXPECT_EQ(Settings.WindowLeft, 321);
  EXPECT_EQ(Settings.WindowTop, 123);
}

TEST_F(NativeForm1, CloseMessageSavesAndEndsTheApplication) {
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ui::App().Terminated());
  EXPECT_EQ(IniSize(), 1528u);
  EXPECT_TRUE(IsWindow(hwnd));  // destroyed with the form, after the loop
}

TEST_F(NativeForm1, EndOfSessionSavesOnlyWhenTheSessionReallyEnds) {
  int saves = 0;
  ui::App().OnEndSession = [&] {
    ++saves;
    form->SaveSettings();
  };
  EXPECT_TRUE(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0));
  SendMessageW(hwnd, WM_ENDSESSION, FALSE, 0);  // someone cancelled the log-off
  EXPECT_EQ(saves, 0);
  SendMessageW(hwnd, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(IniSize(), 1528u);
  EXPECT_FALSE(ui::App().Terminated());
}

TEST_F(NativeForm1, DestroyingTheFormRemovesItsWindows) {
  HWND button = win32::HandleOf(form->Button2);
  form.reset();
  EXPECT_FALSE(IsWindow(button));
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
