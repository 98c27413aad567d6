#include <windows.h>

#include "app/program.h"
#include "win32/backend.h"
#include "win32/services.h"
#include "win32/winmmdriver.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  win32::MutexInstance mutex;
  win32::ModuleLocation location;
  platform::Services services;
  services.Instance = &mutex;
  services.Location = &location;
  win32::WinmmMixerDriver mixerDriver;
  services.Mixer = &mixerDriver;
  win32::Win32Backend backend(instance);
  return ProgramMain(services, &backend);
}
