/*
 * Lists the skin folders through the wide find functions and converts their names between ANSI and
 * wide text. Folders come in the order the file system gives them, unsorted.
 */
#include "win32/system/skinfolders.h"

#include <windows.h>

#include "win32/text/text.h"

namespace win32 {

std::vector<std::string> Win32SkinFolders::List() {
  std::vector<std::string> names;
  const std::wstring pattern = (SkinsFolder() / L"*.*").wstring();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const DWORD attributes = found.dwFileAttributes;
    // The pattern matches files as well, so the directory bit picks out the folders.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_SYSTEM)) continue;
    const std::wstring name = found.cFileName;
    // The search also reports the folder itself and its parent, which are no skins.
    if (name == L"." || name == L"..") continue;
    names.push_back(WideToAnsi(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::filesystem::path Win32SkinFolders::PathOf(const std::string& name) const {
  return std::filesystem::path(AnsiToWide(name));
}

}  // namespace win32
