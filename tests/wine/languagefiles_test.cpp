// The Language folder as Windows lists it, and a language file read through it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "support/tempfolder.h"
#include "win32/system/languagefiles.h"

namespace {

TEST(Win32LanguageFiles, HiddenFilesAreListedSystemFilesAndFoldersAreNot) {
  const fakes::TempFolder temp;
  const auto& program = temp.Path();
  const auto folder = program / "Language";
  std::filesystem::create_directories(folder / L"Folder.lng");
  for (const wchar_t* name : {L"Plain.lng", L"Hidden.lng", L"System.lng", L"Fran\u00e7ais.lng",
                              L"Upper.LNG", L"notes.txt"})
    std::ofstream(folder / name, std::ios::binary) << "#002 Lautst\xE4rke\r\n";
  SetFileAttributesW((folder / L"Hidden.lng").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((folder / L"System.lng").c_str(), FILE_ATTRIBUTE_SYSTEM);

  win32::Win32LanguageFiles files(program);
  std::vector<std::string> names = files.List();
  std::sort(names.begin(), names.end());
  // The non-ASCII name arrives in the ANSI code page, as the menu and the settings keep it.
  EXPECT_EQ(names, (std::vector<std::string>{"Fran\xE7"
                                             "ais",
                                             "Hidden", "Plain", "Upper"}));

  SetDefaultStrings();
  LoadLanguageFile(files,
                   "Fran\xE7"
                   "ais");
  EXPECT_EQ(LangStrings[2], "Lautst\xE4rke");
  SetDefaultStrings();
  LoadLanguageFile(files, "Missing");
  LoadLanguageFile(files, "Folder");
  LoadLanguageFile(files, "bad:name?");
  EXPECT_EQ(LangStrings[2], "Volume");
  // A name that is a path reaches no file outside the Language folder, though the file exists.
  std::ofstream(program / "Outside.lng", std::ios::binary) << "#002 Outside\r\n";
  const std::string outside = (program / "Outside").string();
  for (const std::string& name :
       {outside, std::string("..\\Outside"), std::string("../Outside"),
        outside.substr(2),  // rooted without its drive: "\users\...\Outside"
        outside.substr(0, 2) + outside.substr(3)}) {  // "C:users\...": relative to the drive
    SCOPED_TRACE(name);
    SetDefaultStrings();
    LoadLanguageFile(files, name);
    EXPECT_EQ(LangStrings[2], "Volume");
  }

  SetFileAttributesW((folder / L"System.lng").c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(program);
  EXPECT_TRUE(win32::Win32LanguageFiles(program).List().empty());
}

}  // namespace
