#pragma once

#include "platform/services.h"

namespace ui {
class Backend;
}

inline constexpr const char* InstanceMutexName = "lorvanquil_mutex";

// The policy's switches of Windows' default devices follow the options file, as it stands at
// each switch (the communications device kept or not). Nothing where there is no policy.
void SwitchDevicesAsTheOptionsSay(mixer::DefaultEndpointPolicy* policy);

// The whole life of the process: settings, the single-instance test, the hidden main window and
// its message loop. Returns the exit code, 0 on every path.
int ProgramMain(platform::Services& services, ui::Backend* backend);
