// The settings file written and read through the Windows file system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "settings/settings.h"

namespace {

TEST(SettingsFileOnWindows, WorksInAFolderOutsideTheAnsiCodePage) {
  const auto folder = std::filesystem::temp_directory_path() /
                      std::filesystem::path(L"Lautst\u00e4rke \u97f3\u91cf");
  std::filesystem::create_directories(folder);
  SetProgramFolder(folder);
  std::memset(&Settings, 0, sizeof Settings);
  SetDefaultSettings();
  Settings.Volume = 42;
  ASSERT_TRUE(WriteSettingsFile(Settings));
  Settings.Volume = 43;
  ASSERT_TRUE(WriteSettingsFile(Settings));  // replaces the existing file
  TSettingsBuffer buffer{};
  ASSERT_TRUE(LoadSettings(buffer));
  TSettings loaded;
  std::memcpy(&loaded, buffer.data(), sizeof loaded);
  EXPECT_EQ(loaded.Volume, 43);
  EXPECT_EQ(std::filesystem::file_size(folder / "lorvanquil.ini"), 1528u);
  std::filesystem::remove_all(folder);
}

}  // namespace
