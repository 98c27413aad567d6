#pragma once
// A line of a driver that names no devices (winmm, the simulator): its numbers are its identity.

#include <cstdint>
#include <string>

#include "sound/lines.h"

inline sound::ListedLine NumberedLine(std::int32_t mixer, std::int32_t destination,
                                      std::int32_t connection, std::string mixerName = {},
                                      std::string destinationName = {},
                                      std::string connectionName = {}) {
  sound::ListedLine line;
  line.Mixer = mixer;
  line.Destination = destination;
  line.Connection = connection;
  line.MixerName = std::move(mixerName);
  line.DestinationName = std::move(destinationName);
  line.ConnectionName = std::move(connectionName);
  line.Id.DeviceNumber = mixer;
  line.Id.Destination = destination;
  line.Id.Connection = connection;
  return line;
}
