#pragma once
// Windows' default output and input chosen from the program: what the tray menu's device lists
// show, which endpoint the "next device" hot keys go to, and the switch itself. The endpoints are
// the driver's (its devices' order, as the line tree shows them); the switch goes through the
// policy handed in.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mixer/defaultendpoint.h"
#include "mixer/mixerdriver.h"
#include "sound/lines.h"

namespace mixer {

struct DeviceEntry {
  std::string Id;
  std::string Name;
  // Windows' default of the flow (console role).
  bool Default = false;
  bool operator==(const DeviceEntry&) const = default;
};

class DeviceSwitch {
 public:
  // The endpoints behind the devices; false where the devices are no endpoints (winmm).
  using ListChoices = std::function<bool(EndpointChoices& choices)>;
  // policy may be null: then nothing can be switched.
  DeviceSwitch(ListChoices list, DefaultEndpointPolicy* policy);

  // Whether the devices are endpoints and a policy is there that answers for the system.
  bool Available() const;
  // The usable endpoints of the flow in the devices' order; none where nothing can be switched.
  std::vector<DeviceEntry> Entries(EndpointFlow flow) const;
  // The endpoint after Windows' default of the flow in the devices' order, the last one followed
  // by the first; the first when the default is none of them; none when the flow has none.
  std::optional<DeviceEntry> Next(EndpointFlow flow) const;

  enum class Outcome {
    Switched,
    // The endpoint is no longer listed: nothing was asked of the system.
    Gone,
    Unavailable,
    Refused,
  };
  // Makes the endpoint Windows' default of the flow for every role, the console role first, the
  // communications role left out while the policy is told to keep it. A refusal ends the switch;
  // roles already switched are put back on the default before it.
  Outcome MakeDefault(const std::string& id, EndpointFlow flow);

  // The same in the lines' terms.
  std::vector<sound::DeviceEntry> Entries(sound::Flow flow) const;
  std::optional<sound::DeviceEntry> Next(sound::Flow flow) const;
  sound::SwitchOutcome MakeDefault(const std::string& id, sound::Flow flow);

 private:
  ListChoices list_;
  DefaultEndpointPolicy* policy_;
};

}  // namespace mixer
