#pragma once

#include <cstdint>
#include <string>

// The line under control, by list positions, with the texts of its three tree nodes.
struct TxMixerControls {
  std::int32_t Mixer = 0;
  std::int32_t Destination = 0;
  std::int32_t Connection = 0;
  std::string MixerName;
  std::string DestinationName;
  std::string ConnectionName;
};
