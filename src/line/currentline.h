#pragma once

#include "sound/lines.h"

// The line under control: its identity, where the settings record numbers it, and the texts of
// its three tree nodes.
using TxMixerControls = sound::ListedLine;
