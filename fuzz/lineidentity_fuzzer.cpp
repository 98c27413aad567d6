// The line identity file as start-up reads it: any bytes give an identity or nothing, and an
// identity that was read writes back to text that reads as the same identity.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "settings/lineidentity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto identity = ParseLineIdentity(text);
  if (!identity) return 0;
  if (size > MaxLineIdentityFileSize || identity->Device.empty()) std::abort();
  const auto again = ParseLineIdentity(FormatLineIdentity(*identity));
  if (!again || !(*again == *identity)) {
    std::fprintf(stderr, "an identity read does not survive being written\n");
    std::abort();
  }
  return 0;
}
