#pragma once
// The companion's side of the channel to a running program: the program's main window found on
// this desktop, the arguments sent to it (WM_COPYDATA) and its reply taken on a message-only
// window of the companion's own. Nothing leaves the user's session.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "script/request.h"

namespace win32 {

struct Delivery {
  enum class Kind {
    // No window of the program here: the companion does the job itself.
    NoProgram,
    // The program's reply, or why there is none (Refused, NotAnswering).
    Answered,
  };
  Kind What = Kind::NoProgram;
  script::Reply Reply;
};

// Whether a process runs elevated (as administrator); none when its token cannot be read.
std::optional<bool> ProcessElevated(DWORD processId);

// The program's marker (its named mutex) exists in this session: it runs, or is starting.
bool ProgramMarkerPresent(const char* name);

// Sends arguments to the program whose window answers first; elevated tells a process's
// elevation, this process's too. A program whose elevation differs from the companion's is not
// asked: its reply could not come back, or the request would not go.
Delivery SendToRunning(const std::vector<std::string>& arguments,
                       const std::function<std::optional<bool>(DWORD)>& elevated = ProcessElevated,
                       DWORD timeoutMs = 10000);

// Text the program holds in the ANSI code page, for standard output or error: the console's own
// wide characters when it is one, UTF-8 into a pipe or file.
void WriteText(HANDLE stream, const std::string& ansi);

}  // namespace win32
