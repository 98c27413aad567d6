#pragma once
// The line the user chose, by what its device stands for. Under a driver that can tell (Core
// Audio) the device numbers move as devices come and go, so the choice is kept by the device's
// identity and found again whenever the device list is read.

#include <cstdint>
#include <optional>
#include <string>

#include "settings/lineidentity.h"
#include "sound/lines.h"

struct TLineChoice {
  // Empty where the driver cannot tell: the numbers of the settings record are all there is.
  std::string Device;
  std::string DeviceName;
  std::int32_t Destination = 0;
  std::int32_t Connection = -1;
  // A line the driver tells apart by identity (a program's sound), and its name then.
  std::string Line;
  std::string LineName;

  bool ByIdentity() const { return !Device.empty(); }
};

// Where a choice is found among the devices listed now.
struct TResolvedLine {
  // The line to put under control.
  sound::ListedLine Line;
  // The chosen device is not there: its stand-in, the default output's master line, is.
  bool Absent = false;
  // The device is there but the chosen line (a program not playing) is not: its master line is.
  bool LineAbsent = false;
};

// A choice by identity is looked up; one without is taken at its numbers (recordMixer is the
// record's device number then). A line that is not there gives the first device's master line.
TResolvedLine ResolveChoice(const TLineChoice& choice, std::int32_t recordMixer,
                            sound::Lines& lines);

// The choice the settings give at start: the identity file when it belongs to the record and the
// driver identifies devices, else the record's line with the identity of the device it numbers.
TLineChoice ChoiceAtStart(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                          const std::optional<TLineIdentity>& file, sound::Lines& lines);
