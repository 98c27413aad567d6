/*
 * Enters the program: turns on the log if the command line asks for it, initializes COM, builds
 * the Windows services and runs ProgramMain with them. The services are passed as pointers to
 * locals, so they last just as long as the inner block. Teardown runs in reverse, with COM closed
 * last.
 */
#include <objbase.h>
#include <windows.h>

#include <string>

#include "app/program.h"
#include "base/diaglog.h"
#include "win32/audio/defaultendpoints.h"
#include "win32/audio/mixerchoice.h"
#include "win32/peers/backend.h"
#include "win32/system/files.h"
#include "win32/system/foreground.h"
#include "win32/system/hotkeys.h"
#include "win32/system/languagefiles.h"
#include "win32/system/processservices.h"
#include "win32/system/registry.h"
#include "win32/system/shell.h"
#include "win32/system/skinfolders.h"
#include "win32/system/sound.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  // Only the switch's ASCII letters matter; anything else cannot spell it.
  std::string ascii;
  for (const wchar_t* c = commandLine; c && *c; ++c)
    ascii += *c < 128 ? static_cast<char>(*c) : '?';
  if (diag::AsksForLog(ascii)) diag::Enable();
  diag::Log([&] { return "started: \"" + ascii + "\""; });

  // Core Audio is COM; its objects live on this, the one user-interface thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int code = 0;
  win32::Win32FileCalls files;
  // Installed before the services are built and withdrawn after they are gone, while the object
  // itself still exists.
  UseFileCalls(&files);
  {
    // The block destroys these objects before COM is closed, in reverse order of declaration.
    win32::MutexInstance mutex;
    win32::ModuleLocation location;
    win32::PolicyConfigDefaults defaultEndpoints;
    // Declared after defaultEndpoints, whose address it is given, and therefore destroyed before
    // it.
    std::unique_ptr<sound::Lines> lines = win32::CreateLines(&defaultEndpoints);
    win32::RunKeyRegistry registry;
    win32::ShellOpener shell;
    win32::SystemSound sound;
    win32::AsyncKeyState keys;
    win32::Win32SkinFolders skins(location.ExecutablePath().parent_path());
    win32::WindowHotKeys hotKeys;
    win32::Win32LanguageFiles languages(location.ExecutablePath().parent_path());
    win32::SystemForeground foreground;
    platform::Services services;
    services.Instance = &mutex;
    services.Location = &location;
    services.Lines = lines.get();
    services.DefaultEndpoints = &defaultEndpoints;
    services.Registry = &registry;
    services.Shell = &shell;
    services.Sound = &sound;
    services.Keys = &keys;
    services.Skins = &skins;
    services.HotKeys = &hotKeys;
    services.Languages = &languages;
    services.Foreground = &foreground;
    win32::Win32Backend backend(instance);
    code = ProgramMain(services, &backend);
  }
  UseFileCalls(nullptr);
  // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
  if (SUCCEEDED(com)) CoUninitialize();
  return code;
}
