#pragma once
// The program whose window is in front, found as the user means it, and named as the audio
// driver names the programs behind its sessions.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/services.h"

namespace win32 {

class SystemForeground final : public platform::Foreground {
 public:
  platform::FrontPrograms ProgramIdentities() override;

  // The same for window: its own process, and the processes of its child windows that belong to
  // other processes (a store app's inside ApplicationFrameHost, a web view's helper), each
  // followed by the processes it started.
  static platform::FrontPrograms IdentitiesOf(HWND window);
};

}  // namespace win32
