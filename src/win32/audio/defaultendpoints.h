#pragma once
// Windows' default endpoints set through the policy-configuration object, one role at a time.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "mixer/defaultendpoint.h"
#include "win32/audio/policyconfig.h"

namespace win32 {

// Makes the policy object, asked for IUnknown: CoCreateInstance in the program, stand-ins in the
// tests.
using PolicyConfigFactory = std::function<HRESULT(IUnknown** made)>;
PolicyConfigFactory SystemPolicyConfigFactory();

// COM must be initialised on the calling thread. The object is made for each call, so a system
// that loses it meanwhile is seen at once; whether it speaks IPolicyConfig is asked once.
class PolicyConfigDefaults final : public mixer::DefaultEndpointPolicy {
 public:
  explicit PolicyConfigDefaults(PolicyConfigFactory factory = SystemPolicyConfigFactory());
  Answer SetDefault(const std::string& id, mixer::EndpointRole role) override;
  // True when the object is made and answers QueryInterface for IID_IPolicyConfig. A definite
  // answer (the class is not registered, or the object does not know the interface) is kept; any
  // other failure is asked about again next time.
  bool Answers() override;

 private:
  // The object as IPolicyConfig; the HRESULT of the first step that failed.
  HRESULT Make(IPolicyConfig** policy);

  PolicyConfigFactory factory_;
  std::optional<bool> answers_;
};

}  // namespace win32
