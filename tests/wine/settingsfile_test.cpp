// The settings file written and read through the Windows file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>

#include "settings/settings.h"
#include "support/tempfolder.h"
#include "win32/system/files.h"
#include "win32/system/processservices.h"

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

// The Win32 file calls plugged in as the program does, in a program folder of the test's own.
class Win32Save : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFileCalls(&calls);
    SetProgramFolder(folder);
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    Settings.Volume = 11;
    ASSERT_TRUE(WriteSettingsFile(Settings));
    ini = folder / "lorvanquil.ini";
  }
  void TearDown() override {
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    UseFileCalls(nullptr);
  }

  // Another program opens the file, sharing only what share names.
  void Hold(DWORD share) {
    held = CreateFileW(ini.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }

  // The volume in the file, read through the other program's handle when there is one.
  std::int32_t VolumeInFile() {
    TSettings read{};
    DWORD got = 0;
    if (held != INVALID_HANDLE_VALUE) {
      SetFilePointer(held, 0, nullptr, FILE_BEGIN);
      ReadFile(held, &read, sizeof read, &got, nullptr);
    } else {
      TSettingsBuffer buffer{};
      if (LoadSettings(buffer)) std::memcpy(&read, buffer.data(), sizeof read), got = sizeof read;
    }
    return got == sizeof read ? read.Volume : -1;
  }

  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().wstring());
    return names;
  }

  win32::Win32FileCalls calls;
  fakes::TempFolder temp;
  const std::filesystem::path& folder = temp.Path();
  std::filesystem::path ini;
  HANDLE held = INVALID_HANDLE_VALUE;
};

TEST_F(Win32Save, TheTemporaryFileIsNamedAfterTheProcess) {
  EXPECT_EQ(TemporaryPathFor(ini).filename().wstring(),
            L"lorvanquil.ini." + std::to_wstring(GetCurrentProcessId()) + L".tmp");
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"lorvanquil.ini"});
}

TEST_F(Win32Save, AFileHeldOpenByAnotherProgramStillReceivesTheRecord) {
  // An editor or an indexer that lets others read and write but not delete or rename.
  Hold(FILE_SHARE_READ | FILE_SHARE_WRITE);
  // The replacing move itself is refused while the file is held.
  ASSERT_TRUE(calls.WriteNew(folder / "probe.tmp", {}));
  EXPECT_FALSE(calls.Replace(folder / "probe.tmp", ini));
  calls.Remove(folder / "probe.tmp");

  Settings.Volume = 22;
  EXPECT_TRUE(WriteSettingsFile(Settings));
  EXPECT_EQ(VolumeInFile(), 22);
  EXPECT_EQ(std::filesystem::file_size(ini), 1528u);
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"lorvanquil.ini"});
}

TEST_F(Win32Save, AHolderThatRefusesWritersKeepsTheOldFileAndNoTemporary) {
  Hold(FILE_SHARE_READ);
  Settings.Volume = 33;
  EXPECT_FALSE(WriteSettingsFile(Settings));
  EXPECT_EQ(VolumeInFile(), 11);
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"lorvanquil.ini"});
}

TEST_F(Win32Save, AHolderThatAllowsDeletingDoesNotStopTheReplacement) {
  Hold(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  Settings.Volume = 44;
  EXPECT_TRUE(WriteSettingsFile(Settings));
  CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
  EXPECT_EQ(VolumeInFile(), 44);
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"lorvanquil.ini"});
}

TEST_F(Win32Save, WhetherAFolderTakesNewFiles) {
  EXPECT_TRUE(calls.CanCreateFileIn(folder));
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"lorvanquil.ini"});  // the probe is gone
  EXPECT_FALSE(calls.CanCreateFileIn(folder / "missing"));
  EXPECT_FALSE(calls.CanCreateFileIn(ini));  // a file, not a folder
}

TEST_F(Win32Save, TheUsersFolderTakesTheSettingsWhenTheProgramFolderCannot) {
  const std::filesystem::path appData = win32::ModuleLocation().UserDataFolder();
  ASSERT_FALSE(appData.empty());
  EXPECT_TRUE(std::filesystem::is_directory(appData));
  // A program folder that is not there stands for one that cannot be written.
  const auto user = folder / "user" / "Lorvanquil";
  SetProgramFolder(folder / "gone");
  ChooseSettingsFolder(user);
  Settings.Volume = 55;
  ASSERT_TRUE(WriteSettingsFile(Settings));
  EXPECT_EQ(SettingsPath(), user / "lorvanquil.ini");
  EXPECT_EQ(std::filesystem::file_size(user / "lorvanquil.ini"), 1528u);
  SetProgramFolder(folder);
  ChooseSettingsFolder(user);  // a writable program folder keeps its file
  EXPECT_EQ(SettingsPath(), ini);
  EXPECT_EQ(VolumeInFile(), 11);
}

}  // namespace
