#pragma once
// A change notice as a mixer driver hands it to its notify sink, for the tests to record and
// compare.

#include <cstdint>
#include <ostream>

#include "mixer/mixerdriver.h"

namespace support {

struct Notice {
  std::uint32_t message;
  mixer::MixerHandle handle;
  std::uint32_t id;
  bool operator==(const Notice&) const = default;
};

inline void PrintTo(const Notice& n, std::ostream* os) {
  *os << "{0x" << std::hex << n.message << std::dec << ", handle " << n.handle << ", id " << n.id
      << "}";
}

}  // namespace support
