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
  std::vector<std::string> ProgramIdentities() override;

  // The same for window: its hosted process (a child window of another process, as a store
  // app's inside ApplicationFrameHost), then its own, each followed by the processes it started.
  static std::vector<std::string> IdentitiesOf(HWND window);
};

}  // namespace win32
