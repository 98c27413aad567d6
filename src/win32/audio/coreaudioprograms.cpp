#include "win32/audio/coreaudioprograms.h"

#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "win32/audio/coreaudiotext.h"

namespace win32 {

namespace {

// The longest path Windows gives for an executable.
constexpr DWORD MaxPathLength = 32768;
// An indirect string ("@file,-id") longer than this names no resource of the system's.
constexpr std::size_t MaxIndirectLength = 1024;

// A session's display name in the ANSI code page; its length is left to the caller, the scan is
// bounded.
std::string SessionText(const wchar_t* text) {
  std::size_t length = wcsnlen(text, MaxNameScan);
  // A pair cut in two would convert to a replacement character.
  if (length == MaxNameScan && IsHighSurrogate(text[length - 1])) --length;
  return Convert(text, length);
}

}  // namespace

std::string DisplayName(IAudioSessionControl2& session) {
  LPWSTR name = nullptr;
  if (FAILED(session.GetDisplayName(&name)) || !name) return {};
  std::string result;
  const std::size_t length = wcsnlen(name, MaxIndirectLength + 1);
  if (length > 0 && name[0] == L'@') {
    if (length <= MaxIndirectLength) {
      const std::wstring source(name, length);
      wchar_t resolved[MaxNameScan + 1] = {};
      if (SHLoadIndirectString(source.c_str(), resolved, MaxNameScan + 1, nullptr) == S_OK) {
        resolved[MaxNameScan] = L'\0';
        result = SessionText(resolved);
      }
    }
  } else {
    result = SessionText(name);
  }
  CoTaskMemFree(name);
  return result;
}

std::wstring RunningImage(DWORD processId) {
  if (processId == 0) return {};
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  std::wstring path;
  DWORD exitCode = 0;
  if (GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE) {
    // Most paths fit the short buffer; a long one is asked for again with room for any.
    for (const DWORD capacity : {static_cast<DWORD>(MAX_PATH), MaxPathLength}) {
      std::wstring buffer(capacity, L'\0');
      DWORD size = capacity;
      if (QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
        buffer.resize(std::min(size, capacity));
        path = std::move(buffer);
        break;
      }
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        break;
      }
    }
  }
  CloseHandle(process);
  return path;
}

std::string ProgramId(std::wstring path) {
  if (path.empty()) return {};
  CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  const int length = static_cast<int>(path.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string result(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), length, result.data(), n, nullptr, nullptr);
  return result;
}

std::string ProgramName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) {
    name.resize(name.size() - 4);
  }
  return SessionText(name.c_str());
}

}  // namespace win32
