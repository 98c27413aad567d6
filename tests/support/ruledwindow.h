#pragma once
// The main window over stand-in endpoints under the rules for devices, as start-up makes it: the
// endpoints' own lines wrapped in the rules of the process-wide options.

#include <memory>
#include <string>
#include <vector>

#include "mixer/endpointlines.h"
#include "rules/ruledlines.h"
#include "settings/options.h"
#include "support/endpointwindow.h"

class RuledWindowTest : public EndpointWindowTest {
 protected:
  // The window, then the rules and the lines it used, then the endpoints under them.
  void TearDown() override {
    form.reset();
    ruled.reset();
    own.reset();
    givenLines = nullptr;
    EndpointWindowTest::TearDown();
  }

  // The program over the endpoints as they are now: the options read at start, then the rules
  // given.
  TMainWindow& StartRuled(const std::vector<TDeviceRule>& rules) {
    form.reset();
    ruled.reset();
    own.reset();
    endpoints =
        std::make_unique<mixer::Endpoints>(std::make_unique<endpointfakes::FakeSource>(system));
    own = std::make_unique<mixer::EndpointLines>(*endpoints, services.DefaultEndpoints);
    ruled = std::make_unique<rules::RuledLines>(*own, rules::OptionsRules());
    givenLines = ruled.get();
    TMainWindow& f = Open();
    Options.DeviceRules = rules;
    return f;
  }

  static void SetLevel(EndpointState& state, float level) {
    state.master = level;
    state.levels.assign(state.channels, level);
  }

  // The level a device's own line reads now; -1 when it is not listed or answers nothing.
  int Level(const std::string& id) {
    for (const sound::ListedDevice& device : own->List()) {
      if (device.Id.Device != id) continue;
      sound::LineState state;
      return own->Read(device.Id, state) ? state.Volume : -1;
    }
    return -1;
  }

  std::unique_ptr<mixer::EndpointLines> own;
  std::unique_ptr<rules::RuledLines> ruled;
};
