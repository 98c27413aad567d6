#pragma once
// A fresh process for the main window: zeroed globals, the simulated classic codec, fakes for
// every service, and a program folder of its own. Open() creates the window as start-up does.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "i18n/languagefiles.h"
#include "mainwindow/form1.h"
#include "settings/settings.h"
#include "skins/skinfolders.h"
#include "support/fakes.h"
#include "support/fakeservices.h"
#include "support/simmixer.h"
#include "support/wiring.h"
#include "ui/application.h"

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    SetProgramFolder(folder.Path());
    driver.Devices = {sim::ClassicCodec()};
    services =
        WireServices(location, driver, registry, shell, sound, keys, skins, hotKeys, languages);
  }
  void TearDown() override {
    form.reset();
    ui::App().Reset();
  }

  TForm1& Open() {
    form = std::make_unique<TForm1>(services);
    ui::App().CreateForm(*form);
    return *form;
  }

  fakes::TempFolder folder;
  fakes::FakeBackend backend;
  fakes::FakeLocation location{folder.Path() / "lorvanquil.exe"};
  sim::SimMixerDriver driver;
  fakes::FakeRegistry registry;
  fakes::FakeShell shell;
  fakes::FakeSound sound;
  fakes::FakeKeys keys;
  FileSkinFolders skins{folder.Path()};
  FileLanguageFiles languages{folder.Path()};
  fakes::FakeHotKeys hotKeys;
  platform::Services services;
  std::unique_ptr<TForm1> form;
};
