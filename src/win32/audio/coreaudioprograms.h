#pragma once
// Which program an audio session belongs to, and the name the user knows it by.

#include <windows.h>

#include <audiopolicy.h>

#include <string>

namespace win32 {

// The display name as Windows shows it: an indirect string is looked up in the resource it
// names. Empty when the session has none, or the resource cannot be found.
std::string DisplayName(IAudioSessionControl2& session);

// The full path of a running program's executable; empty when the process cannot be opened or
// has ended.
std::wstring RunningImage(DWORD processId);

// The program's identity: its path in lower case, as UTF-8 (the ANSI code page cannot hold
// every path).
std::string ProgramId(std::wstring path);

// The executable's file name without ".exe", as the user knows the program.
std::string ProgramName(const std::wstring& path);

}  // namespace win32
