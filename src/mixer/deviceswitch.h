#pragma once
// Windows' default output and input chosen from the program: what the tray menu's device lists
// show, which endpoint the "next device" hot keys go to, and the switch itself. The endpoints are
// the driver's (its devices' order, as the line tree shows them); the switch goes through the
// policy handed in.

#include <optional>
#include <string>
#include <vector>

#include "mixer/defaultendpoint.h"
#include "mixer/mixerdriver.h"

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
  // policy may be null: then nothing can be switched.
  DeviceSwitch(MixerDriver& driver, DefaultEndpointPolicy* policy);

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

 private:
  MixerDriver& driver_;
  DefaultEndpointPolicy* policy_;
};

}  // namespace mixer
