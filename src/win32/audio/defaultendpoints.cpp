/*
 * Sets a default endpoint by making the policy object afresh, asking it for its interface and
 * calling it with the wide id and the role. Make does the first two steps for both Answers and
 * SetDefault. They share answers_, which Answers fills and SetDefault reads, so a known refusal
 * ends a later SetDefault before an object is made.
 */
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
  // Console comes here through its break, and so would a value outside the enumeration.
  return eConsole;
}

std::string Hex(HRESULT answer) {
  char text[16];
  wsprintfA(text, "0x%08lX", static_cast<unsigned long>(answer));
  return text;
}

// Answers that will not change while the program runs.
bool Definite(HRESULT answer) {
  // E_POINTER, for instance, is not in this list, so after it Answers returns false but asks again
  // at its next call.
  return answer == S_OK || answer == E_NOINTERFACE || answer == REGDB_E_CLASSNOTREG;
}

}  // namespace

PolicyConfigFactory SystemPolicyConfigFactory() {
  return [](IUnknown** made) {
    return CoCreateInstance(CLSID_PolicyConfigClient, nullptr, CLSCTX_ALL, IID_IUnknown,
                            reinterpret_cast<void**>(made));
  };
}

PolicyConfigDefaults::PolicyConfigDefaults(PolicyConfigFactory factory)
    : factory_(std::move(factory)) {}

// On success the caller owns one reference to the interface; the IUnknown it was asked from is let
// go on return.
HRESULT PolicyConfigDefaults::Make(IPolicyConfig** policy) {
  *policy = nullptr;
  ComRef<IUnknown> object;
  HRESULT made = factory_ ? factory_(object.Put()) : REGDB_E_CLASSNOTREG;
  // A factory that reports success but hands over nothing counts as failed, as the next step calls
  // through the object.
  if (SUCCEEDED(made) && !object) made = E_POINTER;
  if (FAILED(made)) return made;
  const HRESULT asked = object->QueryInterface(IID_IPolicyConfig, reinterpret_cast<void**>(policy));
  if (FAILED(asked)) return asked;
  return *policy ? S_OK : E_POINTER;
}

bool PolicyConfigDefaults::Answers() {
  if (answers_) return *answers_;
  ComRef<IPolicyConfig> policy;
  const HRESULT answer = Make(policy.Put());
  diag::Log([&] { return "devices: the policy object answers " + Hex(answer); });
  if (Definite(answer)) answers_ = SUCCEEDED(answer);
  return SUCCEEDED(answer);
}

mixer::DefaultEndpointPolicy::Answer PolicyConfigDefaults::SetDefault(const std::string& id,
                                                                      mixer::EndpointRole role) {
  // An empty answers_ is not equal to false, so before any definite answer the attempt is still
  // made.
  if (answers_ == false) return Answer::Unavailable;
  ComRef<IPolicyConfig> policy;
  const HRESULT made = Make(policy.Put());
  if (FAILED(made)) {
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
    // Refused means the object was there and the call failed; Unavailable means there was no
    // object to call.
    return Answer::Refused;
  }
  return Answer::Done;
}

}  // namespace win32
