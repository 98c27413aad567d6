#pragma once
// Lines and devices found by what a script calls them: an identity, or a name in any case, an
// exact name before a unique beginning.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sound/lines.h"

namespace script {

// A line's identity as scripts write it: a device's own line is its device's identity, a
// program's line "device|program", any other line "device:destination:source" (the device by
// identity, or by number where the driver names none, as under winmm).
std::string IdentityText(const sound::LineId& id);

// Something a script may name.
struct Named {
  std::string Id;
  // The names it answers to, whole or by their beginning.
  std::vector<std::string> Names;
  // The names it answers to only whole.
  std::vector<std::string> WholeNames;
  // How a list of several that match shows it.
  std::string Shown;
  // Several that match with the same group are one match, the first listed: a program is listed
  // under every device it plays on, and under the default output too.
  std::string Group;
};

struct Found {
  enum class Kind { One, None, Several };
  Kind What = Kind::None;
  std::size_t Index = 0;
  // For Several: how each that matched is shown.
  std::vector<std::string> Matches;
};

Found FindNamed(const std::vector<Named>& all, std::string_view text);

// A line a script may name, with the names it answers to.
struct NamedLine {
  sound::ListedLine Line;
  std::string Device;  // its device's name
  std::string Name;    // its own name as shown: the device's for a device's own line
  Named Names;
};

// Every line the tree lists, with its device's and destination's texts: a device's own line
// answers to the device's name, any other line to its own name and "device/line", and whole to
// "device/destination/line" and "destination/line" (as beginnings those would match every line
// of a destination). A program's lines make one group.
std::vector<NamedLine> NamedLines(const std::vector<sound::ListedDevice>& devices);

// The text "several lines are named so: a, b" or "no line is named so" for what found.
std::string NotFoundText(std::string_view what, std::string_view text, const Found& found);

}  // namespace script
