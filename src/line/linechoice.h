#pragma once
// The line the user chose, by what its device stands for. Under a driver that can tell (Core
// Audio) the device numbers move as devices come and go, so the choice is kept by the device's
// identity and turned into numbers whenever the device list is read.

#include <cstdint>
#include <optional>
#include <string>

#include "mixer/mixerdriver.h"
#include "settings/lineidentity.h"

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

// Where a choice is found among the devices the driver lists now.
struct TResolvedLine {
  std::int32_t Mixer = 0;
  std::int32_t Destination = 0;
  std::int32_t Connection = -1;
  // The chosen device is not there: its stand-in, the default output's master line, is.
  bool Absent = false;
  // The device is there but the chosen line (a program not playing) is not: its master line is.
  bool LineAbsent = false;
};

// The driver's own name of the device, empty when it answers none.
std::string DeviceName(mixer::MixerDriver& driver, std::int32_t device);

// The device the driver lists under identity, or -1.
std::int32_t FindDevice(mixer::MixerDriver& driver, const std::string& identity);
// The source line of the device's first destination listed under identity, or -1.
std::int32_t FindLine(mixer::MixerDriver& driver, std::int32_t device, const std::string& identity);

// A choice by identity is looked up; one without is taken at its numbers (mixer is the record's
// device number then).
TResolvedLine ResolveChoice(const TLineChoice& choice, std::int32_t recordMixer,
                            mixer::MixerDriver& driver);

// The choice the settings give at start: the identity file when it belongs to the record and the
// driver identifies devices, else the record's line with the identity of the device it numbers.
TLineChoice ChoiceAtStart(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                          const std::optional<TLineIdentity>& file, mixer::MixerDriver& driver);
