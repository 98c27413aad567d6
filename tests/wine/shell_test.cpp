// Starting programs through the shell, against Wine's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <set>

#include "win32/system/shell.h"

namespace {

// The visible top-level windows of this process: a box of the shell's own would be one.
std::set<HWND> OwnWindows() {
  std::set<HWND> windows;
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(window))
          reinterpret_cast<std::set<HWND>*>(found)->insert(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

TEST(ShellOpener, MissingProgramFails) {
  win32::ShellOpener shell;
  EXPECT_LE(shell.Open("sndvol32.exe", ""), 32);
}

TEST(ShellOpener, ControlPanelAppletWithParametersStarts) {
  win32::ShellOpener shell;
  EXPECT_GT(shell.Open("control.exe", "mmsys.cpl"), 32);
}

// Wine has neither the old mixer nor the current one: both are reported as files not found.
TEST(ShellOpener, NoMixerProgramUnderWine) {
  win32::ShellOpener shell;
  EXPECT_EQ(shell.OpenQuietly("sndvol32.exe", ""), SE_ERR_FNF);
  EXPECT_LE(shell.Open("SndVol.exe", ""), 32);
}

TEST(ShellOpener, QuietOpenStartsAndFailsWithoutAWindow) {
  win32::ShellOpener shell;
  const std::set<HWND> before = OwnWindows();
  EXPECT_LE(shell.OpenQuietly("lorvanquil-no-such-program.exe", ""), 32);
  EXPECT_EQ(OwnWindows(), before);
  EXPECT_GT(shell.OpenQuietly("control.exe", "mmsys.cpl"), 32);
}

}  // namespace
