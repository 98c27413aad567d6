// The settings file written and read through the Windows file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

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
  EXPECT_EQ(calls.Replace(folder / "probe.tmp", ini), FileStatus::Held);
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

// What a save can do with the record, probed at start without changing it.
TEST_F(Win32Save, WhetherASaveCouldReplaceOrWriteTheRecord) {
  struct Case {
    const char* what;
    bool readOnly;
    DWORD holderShares;  // 0: no holder
    FileStatus status;
  };
  const Case cases[] = {
      {"plain", false, 0, FileStatus::Done},
      {"read-only", true, 0, FileStatus::Failed},
      {"held, writers let in", false, FILE_SHARE_READ | FILE_SHARE_WRITE, FileStatus::Done},
      {"held, replacing let in", false, FILE_SHARE_READ | FILE_SHARE_DELETE, FileStatus::Done},
      {"held, only readers let in", false, FILE_SHARE_READ, FileStatus::Held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly) {
      ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    if (c.holderShares) Hold(c.holderShares);
    EXPECT_EQ(calls.CanWrite(ini), c.status);
    if (held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    }
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(calls.CanWrite(folder / "missing.ini"), FileStatus::Done);
  EXPECT_EQ(calls.CanWrite(folder), FileStatus::Failed);
  EXPECT_EQ(Files(), std::vector<std::wstring>{L"lorvanquil.ini"});
}

// Held by another program for good while the program runs, the record can be neither replaced
// nor written: the save goes to the user's folder, and the next start reads it there.
TEST_F(Win32Save, ALockedRecordSendsTheSaveToTheUsersFolder) {
  const auto user = folder / "user" / "Lorvanquil";
  ChooseSettingsFolder(user);
  ASSERT_EQ(SettingsPath(), ini);
  Hold(FILE_SHARE_READ);
  EXPECT_TRUE(SaveSettings({10, 20, 0, 0, -1, 66, 30}));
  EXPECT_EQ(VolumeInFile(), 11);  // the program folder's record as it was
  EXPECT_EQ(SettingsPath(), user / "lorvanquil.ini");
  EXPECT_EQ(std::filesystem::file_size(user / "lorvanquil.ini"), 1528u);
  EXPECT_TRUE(std::filesystem::exists(user / "lorvanquil.options")) << "the options went along";
  std::vector<std::wstring> names = Files();
  std::sort(names.begin(), names.end());
  // The options, written first, went beside the program while its folder took them; they name
  // the record they were saved with, so beside the older record they are not taken.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"lorvanquil.ini", L"lorvanquil.options", L"user"}));

  ChooseSettingsFolder(user);  // the next start, the record still held
  EXPECT_EQ(SettingsReadPath(), user / "lorvanquil.ini");
  CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
  EXPECT_EQ(VolumeInFile(), 66);
}

// A read-only record at start: its values are the starting ones, the saves go to the user's
// folder, which the next start reads.
TEST_F(Win32Save, AReadOnlyRecordAtStartIsReadAndTheUsersFolderSaved) {
  const auto user = folder / "user" / "Lorvanquil";
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  ChooseSettingsFolder(user);
  EXPECT_EQ(SettingsReadPath(), ini);
  EXPECT_EQ(VolumeInFile(), 11);
  EXPECT_TRUE(SaveSettings({10, 20, 0, 0, -1, 77, 30}));
  EXPECT_EQ(SettingsPath(), user / "lorvanquil.ini");
  ChooseSettingsFolder(user);
  EXPECT_EQ(SettingsReadPath(), user / "lorvanquil.ini");
  EXPECT_EQ(VolumeInFile(), 77);
  SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  TSettings record{};
  std::ifstream(ini, std::ios::binary).read(reinterpret_cast<char*>(&record), sizeof record);
  EXPECT_EQ(record.Volume, 11);
}

// The real calls, with a scanner that holds a file until the save's first pause: the save waits
// that pause and then replaces the record.
class ScannedSave : public win32::Win32FileCalls {
 public:
  // Opens file as a scanner does, sharing reading only, right after it is written.
  bool WriteNew(const std::filesystem::path& file, std::span<const std::byte> data) override {
    const bool written = win32::Win32FileCalls::WriteNew(file, data);
    if (written && scanNew) Scan(file);
    return written;
  }
  void Scan(const std::filesystem::path& file) {
    scanner = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  void Pause(std::chrono::milliseconds time) override {
    paused.push_back(time);
    if (scanner != INVALID_HANDLE_VALUE) {
      CloseHandle(scanner);
      scanner = INVALID_HANDLE_VALUE;
    }
  }
  ~ScannedSave() override {
    if (scanner != INVALID_HANDLE_VALUE) CloseHandle(scanner);
  }
  bool scanNew = false;
  HANDLE scanner = INVALID_HANDLE_VALUE;
  std::vector<std::chrono::milliseconds> paused;
};

TEST_F(Win32Save, AFileHeldForAMomentIsReplacedAfterAShortPause) {
  for (const bool temporary : {true, false}) {
    SCOPED_TRACE(temporary ? "the new temporary file held" : "the record held");
    ScannedSave scanned;
    UseFileCalls(&scanned);
    scanned.scanNew = temporary;
    if (!temporary) scanned.Scan(ini);
    ASSERT_NE(temporary, scanned.scanner != INVALID_HANDLE_VALUE);
    Settings.Volume = temporary ? 21 : 22;
    EXPECT_TRUE(WriteSettingsFile(Settings));
    UseFileCalls(&calls);
    EXPECT_EQ(scanned.paused, std::vector<std::chrono::milliseconds>{HeldRetryPauses[0]});
    EXPECT_EQ(VolumeInFile(), temporary ? 21 : 22);
    EXPECT_EQ(Files(), std::vector<std::wstring>{L"lorvanquil.ini"});
  }
}

// Temporaries of saves killed half-way are removed at start; other files stay, and one that
// another program holds open is left without harm.
TEST_F(Win32Save, TemporariesLeftBehindAreRemovedAtStart) {
  for (const wchar_t* name : {L"lorvanquil.ini.4242.tmp", L"lorvanquil.line.17.tmp",
                              L"lorvanquil.ini.backup", L"lorvanquil.ini.12 3.tmp"})
    std::ofstream(folder / name) << "x";
  const auto heldTemporary = folder / L"lorvanquil.ini.99.tmp";
  std::ofstream(heldTemporary) << "x";
  HANDLE other = CreateFileW(heldTemporary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  RemoveLeftSaves();
  CloseHandle(other);
  std::vector<std::wstring> names = Files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"lorvanquil.ini", L"lorvanquil.ini.12 3.tmp",
                                              L"lorvanquil.ini.99.tmp", L"lorvanquil.ini.backup"}));
  RemoveLeftSaves();  // let go of, it goes at the next start
  EXPECT_FALSE(std::filesystem::exists(heldTemporary));
}

}  // namespace
