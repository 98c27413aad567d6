#pragma once
// The main window over the endpoint driver, with the system's audio endpoints as a test arranges
// them: endpoints added and removed by name and id, and the program started over them.

#include <memory>
#include <string>

#include "mixer/endpoints.h"
#include "support/endpointfakes.h"
#include "support/windowfixture.h"

class EndpointWindowTest : public WindowTest {
 protected:
  using EndpointState = endpointfakes::EndpointState;
  using EndpointFlow = endpointfakes::EndpointFlow;

  void TearDown() override {
    WindowTest::TearDown();
    endpointModel = nullptr;
    endpoints.reset();
  }

  std::shared_ptr<EndpointState> Add(std::string name, std::string id,
                                     EndpointFlow flow = EndpointFlow::Render) {
    auto state = endpointfakes::NewState(std::move(name), flow, 2);
    state->id = std::move(id);
    system->endpoints.push_back(state);
    return state;
  }
  void Remove(const std::shared_ptr<EndpointState>& state) { std::erase(system->endpoints, state); }

  // A new process over the system as it is now.
  TMainWindow& Start() {
    form.reset();
    endpointLines.reset();
    endpoints =
        std::make_unique<mixer::Endpoints>(std::make_unique<endpointfakes::FakeSource>(system));
    endpointModel = endpoints.get();
    return Open();
  }

  std::shared_ptr<endpointfakes::SourceState> system =
      std::make_shared<endpointfakes::SourceState>();
  std::unique_ptr<mixer::Endpoints> endpoints;
};
