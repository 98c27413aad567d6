#pragma once
// Which program an audio session belongs to, and the name the user knows it by.

#include <windows.h>

#include <audiopolicy.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "mixer/programprocesses.h"
#include "win32/audio/coreaudionotify.h"

namespace win32 {

// The display name as Windows shows it: an indirect string is looked up in the resource it
// names. Empty when the session has none, or the resource cannot be found.
std::string DisplayName(IAudioSessionControl2& session);

// The processes of the programs, opened with limited query rights, enough to read the image's
// path and to wait for the end. The end of a process is told as session news are: the list is
// read again.
class SystemProcesses final : public mixer::ProcessSystem {
 public:
  explicit SystemProcesses(std::shared_ptr<CoreAudioNotifyTarget> target)
      : target_(std::move(target)) {}

  // OpenProcess; the Windows tests put a stand-in here to play refusals and reused ids.
  using OpenFunction = HANDLE(WINAPI*)(DWORD, BOOL, DWORD);
  static inline OpenFunction OpenCall = &OpenProcess;
  static constexpr DWORD Rights = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;

  Opening Open(std::uint32_t processId, Opened& opened) override;
  void LookUp(void* handle, std::string& programId, std::string& name) override;
  bool HasEnded(void* handle) override;
  void* Watch(void* handle) override;
  void Close(void* handle, void* wait) override;

 private:
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
};

// The identity of a program whose process cannot be looked up (no path looks so), and its name
// where its sessions give none.
std::string UnnamedProgramId(DWORD processId);
std::string UnnamedProgramName(DWORD processId);

// The path of a process's executable (the handle opened with at least limited query rights);
// empty when it cannot be read.
std::wstring ProcessImagePath(HANDLE process);
// When the process was made (a FILETIME's count), which tells it from a later one with its id;
// 0 when it cannot be read.
std::uint64_t ProcessCreationTime(HANDLE process);

// The program's identity: its path in lower case, as UTF-8 (the ANSI code page cannot hold
// every path).
std::string ProgramId(std::wstring path);

// The executable's file name without ".exe", as the user knows the program.
std::string ProgramName(const std::wstring& path);

}  // namespace win32
