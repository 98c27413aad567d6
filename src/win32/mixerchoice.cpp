/*
 * Chooses the mixer driver: Core Audio when one can be made, else winmm, so never null.
 */
#include "win32/mixerchoice.h"

#include "win32/coreaudio.h"
#include "win32/winmmdriver.h"

namespace win32 {

std::unique_ptr<mixer::MixerDriver> CreateMixerDriver() {
  if (auto coreAudio = CreateSystemCoreAudioMixerDriver()) return coreAudio;
  return std::make_unique<WinmmMixerDriver>();
}

}  // namespace win32
