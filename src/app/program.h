#pragma once

#include "platform/services.h"

namespace ui {
class Backend;
}

inline constexpr const char* InstanceMutexName = "lorvanquil_mutex";

// The whole life of the process: settings, the single-instance test, the hidden main window and
// its message loop. Returns the exit code, 0 on every path.
int ProgramMain(platform::Services& services, ui::Backend* backend);
