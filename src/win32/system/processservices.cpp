#include "win32/system/processservices.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "ui/mousebutton.h"

namespace win32 {

MutexInstance::~MutexInstance() {
  if (mutex_) CloseHandle(mutex_);
}

bool MutexInstance::Acquire(const std::string& name) {
  if (mutex_) CloseHandle(mutex_);
  SetLastError(0);
  mutex_ = CreateMutexA(nullptr, TRUE, name.c_str());
  const DWORD error = GetLastError();
  // The handle of an existing marker is kept too: while any copy runs, the marker stays.
  if (mutex_) return error != ERROR_ALREADY_EXISTS;
  // A marker made by another user or at another integrity level refuses full access; any other
  // failure (a name taken by another kind of object, no resources) is no sign of a copy.
  return error != ERROR_ACCESS_DENIED;
}

void MutexInstance::Release() {
  if (mutex_) ReleaseMutex(mutex_);
}

std::filesystem::path ModuleLocation::ExecutablePath() {
  // Paths may be longer than MAX_PATH and hold characters outside the ANSI code page.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path ModuleLocation::UserDataFolder() {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path)))
    folder = path;
  CoTaskMemFree(path);  // also when the call failed, as documented
  return folder;
}

// GetAsyncKeyState reads the physical buttons; mouse messages name them after the user's swap.
bool AsyncKeyState::ButtonDown(platform::MouseButton button) {
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  int key = VK_MBUTTON;
  if (button == platform::MouseButton::Left) key = swapped ? VK_RBUTTON : VK_LBUTTON;
  if (button == platform::MouseButton::Right) key = swapped ? VK_LBUTTON : VK_RBUTTON;
  return (GetAsyncKeyState(key) & 0x8000) != 0;
}

}  // namespace win32
