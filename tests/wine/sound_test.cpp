// Sounds played through the system, against Wine's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "win32/system/sound.h"
#include "win32/text/text.h"

namespace {

class SystemSound : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    std::ofstream(file_) << "not a wave";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static std::string Ansi(const std::filesystem::path& path) { return WideToAnsi(path.wstring()); }

  const std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() /
      ("lorvanquil-sound-" + std::to_string(GetCurrentProcessId()));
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
