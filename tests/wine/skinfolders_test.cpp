// The Skins folder as Windows lists it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "skins/iconfile.h"
#include "support/tempfolder.h"
#include "win32/system/skinfolders.h"

namespace {

TEST(Win32SkinFolders, HiddenFoldersAreListedSystemFoldersAndFilesAreNot) {
  const fakes::TempFolder temp;
  const auto& program = temp.Path();
  const auto skins = program / "Skins";
  for (const wchar_t* name : {L"Plain", L"Hidden", L"System", L"Lautst\u00e4rke"})
    std::filesystem::create_directories(skins / name);
  SetFileAttributesW((skins / L"Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
  SetFileAttributesW((skins / L"System").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
  std::ofstream(skins / L"notes.txt") << "not a skin";

  win32::Win32SkinFolders folders(program);
  std::vector<std::string> names = folders.List();
  std::sort(names.begin(), names.end());
  // The non-ASCII name arrives in the ANSI code page, as the menus and settings keep it.
  EXPECT_EQ(names, (std::vector<std::string>{"Hidden", "Lautst\xE4rke", "Plain"}));

  // A file of a folder whose name is outside ASCII loads through the same conversion.
  const auto bytes = skins::EncodeIconFile({ui::Picture(16, 16, 0xFF112233)});
  std::ofstream out(skins / L"Lautst\u00e4rke" / L"00.ico", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  EXPECT_NE(folders.LoadSkinIcon("Lautst\xE4rke", "00.ico"), nullptr);
  EXPECT_EQ(folders.LoadSkinIcon("Lautst\xE4rke", "01.ico"), nullptr);
  EXPECT_EQ(folders.LoadSkinIcon("Missing", "00.ico"), nullptr);

  SetFileAttributesW((skins / L"System").c_str(), FILE_ATTRIBUTE_DIRECTORY);
  std::filesystem::remove_all(program);
  EXPECT_TRUE(win32::Win32SkinFolders(program).List().empty());
}

}  // namespace
