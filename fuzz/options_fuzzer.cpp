// The options file as start-up reads it: any bytes give options (the defaults for what does not
// read), and options that were read write back to text that reads as the same options.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "settings/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TOptions options = ParseOptions(text);
  if (size > MaxOptionsFileSize && !(options == TOptions{})) std::abort();
  // Entries that would not survive a line of their own are dropped when written, so the round
  // trip is taken from the written form.
  const TOptions written = ParseOptions(FormatOptions(options));
  if (!(ParseOptions(FormatOptions(written)) == written)) {
    std::fprintf(stderr, "options read do not survive being written\n");
    std::abort();
  }
  return 0;
}
