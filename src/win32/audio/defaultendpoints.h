#pragma once
// Windows' default endpoints set through the policy-configuration object, one role at a time.

#include <windows.h>

#include <functional>
#include <string>

#include "mixer/defaultendpoint.h"
#include "win32/audio/policyconfig.h"

namespace win32 {

// Makes the policy object: CoCreateInstance in the program, stand-ins in the tests.
using PolicyConfigFactory = std::function<HRESULT(IPolicyConfig** made)>;
PolicyConfigFactory SystemPolicyConfigFactory();

// COM must be initialised on the calling thread. The object is made for each call, so a system
// that gains or loses it meanwhile is seen at once.
class PolicyConfigDefaults final : public mixer::DefaultEndpointPolicy {
 public:
  explicit PolicyConfigDefaults(PolicyConfigFactory factory = SystemPolicyConfigFactory());
  Answer SetDefault(const std::string& id, mixer::EndpointRole role) override;

 private:
  PolicyConfigFactory factory_;
};

}  // namespace win32
