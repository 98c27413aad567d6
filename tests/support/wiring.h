#pragma once
// The services of one test process, wired from whatever objects stand in for them: each object
// fills the field of the interface it implements, so host fakes and the real Windows services
// are wired the same way.

#include "mixer/defaultendpoint.h"
#include "mixer/mixerdriver.h"
#include "platform/services.h"

namespace wiring {

inline void Fill(platform::Services& s, platform::SingleInstance& part) {
  s.Instance = &part;
}
inline void Fill(platform::Services& s, platform::ProgramLocation& part) {
  s.Location = &part;
}
inline void Fill(platform::Services& s, mixer::MixerDriver& part) {
  s.Mixer = &part;
}
inline void Fill(platform::Services& s, mixer::DefaultEndpointPolicy& part) {
  s.DefaultEndpoints = &part;
}
inline void Fill(platform::Services& s, platform::Registry& part) {
  s.Registry = &part;
}
inline void Fill(platform::Services& s, platform::Shell& part) {
  s.Shell = &part;
}
inline void Fill(platform::Services& s, platform::Sound& part) {
  s.Sound = &part;
}
inline void Fill(platform::Services& s, platform::KeyState& part) {
  s.Keys = &part;
}
inline void Fill(platform::Services& s, platform::SkinFolders& part) {
  s.Skins = &part;
}
inline void Fill(platform::Services& s, platform::HotKeys& part) {
  s.HotKeys = &part;
}
inline void Fill(platform::Services& s, platform::LanguageFiles& part) {
  s.Languages = &part;
}

inline void Fill(platform::Services& s, platform::Foreground& part) {
  s.Foreground = &part;
}

}  // namespace wiring

// Services with a field for each object given; the fields of those not given stay null.
template <class... Parts>
platform::Services WireServices(Parts&... parts) {
  platform::Services services;
  (wiring::Fill(services, parts), ...);
  return services;
}
