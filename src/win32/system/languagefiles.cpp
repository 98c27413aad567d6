/*
 * Lists the language files through the wide find functions and converts the names both ways: List
 * hands out ANSI names, PathOf turns such a name back into a wide path.
 */
#include "win32/system/languagefiles.h"

#include <windows.h>

#include "win32/text/text.h"

namespace win32 {

std::vector<std::string> Win32LanguageFiles::List() {
  std::vector<std::string> names;
  const std::wstring pattern = (Folder() / L"*.lng").wstring();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  // A missing folder and a folder without a match both end here, with an empty list.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const DWORD attributes = found.dwFileAttributes;
    // In a do-while, continue still evaluates the condition, so the search moves on to the next
    // entry.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)) continue;
    const std::string file = WideToAnsi(found.cFileName);
    // The name less its last four characters, the ".lng".
    names.push_back(file.size() >= 4 ? file.substr(0, file.size() - 4) : std::string());
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::filesystem::path Win32LanguageFiles::PathOf(const std::string& name) const {
  return std::filesystem::path(AnsiToWide(name));
}

}  // namespace win32
