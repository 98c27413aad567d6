// regions.exe <window class>: the Windows view of the address space of the process that owns
// that window, for the memory breakdown of bench/run.sh. /proc/<pid>/smaps of a Wine process
// names the files behind its mappings but cannot tell a heap from a thread stack or from any
// other private allocation; Wine keeps one address space for both views, so these ranges sort
// the Linux mappings. One range a line, addresses in hex, end exclusive:
//
//   exe <start> <end> <name>       the executable's image
//   image <start> <end> <module>   each loaded DLL's image
//   stack <start> <end>            a thread's stack allocation (guard and reserve included)
//   heap <start> <end>             an allocation holding a heap's header
//   private <start> <end>          any other committed private allocation (large heap blocks,
//                                  heap segments grown later, VirtualAlloc)
//
// Exit status: 0 success, 1 no such window or the process cannot be read, 2 bad usage.
#include <windows.h>
// After <windows.h>, which they need.
#include <psapi.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// The NT information classes and records used here, declared by hand: the import headers do
// not all carry them.
constexpr ULONG ThreadBasicInformation = 0;
constexpr ULONG ProcessBasicInformation = 0;

struct ThreadBasic {
  LONG exitStatus;
  void* teb;
  void* clientProcess;
  void* clientThread;
  ULONG_PTR affinityMask;
  LONG priority;
  LONG basePriority;
};

struct ProcessBasic {
  LONG exitStatus;
  void* peb;
  ULONG_PTR affinityMask;
  LONG basePriority;
  ULONG_PTR processId;
  ULONG_PTR parentProcessId;
};

// NtQueryInformationThread and NtQueryInformationProcess have this form.
using QueryInformation = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

QueryInformation NtFunction(const char* name) {
  return reinterpret_cast<QueryInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// Offsets in the 64-bit PEB: ImageBaseAddress, ProcessHeap, NumberOfHeaps, ProcessHeaps.
constexpr std::size_t PebImageBase = 0x10;
constexpr std::size_t PebProcessHeap = 0x30;
constexpr std::size_t PebNumberOfHeaps = 0xE8;
constexpr std::size_t PebProcessHeaps = 0xF0;
// A heap's first segment carries this signature 16 bytes in (the layout Windows and Wine share).
constexpr std::size_t HeapSignatureOffset = 0x10;
constexpr DWORD HeapSignature = 0xFFEEFFEE;
// Heaps beyond this count in the PEB's list are not believed.
constexpr ULONG MaxHeaps = 1024;

struct Allocation {
  std::uintptr_t base = 0;
  std::uintptr_t end = 0;
  DWORD type = 0;
  bool committed = false;
};

void Print(const char* kind, std::uintptr_t start, std::uintptr_t end, const std::string& name) {
  std::printf("%s %llx %llx%s%s\n", kind, static_cast<unsigned long long>(start),
              static_cast<unsigned long long>(end), name.empty() ? "" : " ", name.c_str());
}

template <class T>
bool Read(HANDLE process, std::uintptr_t address, T& value) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, reinterpret_cast<const void*>(address), &value, sizeof value,
                           &got) &&
         got == sizeof value;
}

// Every allocation of the process, by allocation base, in address order.
std::vector<Allocation> Allocations(HANDLE process) {
  std::vector<Allocation> all;
  std::uintptr_t address = 0;
  MEMORY_BASIC_INFORMATION info;
  while (VirtualQueryEx(process, reinterpret_cast<const void*>(address), &info, sizeof info) ==
         sizeof info) {
    const auto base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
    const std::uintptr_t end = base + info.RegionSize;
    if (end <= address) break;  // wrapped round the top of the address space
    if (info.State != MEM_FREE) {
      const auto allocation = reinterpret_cast<std::uintptr_t>(info.AllocationBase);
      if (all.empty() || all.back().base != allocation) all.push_back({allocation, end, 0, false});
      Allocation& a = all.back();
      a.end = end;
      if (info.State == MEM_COMMIT) {
        a.committed = true;
        a.type = info.Type;
      }
    }
    address = end;
  }
  return all;
}

const Allocation* Containing(const std::vector<Allocation>& all, std::uintptr_t address) {
  for (const Allocation& a : all) {
    if (a.base <= address && address < a.end) return &a;
  }
  return nullptr;
}

std::set<std::uintptr_t> StackAllocations(HANDLE process, DWORD pid,
                                          const std::vector<Allocation>& all) {
  std::set<std::uintptr_t> stacks;
  const QueryInformation query = NtFunction("NtQueryInformationThread");
  if (!query) return stacks;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return stacks;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    ThreadBasic basic{};
    NT_TIB64 tib{};
    if (query(thread, ThreadBasicInformation, &basic, sizeof basic, nullptr) == 0 && basic.teb &&
        Read(process, reinterpret_cast<std::uintptr_t>(basic.teb), tib)) {
      // The committed bottom lies in the stack's allocation, whatever its guard and reserve.
      if (const Allocation* a = Containing(all, static_cast<std::uintptr_t>(tib.StackLimit)))
        stacks.insert(a->base);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return stacks;
}

std::uintptr_t PebAddress(HANDLE process) {
  const QueryInformation query = NtFunction("NtQueryInformationProcess");
  ProcessBasic basic{};
  if (!query || query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
    return 0;
  return reinterpret_cast<std::uintptr_t>(basic.peb);
}

// The heaps the PEB lists, where the system keeps that list.
std::set<std::uintptr_t> ListedHeaps(HANDLE process, std::uintptr_t peb) {
  std::set<std::uintptr_t> heaps;
  if (!peb) return heaps;
  std::uint64_t heap = 0;
  if (Read(process, peb + PebProcessHeap, heap) && heap) heaps.insert(heap);
  ULONG count = 0;
  std::uint64_t list = 0;
  if (!Read(process, peb + PebNumberOfHeaps, count) ||
      !Read(process, peb + PebProcessHeaps, list) || !list || count > MaxHeaps) {
    return heaps;
  }
  for (ULONG i = 0; i < count; ++i) {
    if (Read(process, list + i * sizeof heap, heap) && heap) heaps.insert(heap);
  }
  return heaps;
}

bool HasHeapSignature(HANDLE process, std::uintptr_t base) {
  DWORD signature = 0;
  return Read(process, base + HeapSignatureOffset, signature) && signature == HeapSignature;
}

void PrintModules(HANDLE process, std::uintptr_t peb) {
  std::uint64_t exe = 0;
  if (peb) Read(process, peb + PebImageBase, exe);
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  if (!EnumProcessModules(process, modules.data(),
                          static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed)) {
    return;
  }
  modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
  for (HMODULE module : modules) {
    MODULEINFO info{};
    wchar_t name[MAX_PATH] = L"";
    if (!GetModuleInformation(process, module, &info, sizeof info) ||
        !GetModuleBaseNameW(process, module, name, MAX_PATH)) {
      continue;
    }
    char utf8[MAX_PATH * 4] = "";
    WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
    const auto base = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
    Print(base == exe ? "exe" : "image", base, base + info.SizeOfImage, utf8);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Binary mode: the C runtime would otherwise turn "\n" into "\r\n" for the shell.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc != 2) {
    std::fputs("usage: regions <window class>\n", stderr);
    return 2;
  }
  HWND window = FindWindowExW(nullptr, nullptr, argv[1], nullptr);
  if (!window) window = FindWindowExW(HWND_MESSAGE, nullptr, argv[1], nullptr);
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid)) {
    std::fputs("regions: no window of that class\n", stderr);
    return 1;
  }
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) {
    std::fputs("regions: the process cannot be opened\n", stderr);
    return 1;
  }
  const std::vector<Allocation> all = Allocations(process);
  const std::set<std::uintptr_t> stacks = StackAllocations(process, pid, all);
  const std::uintptr_t peb = PebAddress(process);
  std::set<std::uintptr_t> heaps;
  for (std::uintptr_t heap : ListedHeaps(process, peb)) {
    if (const Allocation* a = Containing(all, heap)) heaps.insert(a->base);
  }
  PrintModules(process, peb);
  for (const Allocation& a : all) {
    if (!a.committed || a.type != MEM_PRIVATE) continue;
    if (stacks.count(a.base)) {
      Print("stack", a.base, a.end, "");
    } else if (heaps.count(a.base) || HasHeapSignature(process, a.base)) {
      Print("heap", a.base, a.end, "");
    } else {
      Print("private", a.base, a.end, "");
    }
  }
  CloseHandle(process);
  std::fflush(stdout);
  return 0;
}
