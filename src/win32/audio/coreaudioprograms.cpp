#include "win32/audio/coreaudioprograms.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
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

mixer::ProcessSystem::Opening SystemProcesses::Open(std::uint32_t processId, Opened& opened) {
  if (processId == 0) return Opening::Gone;
  HANDLE process = OpenCall(Rights, FALSE, processId);
  if (!process && GetLastError() == ERROR_ACCESS_DENIED) {
    // A process that lets itself be queried but not waited for: its end is seen at a reading.
    process = OpenCall(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  }
  if (!process) {
    // Windows refuses an id that names no process with an invalid parameter.
    return GetLastError() == ERROR_ACCESS_DENIED ? Opening::Denied : Opening::Gone;
  }
  opened.Handle = process;
  opened.Created = ProcessCreationTime(process);
  if (HasEnded(process)) {
    CloseHandle(process);
    opened = {};
    return Opening::Gone;
  }
  return Opening::Opened;
}

std::uint64_t ProcessCreationTime(HANDLE process) {
  FILETIME created = {};
  FILETIME exited = {};
  FILETIME kernel = {};
  FILETIME user = {};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::wstring ProcessImagePath(HANDLE process) {
  // Most paths fit the short buffer; a long one is asked for again with room for any.
  for (const DWORD capacity : {static_cast<DWORD>(MAX_PATH), MaxPathLength}) {
    std::wstring buffer(capacity, L'\0');
    DWORD size = capacity;
    if (QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
      buffer.resize(std::min(size, capacity));
      return buffer;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  return {};
}

void SystemProcesses::LookUp(void* handle, std::string& programId, std::string& name) {
  const std::wstring path = ProcessImagePath(handle);
  programId = ProgramId(path);
  name = path.empty() ? std::string() : ProgramName(path);
}

bool SystemProcesses::HasEnded(void* handle) {
  const DWORD waited = WaitForSingleObject(handle, 0);
  if (waited == WAIT_OBJECT_0) return true;
  if (waited == WAIT_TIMEOUT) return false;
  // Opened without the right to wait: the exit code tells, but for a program that exits with
  // the code that means still running.
  DWORD exitCode = 0;
  return GetExitCodeProcess(handle, &exitCode) && exitCode != STILL_ACTIVE;
}

void* SystemProcesses::Watch(void* handle) {
  // Opened without the right to wait: its end is seen at a reading.
  if (WaitForSingleObject(handle, 0) == WAIT_FAILED) return nullptr;
  // The handle itself stands for its wait.
  return target_->ProcessEnds().Add(handle) ? handle : nullptr;
}

void SystemProcesses::Close(void* handle, void* wait) {
  // Returns once the watch no longer waits on the handle.
  if (wait) target_->ProcessEnds().Remove(wait);
  if (handle) CloseHandle(handle);
}

std::string UnnamedProgramId(DWORD processId) {
  return "process " + std::to_string(processId);
}

std::string UnnamedProgramName(DWORD processId) {
  return "Process " + std::to_string(processId);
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
