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
  std::vector<DWORD> hosted;
};

BOOL CALLBACK FindHosted(HWND child, LPARAM context) {
  auto& search = *reinterpret_cast<HostedSearch*>(context);
  const DWORD process = ProcessOf(child);
  if (process != 0 && process != search.frame && process != search.own &&
      std::find(search.hosted.begin(), search.hosted.end(), process) == search.hosted.end() &&
      search.hosted.size() < MaxProcesses)
    search.hosted.push_back(process);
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

// Adds each root not listed yet, then what it started, breadth first: a child's id names a later
// process only when that was made after the parent (ids are reused).
void AddTrees(const std::vector<DWORD>& roots, const std::vector<std::pair<DWORD, DWORD>>& parents,
              DWORD own, std::vector<DWORD>& processes) {
  for (const DWORD root : roots) {
    if (processes.size() >= MaxProcesses) return;
    if (root == 0 || std::find(processes.begin(), processes.end(), root) != processes.end())
      continue;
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
}

// The identities of processes[from, to), each once and none of those in taken.
std::vector<std::string> IdentitiesAmong(const std::vector<DWORD>& processes, std::size_t from,
                                         std::size_t to, const std::vector<std::string>& taken) {
  std::vector<std::string> identities;
  for (std::size_t i = from; i < to; ++i) {
    std::string identity = IdentityOf(processes[i]);
    if (std::find(taken.begin(), taken.end(), identity) == taken.end() &&
        std::find(identities.begin(), identities.end(), identity) == identities.end())
      identities.push_back(std::move(identity));
  }
  return identities;
}

}  // namespace

platform::FrontPrograms SystemForeground::ProgramIdentities() {
  return IdentitiesOf(GetForegroundWindow());
}

platform::FrontPrograms SystemForeground::IdentitiesOf(HWND window) {
  const DWORD own = GetCurrentProcessId();
  const DWORD frame = ProcessOf(window);
  if (frame == 0 || frame == own || window == GetDesktopWindow()) return {};
  // The desktop and the taskbar are the shell's: no program.
  if (frame == ProcessOf(GetShellWindow()) ||
      frame == ProcessOf(FindWindowW(L"Shell_TrayWnd", nullptr)))
    return {};
  HostedSearch search{frame, own, {}};
  EnumChildWindows(window, &FindHosted, reinterpret_cast<LPARAM>(&search));

  // A hosted process that the frame started (a web view's) is the frame's already.
  std::vector<DWORD> processes;
  const auto parents = ProcessParents();
  AddTrees({frame}, parents, own, processes);
  const std::size_t framed = processes.size();
  AddTrees(search.hosted, parents, own, processes);

  platform::FrontPrograms programs;
  programs.Frame = IdentitiesAmong(processes, 0, framed, {});
  programs.Hosted = IdentitiesAmong(processes, framed, processes.size(), programs.Frame);
  return programs;
}

}  // namespace win32
