#pragma once
// A fresh process for the main window: zeroed globals, the simulated classic codec, fakes for
// every service, and a program folder of its own. Open() creates the window as start-up does.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "mainwindow/form1.h"
#include "settings/settings.h"
#include "support/processfakes.h"
#include "ui/application.h"

class WindowTest : public ::testing::Test, protected ProcessFakes {
 protected:
  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    SetProgramFolder(folder.Path());
    driver.Devices = {sim::ClassicCodec()};
    services = WireFakes();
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

  platform::Services services;
  std::unique_ptr<TForm1> form;
};
