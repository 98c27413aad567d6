#pragma once
// A fresh process for the main window: zeroed globals, the simulated classic codec, fakes for
// every service, and a program folder of its own. Open() creates the window as start-up does.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "app/program.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/treepictures.h"
#include "mixer/endpointlines.h"
#include "mixer/mixerlines.h"
#include "settings/options.h"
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
    Options = {};
    SetProgramFolder(folder.Path());
    driver.Devices = {sim::ClassicCodec()};
    services = WireFakes();
  }
  void TearDown() override {
    form.reset();
    lines.reset();
    endpointLines.reset();
    ui::App().Reset();
  }

  // The window over the lines a test gives, else over the endpoints it gives, otherwise over the
  // mixer driver.
  TMainWindow& Open() {
    LoadOptions();
    form.reset();
    SwitchDevicesAsTheOptionsSay(services.DefaultEndpoints);
    lines.reset();
    endpointLines.reset();
    sound::Lines* used = givenLines;
    if (used) {
    } else if (endpointModel) {
      endpointLines =
          std::make_unique<mixer::EndpointLines>(*endpointModel, services.DefaultEndpoints);
      used = endpointLines.get();
    } else {
      lines = std::make_unique<mixer::MixerLines>(*services.Mixer, services.DefaultEndpoints);
      used = lines.get();
    }
    form = std::make_unique<TMainWindow>(services, *used);
    ui::App().CreateForm(*form);
    return *form;
  }

  // The line's identity in the options file as saved.
  static std::optional<TLineIdentity> SavedLine() {
    std::ifstream in(OptionsPath(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseOptions(text).Line;
  }

  // The line tree's node at path: child positions from the root.
  ui::TreeNode& Node(std::initializer_list<int> path) {
    ui::TreeNode* node = form->TreeView.Items().front().get();
    for (int i : path) node = node->Children().at(static_cast<std::size_t>(i)).get();
    return *node;
  }
  // How many nodes show the controlled line's picture.
  int MarkedNodes() {
    int n = 0;
    form->TreeView.ForEach([&](ui::TreeNode& node) { n += node.ImageIndex() == ImageMarked; });
    return n;
  }

  platform::Services services;
  std::unique_ptr<mixer::MixerLines> lines;
  mixer::Endpoints* endpointModel = nullptr;
  // Lines a test made itself, used as they are.
  sound::Lines* givenLines = nullptr;
  std::unique_ptr<mixer::EndpointLines> endpointLines;
  std::unique_ptr<TMainWindow> form;
};
