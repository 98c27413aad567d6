// The real main window on the native backend over the winmm driver: how its window is created,
// shown, hidden, moved and closed, what is saved on the way, and its resting timer.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "ui/application.h"
#include "win32/audio/winmmdriver.h"
#include "win32/peers/backend.h"
#include "win32/peers/dpi.h"
#include "win32/peers/timerpeer.h"
#include "win32/system/processservices.h"
#include "wine/messageloop.h"
#include "wine/modalsteps.h"
#include "wine/nativewindow.h"

namespace {

class NativeMainWindowLifetime : public NativeWindowTest<win32::WinmmMixerDriver> {
 protected:
  std::uintmax_t IniSize() const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(folder / "lorvanquil.ini", ec);
    return ec ? 0 : size;
  }
};

TEST_F(NativeMainWindowLifetime, IsCreatedHiddenWhereTheSettingsSay) {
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
  GetWindowTextW(win32::HandleOf(form->HideButton), text, 128);
  EXPECT_STREQ(text, L"Hide");
  GetWindowTextW(win32::HandleOf(form->VolumeLabel), text, 128);
  EXPECT_STREQ(text, L"Volume");
  EXPECT_EQ(GetParent(win32::HandleOf(form->TestSoundButton)), hwnd);
}

// A resting timer runs no window timer, so an idle program is not woken; it ticks again when
// needed. Where its ticks land after a rest (on the grid of its start) is the host tests' table
// of ui::NextTickDue.
TEST_F(NativeMainWindowLifetime, TheTimerRestsUntilARampRunsAndTicksAgainAfter) {
  auto& peer = dynamic_cast<win32::TimerPeer&>(*form->Tray.Timer.GetPeer());
  EXPECT_EQ(form->Tray.Timer.Interval(), 100u);
  EXPECT_TRUE(form->Tray.Timer.Resting());
  EXPECT_FALSE(peer.Running()) << "no ramp: no wake-ups";
  std::size_t ticks = 0;
  form->Tray.Timer.OnTimer = [&] { ++ticks; };

  form->Tray.Timer.SetResting(false);  // hidden or not, it ticks while needed
  EXPECT_TRUE(peer.Running());
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  form->Tray.Timer.SetResting(true);
  EXPECT_FALSE(peer.Running());
  form->Tray.Timer.SetResting(false);
  EXPECT_TRUE(peer.Running());
  const std::size_t rested = ticks;
  ASSERT_TRUE(PumpUntil([&] { return ticks >= rested + 3; }));
  form->Tray.Timer.SetEnabled(false);
  EXPECT_FALSE(peer.Running());
}

TEST_F(NativeMainWindowLifetime, PressingHideHidesAndSaves) {
  form->Show();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  SendMessageW(win32::HandleOf(form->HideButton), BM_CLICK, 0, 0);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(IniSize(), 1528u);
  EXPECT_FALSE(ui::App().Terminated());
}

TEST_F(NativeMainWindowLifetime, EscapeOnAnyControlPressesHide) {
  form->Show();
  HWND testSound = win32::HandleOf(form->TestSoundButton);
  SetFocus(testSound);
  PostMessageW(testSound, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
  EXPECT_EQ(IniSize(), 1528u);
}

TEST_F(NativeMainWindowLifetime, MovingTheWindowIsWhatTheNextSaveStores) {
  form->Show();
  SetWindowPos(hwnd, nullptr, 321, 123, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(form->Left(), 321);
  EXPECT_EQ(form->Top(), 123);
  form->HideButton.Click();
  EXPECT_EQ(Settings.WindowLeft, 321);
  EXPECT_EQ(Settings.WindowTop, 123);
}

// Shown from the tray, the window has a focused control at once: the first in tab order, then
// the one that had the focus when it was last hidden or deactivated.
TEST_F(NativeMainWindowLifetime, ShownTheWindowFocusesTheControlThatHadItLast) {
  HWND tree = win32::HandleOf(form->TreeView);
  HWND volume = win32::HandleOf(form->VolumeSlider);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == tree; })) << GetFocus();
  ASSERT_TRUE(FocusControl(volume));
  form->Hide();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd) && GetActiveWindow() != hwnd; }));
  form->Show();
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == volume; })) << GetFocus();
  // Another window activated and this one activated again.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  SetActiveWindow(other);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == other; }));
  SetForegroundWindow(hwnd);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == volume; })) << GetFocus();
  DestroyWindow(other);
  // The keys work with no click: the arrows move the focused slider, Esc hides.
  form->VolumeSlider.SetValue(50);
  PressKey(VK_DOWN);
  EXPECT_NE(form->VolumeSlider.Value(), 50);
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !form->Visible(); }));
}

// Alt, pressed and let go through the system's input with a control focused, opens the menu
// bar of the window.
TEST_F(NativeMainWindowLifetime, AltOpensTheMenuBarWithAControlFocused) {
  form->Show();
  HWND tree = win32::HandleOf(form->TreeView);
  // The keys of the system's input go to the foreground window's focus.
  ASSERT_TRUE(PumpUntil([&] { return InFront(hwnd) && GetFocus() == tree; }));
  StepsInside menu(
      [] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetCurrentThreadId(), &info);
        return (info.flags & GUI_INMENUMODE) ? info.hwndMenuOwner : nullptr;
      },
      [](HWND) { EndMenu(); });
  INPUT keys[2] = {};
  for (INPUT& key : keys) {
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_MENU;
  }
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
  EXPECT_TRUE(PumpUntil([&] { return menu.Window() != nullptr; }));
  EXPECT_EQ(menu.Window(), hwnd);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == tree; }));
}

// A position saved on a monitor that is gone: shown, the window comes onto the nearest work
// area; one that still touches a monitor stays where the user put it.
TEST_F(NativeMainWindowLifetime, AWindowOffEveryMonitorIsShownOnTheNearestWorkArea) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  struct Case {
    int left, top;
    bool moves;
  };
  for (const Case& c : {Case{-5000, 200, true}, Case{5000, 5000, true}, Case{200, -3000, true},
                        Case{-40, 100, false}, Case{120, 90, false}}) {
    SCOPED_TRACE(testing::Message() << c.left << ',' << c.top);
    form->Hide();
    form->SetPosition(c.left, c.top);
    form->Show();
    RECT rect;
    GetWindowRect(hwnd, &rect);
    if (c.moves) {
      EXPECT_GE(rect.left, work.left);
      EXPECT_GE(rect.top, work.top);
      EXPECT_LE(rect.right, work.right);
      EXPECT_LE(rect.bottom, work.bottom);
    } else {
      EXPECT_EQ(rect.left, c.left);
      EXPECT_EQ(rect.top, c.top);
    }
    // The next save stores where the window is.
    EXPECT_EQ(form->Left(), rect.left);
    EXPECT_EQ(form->Top(), rect.top);
  }
}

// Shown with its caption off the screen (a saved position with only the lower part visible,
// under the bottom edge, off a side), the window moves until the caption can be taken: the
// title bar wholly inside the work area, and enough of it there to drag. The title bar is the
// system's (GetTitleBarInfo), not the program's estimate of it.
TEST_F(NativeMainWindowLifetime, AWindowWhoseCaptionIsOffTheScreenMovesUntilItCanBeTaken) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // Which way the window may move: not at all, only up or down, only sideways.
  enum class Move { None, Vertical, Sideways };
  struct Case {
    const char* what;
    int left, top;
    Move move;
  };
  const Case cases[] = {
      {"only the lower part on the screen", 200, work.top - 150, Move::Vertical},
      {"the caption just above the top", 200, work.top - 10, Move::Vertical},
      {"the caption under the bottom edge", 200, work.bottom - 5, Move::Vertical},
      {"the caption off the left side", work.left - 330, 100, Move::Sideways},
      {"the caption off the right side", work.right - 20, 100, Move::Sideways},
      {"enough of the caption on the right", work.right - 150, 100, Move::None},
      {"inside", 120, 90, Move::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->Hide();
    form->SetPosition(c.left, c.top);
    form->Show();
    RECT rect;
    GetWindowRect(hwnd, &rect);
    TITLEBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetTitleBarInfo(hwnd, &bar));
    const RECT& title = bar.rcTitleBar;
    EXPECT_GE(title.top, work.top);
    EXPECT_LE(title.bottom, work.bottom);
    EXPECT_GE(std::min<LONG>(title.right, work.right) - std::max<LONG>(title.left, work.left), 64);
    // Only the way it takes: the other coordinate stays.
    EXPECT_EQ(rect.left == c.left, c.move != Move::Sideways);
    EXPECT_EQ(rect.top == c.top, c.move != Move::Vertical);
    EXPECT_EQ(form->Left(), rect.left);
    EXPECT_EQ(form->Top(), rect.top);
  }
}

// A title change (the level moved) never moves a minimised window; restored, it is where it
// was.
TEST_F(NativeMainWindowLifetime, ATitleChangeLeavesAMinimisedWindowWhereItIs) {
  form->SetPosition(150, 80);
  form->Show();
  ShowWindow(hwnd, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(hwnd) != FALSE; }));
  RECT minimised;
  GetWindowRect(hwnd, &minimised);
  form->SetCaption("Volume - 12%");
  form->SetCaption("Volume - 13%");
  RECT after;
  GetWindowRect(hwnd, &after);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(EqualRect(&minimised, &after));
  ShowWindow(hwnd, SW_RESTORE);
  ASSERT_TRUE(PumpUntil([&] { return !IsIconic(hwnd); }));
  RECT restored;
  GetWindowRect(hwnd, &restored);
  EXPECT_EQ(restored.left, 150);
  EXPECT_EQ(restored.top, 80);
  EXPECT_EQ(form->Left(), 150);
  wchar_t title[64] = L"";
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Volume - 13%");
}

TEST_F(NativeMainWindowLifetime, CloseMessageSavesAndEndsTheApplication) {
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ui::App().Terminated());
  EXPECT_EQ(IniSize(), 1528u);
  EXPECT_TRUE(IsWindow(hwnd));  // destroyed with the form, after the loop
}

TEST_F(NativeMainWindowLifetime, EndOfSessionSavesOnlyWhenTheSessionReallyEnds) {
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

TEST_F(NativeMainWindowLifetime, DestroyingTheFormRemovesItsWindows) {
  HWND button = win32::HandleOf(form->HideButton);
  form.reset();
  lines.reset();
  EXPECT_FALSE(IsWindow(button));
  EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
