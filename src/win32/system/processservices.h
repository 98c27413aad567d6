#pragma once
// What the process asks of the system for itself: the single-instance marker, where its
// executable is, and the state of the keys and mouse buttons.

#include <windows.h>

#include "platform/services.h"

namespace win32 {

// The named kernel mutex; only its existence matters, nobody waits on it.
class MutexInstance : public platform::SingleInstance {
 public:
  ~MutexInstance() override;
  bool Acquire(const std::string& name) override;
  void Release() override;

 private:
  HANDLE mutex_ = nullptr;
};

class ModuleLocation : public platform::ProgramLocation {
 public:
  std::filesystem::path ExecutablePath() override;
  // The known folder RoamingAppData (%APPDATA%).
  std::filesystem::path UserDataFolder() override;
};

class AsyncKeyState : public platform::KeyState {
 public:
  bool ShiftDown() override { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }
  bool CtrlDown() override { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }
  bool ButtonDown(platform::MouseButton button) override;
};

}  // namespace win32
