// The options file as start-up reads it: any bytes give options (the defaults for what does not
// read), within the limits the program relies on, and options that were read write back to text
// that reads as the same options.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/asciicase.h"
#include "settings/options.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Each device once among the rules, each scene name once ignoring case, the lists within bounds.
void CheckLimits(const TOptions& options) {
  if (options.DeviceRules.size() > MaxDeviceRules) Fail("too many device rules");
  for (std::size_t i = 0; i < options.DeviceRules.size(); ++i) {
    const TDeviceRule& rule = options.DeviceRules[i];
    if (rule.Device.empty() || (!rule.Cap && !rule.Arrival)) Fail("a rule that says nothing");
    for (std::size_t j = 0; j < i; ++j)
      if (options.DeviceRules[j].Device == rule.Device) Fail("a device's rule twice");
  }
  if (options.Scenes.size() > MaxScenes) Fail("too many scenes");
  std::size_t lines = 0;
  for (std::size_t i = 0; i < options.Scenes.size(); ++i) {
    const TScene& scene = options.Scenes[i];
    if (scene.Name.empty() || scene.Name.size() > MaxSceneName) Fail("a scene's name");
    for (std::size_t j = 0; j < i; ++j)
      if (FoldAsciiCase(options.Scenes[j].Name) == FoldAsciiCase(scene.Name))
        Fail("a scene's name twice");
    lines += scene.Lines.size();
  }
  if (lines > MaxSceneLines) Fail("too many scene lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TOptions options = ParseOptions(text);
  if (size > MaxOptionsFileSize && !(options == TOptions{})) std::abort();
  CheckLimits(options);
  // Entries that would not survive a line of their own are dropped when written, so the round
  // trip is taken from the written form.
  const TOptions written = ParseOptions(FormatOptions(options));
  if (!(ParseOptions(FormatOptions(written)) == written))
    Fail("options read do not survive being written");
  return 0;
}
