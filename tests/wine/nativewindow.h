#pragma once
// The real main window on the native backend with the real services, over the mixer driver
// the test chooses, in a program folder of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "app/program.h"
#include "mainwindow/mainwindow.h"
#include "mixer/endpointlines.h"
#include "mixer/mixerlines.h"
#include "settings/settings.h"
#include "support/tempfolder.h"
#include "support/wiring.h"
#include "ui/application.h"
#include "win32/peers/backend.h"
#include "win32/system/hotkeys.h"
#include "win32/system/languagefiles.h"
#include "win32/system/processservices.h"
#include "win32/system/registry.h"
#include "win32/system/shell.h"
#include "win32/system/skinfolders.h"
#include "win32/system/sound.h"

// The tree item whose text is text, searched depth first.
inline HTREEITEM FindItem(HWND tree, HTREEITEM item, const std::wstring& text) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t buffer[128] = L"";
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = 128;
    TreeView_GetItem(tree, &tv);
    if (text == buffer) return item;
    if (HTREEITEM found = FindItem(tree, TreeView_GetChild(tree, item), text)) return found;
  }
  return nullptr;
}

template <class Driver>
class NativeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(folder);
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    Settings.LaunchAtStartup = false;  // the tests leave the Run key alone
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    skins = std::make_unique<win32::Win32SkinFolders>(folder);
    languages = std::make_unique<win32::Win32LanguageFiles>(folder);
    services = WireServices(location, registry, shell, sound, keys, *skins, *languages, hotKeys);
    // The endpoints are no mixer driver: the window reaches them through their own lines alone.
    if constexpr (std::is_base_of_v<mixer::MixerDriver, Driver>) services.Mixer = &driver;
    PrepareSettings();
    PrepareDriver();
    form.reset();
    SwitchDevicesAsTheOptionsSay(services.DefaultEndpoints);
    lines = std::make_unique<LinesOver>(driver, services.DefaultEndpoints);
    form = std::make_unique<TMainWindow>(services, *lines);
    ui::App().CreateForm(*form);
    hwnd = win32::HandleOf(*form);
  }

  void TearDown() override {
    form.reset();
    lines.reset();
    ui::App().Reset();
  }

  // Fills the driver before the window opens its devices.
  virtual void PrepareDriver() {}
  // Changes the settings the window starts with.
  virtual void PrepareSettings() {}

  fakes::TempFolder temp;
  const std::filesystem::path& folder = temp.Path();
  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  Driver driver;
  win32::ModuleLocation location;
  win32::RunKeyRegistry registry;
  win32::ShellOpener shell;
  win32::SystemSound sound;
  win32::AsyncKeyState keys;
  std::unique_ptr<win32::Win32SkinFolders> skins;
  std::unique_ptr<win32::Win32LanguageFiles> languages;
  win32::WindowHotKeys hotKeys;
  platform::Services services;
  // The endpoints' own lines over endpoints, the lines over the mixer otherwise.
  using LinesOver = std::conditional_t<std::is_base_of_v<mixer::Endpoints, Driver>,
                                       mixer::EndpointLines, mixer::MixerLines>;
  std::unique_ptr<LinesOver> lines;
  std::unique_ptr<TMainWindow> form;
  HWND hwnd = nullptr;
};
