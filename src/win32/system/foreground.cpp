#include "win32/system/foreground.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "win32/audio/coreaudioprograms.h"

namespace win32 {

namespace {

// Enough for a browser's tabs and helpers; a tree beyond this is not one program's.
constexpr std::size_t MaxProcesses = 256;

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  if (window) GetWindowThreadProcessId(window, &process);
  return process;
}

struct HostedSearch {
  DWORD frame;
  DWORD own;
  DWORD hosted;
};

BOOL CALLBACK FindHosted(HWND child, LPARAM context) {
  auto& search = *reinterpret_cast<HostedSearch*>(context);
  const DWORD process = ProcessOf(child);
  if (process != 0 && process != search.frame && process != search.own) {
    search.hosted = process;
    return FALSE;
  }
  return TRUE;
}

// The creation time, or 0 when the process may not be asked.
std::uint64_t CreationOf(DWORD process) {
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (!handle) return 0;
  const std::uint64_t result = ProcessCreationTime(handle);
  CloseHandle(handle);
  return result;
}

// As the audio driver names the program of a process.
std::string IdentityOf(DWORD process) {
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (!handle) return UnnamedProgramId(process);
  const std::wstring path = ProcessImagePath(handle);
  CloseHandle(handle);
  return path.empty() ? UnnamedProgramId(process) : ProgramId(path);
}

// Every process with its parent, as the system lists them now.
std::vector<std::pair<DWORD, DWORD>> ProcessParents() {
  std::vector<std::pair<DWORD, DWORD>> parents;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return parents;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    parents.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
  }
  CloseHandle(snapshot);
  return parents;
}

}  // namespace

std::vector<std::string> SystemForeground::ProgramIdentities() {
  return IdentitiesOf(GetForegroundWindow());
}

std::vector<std::string> SystemForeground::IdentitiesOf(HWND window) {
  const DWORD own = GetCurrentProcessId();
  const DWORD frame = ProcessOf(window);
  if (frame == 0 || frame == own || window == GetDesktopWindow()) return {};
  // The desktop and the taskbar are the shell's: no program.
  if (frame == ProcessOf(GetShellWindow()) ||
      frame == ProcessOf(FindWindowW(L"Shell_TrayWnd", nullptr)))
    return {};
  HostedSearch search{frame, own, 0};
  EnumChildWindows(window, &FindHosted, reinterpret_cast<LPARAM>(&search));

  std::vector<DWORD> processes;
  const auto parents = ProcessParents();
  for (const DWORD root : {search.hosted, frame}) {
    if (root == 0 || std::find(processes.begin(), processes.end(), root) != processes.end())
      continue;
    // The root, then what it started, breadth first: a child's id names a later process only
    // when that was made after the parent (ids are reused).
    const std::size_t first = processes.size();
    processes.push_back(root);
    for (std::size_t i = first; i < processes.size() && processes.size() < MaxProcesses; ++i) {
      const DWORD parent = processes[i];
      const std::uint64_t parentCreated = CreationOf(parent);
      for (const auto& [child, childParent] : parents) {
        if (childParent != parent || child == parent || child == own || child == 0) continue;
        if (std::find(processes.begin(), processes.end(), child) != processes.end()) continue;
        const std::uint64_t created = CreationOf(child);
        if (parentCreated != 0 && created != 0 && created < parentCreated) continue;
        processes.push_back(child);
        if (processes.size() >= MaxProcesses) break;
      }
    }
  }
  std::vector<std::string> identities;
  for (const DWORD process : processes) {
    std::string identity = IdentityOf(process);
    if (std::find(identities.begin(), identities.end(), identity) == identities.end())
      identities.push_back(std::move(identity));
  }
  return identities;
}

}  // namespace win32
