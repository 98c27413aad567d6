// Starting programs through the shell, against Wine's own.
#include <gtest/gtest.h>

#include "win32/shell.h"

namespace {

TEST(ShellOpener, MissingProgramFails) {
  win32::ShellOpener shell;
  EXPECT_LE(shell.Open("sndvol32.exe", ""), 32);
}

TEST(ShellOpener, ControlPanelAppletWithParametersStarts) {
  win32::ShellOpener shell;
  EXPECT_GT(shell.Open("control.exe", "mmsys.cpl"), 32);
}

}  // namespace
