#pragma once
// A command of the console companion carried out with no program running: the companion reads
// the settings for the line under control (and never writes them), does the job and ends.

#include "platform/services.h"
#include "script/command.h"
#include "script/request.h"

script::Reply RunAlone(platform::Services& services, const script::Command& command);
