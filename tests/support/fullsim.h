#pragma once
// The simulator with the rest of a driver's answers: identities, endpoints, default device names
// and resumes recorded, and notifications it is told to send with who made the change. For the
// drivers that stand in front of another, whose forwarding of these the plain simulator cannot
// show.

#include <cstdint>
#include <string>

#include "mixer/mixerdriver.h"
#include "support/simmixer.h"

namespace sim {

class FullSimDriver : public SimMixerDriver {
 public:
  // The default device names last given, and the resumes told.
  std::string OutputName;
  std::string InputName;
  int Resumes = 0;

  void SetDefaultDeviceNames(const std::string& output, const std::string& input) override {
    OutputName = output;
    InputName = input;
  }
  std::string DeviceIdentity(std::uint32_t device) override {
    return "device-" + std::to_string(device);
  }
  std::string LineIdentity(std::uint32_t device, std::uint32_t destination,
                           std::int32_t connection) override {
    return "line-" + std::to_string(device) + "." + std::to_string(destination) + "." +
           std::to_string(connection);
  }
  bool ListEndpoints(mixer::EndpointChoices& choices) override {
    choices.Endpoints = {{"{out}", mixer::EndpointFlow::Render, "Speakers"},
                         {"{in}", mixer::EndpointFlow::Capture, "Microphone"}};
    choices.DefaultOutput = "{out}";
    choices.DefaultInput = "{in}";
    return true;
  }
  void SystemResumed() override { ++Resumes; }

  // Tells the sink at once, as a driver that knows who made the change does.
  void Tell(std::uint32_t message, mixer::MixerHandle handle, std::uint32_t id,
            mixer::ChangeOrigin origin) {
    Notify(message, handle, id, origin);
  }
};

}  // namespace sim
