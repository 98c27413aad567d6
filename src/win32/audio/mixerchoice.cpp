#include "win32/audio/mixerchoice.h"

#include <string>

#include "base/diaglog.h"

#include "win32/audio/coreaudiodriver.h"
#include "win32/audio/winmmdriver.h"

namespace win32 {

std::unique_ptr<mixer::MixerDriver> CreateMixerDriver() {
  if (auto coreAudio = CreateSystemCoreAudioMixerDriver()) {
    diag::Log([&] {
      return "mixer driver: Core Audio, " + std::to_string(coreAudio->GetNumDevs()) + " devices";
    });
    return coreAudio;
  }
  auto winmm = std::make_unique<WinmmMixerDriver>();
  diag::Log([&] {
    return "mixer driver: winmm (Core Audio unavailable), " + std::to_string(winmm->GetNumDevs()) +
           " devices";
  });
  return winmm;
}

}  // namespace win32
