#include "win32/audio/defaultendpoints.h"

#include <string>
#include <utility>

#include "base/diaglog.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudiotext.h"

namespace win32 {

namespace {

ERole RoleOf(mixer::EndpointRole role) {
  switch (role) {
    case mixer::EndpointRole::Multimedia:
      return eMultimedia;
    case mixer::EndpointRole::Communications:
      return eCommunications;
    case mixer::EndpointRole::Console:
      break;
  }
  return eConsole;
}

std::string Hex(HRESULT answer) {
  char text[16];
  wsprintfA(text, "0x%08lX", static_cast<unsigned long>(answer));
  return text;
}

}  // namespace

PolicyConfigFactory SystemPolicyConfigFactory() {
  return [](IPolicyConfig** made) {
    return CoCreateInstance(CLSID_PolicyConfigClient, nullptr, CLSCTX_ALL, IID_IPolicyConfig,
                            reinterpret_cast<void**>(made));
  };
}

PolicyConfigDefaults::PolicyConfigDefaults(PolicyConfigFactory factory)
    : factory_(std::move(factory)) {}

mixer::DefaultEndpointPolicy::Answer PolicyConfigDefaults::SetDefault(const std::string& id,
                                                                      mixer::EndpointRole role) {
  ComRef<IPolicyConfig> policy;
  const HRESULT made = factory_ ? factory_(policy.Put()) : E_NOINTERFACE;
  if (FAILED(made) || !policy) {
    diag::Log([&] { return "devices: no policy object, " + Hex(made); });
    return Answer::Unavailable;
  }
  const std::wstring wide = Wide(id);
  const HRESULT answer = policy->SetDefaultEndpoint(wide.c_str(), RoleOf(role));
  if (FAILED(answer)) {
    diag::Log([&] {
      return "devices: " + id + " not made the default for role " +
             std::to_string(static_cast<int>(RoleOf(role))) + ", " + Hex(answer);
    });
    return Answer::Refused;
  }
  return Answer::Done;
}

}  // namespace win32
