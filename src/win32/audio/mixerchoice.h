#pragma once

#include <memory>

#include "mixer/mixerdriver.h"

namespace win32 {

// Core Audio where it answers, for the volume of what the user hears; winmm otherwise (Windows
// XP, and Wine, whose endpoint volume is not implemented). COM must be initialised on the
// calling thread.
std::unique_ptr<mixer::MixerDriver> CreateMixerDriver();

}  // namespace win32
