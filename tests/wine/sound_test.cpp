// Sounds played through the system, against Wine's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/tempfolder.h"
#include "win32/system/sound.h"
#include "win32/text/text.h"

namespace {

class SystemSound : public testing::Test {
 protected:
  void SetUp() override { std::ofstream(file_) << "not a wave"; }
  static std::string Ansi(const std::filesystem::path& path) { return WideToAnsi(path.wstring()); }

  const fakes::TempFolder temp_;
  const std::filesystem::path& folder_ = temp_.Path();
  const std::filesystem::path file_ = folder_ / "chime.wav";
  win32::SystemSound sound_;
};

TEST_F(SystemSound, IsFileOnlyForAnExistingFile) {
  EXPECT_TRUE(sound_.IsFile(Ansi(file_)));
  EXPECT_FALSE(sound_.IsFile(Ansi(folder_)));
  EXPECT_FALSE(sound_.IsFile(Ansi(folder_ / "missing.wav")));
  EXPECT_FALSE(sound_.IsFile(""));
}

// Nothing is audible to check here; what matters is that these return and do not fail.
TEST_F(SystemSound, PlayingAMissingOrBrokenFileAndBeepingReturn) {
  sound_.PlayAsync(Ansi(folder_ / "missing.wav"));
  sound_.PlayAsync(Ansi(file_));
  sound_.Beep();
  sndPlaySoundW(nullptr, 0);
  EXPECT_TRUE(sound_.IsFile(Ansi(file_)));
}

}  // namespace
