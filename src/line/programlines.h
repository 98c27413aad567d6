#pragma once
// The programs' lines of a device, and reading and writing a line that is not the one under
// control, in the positions the panel shows (volume 0..100, balance 0..60).

#include <cstdint>
#include <string>
#include <vector>

#include "line/currentline.h"
#include "line/linemodel.h"
#include "mixer/audiomixer.h"

// A program's line as the devices list it now.
struct TProgramLine {
  // By list positions, named as the tree names it: the device, the destination, the program.
  TxMixerControls Line;
  std::string Device;   // MixerDriver::DeviceIdentity
  std::string Program;  // MixerDriver::LineIdentity
};

// The lines of device that belong to programs, in list order; none under a driver that cannot
// tell programs apart. The device open before stays open.
std::vector<TProgramLine> ProgramLines(mixer::TAudioMixer& mixer, std::int32_t device);

// Reads line into state (volume, balance, mute; the balance stays where it was when the louder
// level is 0). False when the line answers nothing (a program that ended meanwhile).
bool ReadLineState(mixer::TAudioMixer& mixer, const TxMixerControls& line, TLineState& state);
// Writes the levels and the switch of state to line in one write.
void WriteLineState(mixer::TAudioMixer& mixer, const TxMixerControls& line,
                    const TLineState& state);
