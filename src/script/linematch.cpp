/*
 * Finds the line a script means by a piece of text. NamedLines flattens the tree of devices,
 * destinations and lines into one list, giving each line its identity, its names and a text to
 * show; FindNamed searches such names, and NotFoundText words the error when the search gives no
 * single match. Found::Index counts in the vector that was searched, so a caller has to keep that
 * in step with its own list.
 */
#include "script/linematch.h"

#include <algorithm>

#include "base/asciicase.h"

namespace script {

std::string IdentityText(const sound::LineId& id) {
  const std::string device = id.IdentifiesDevice() ? id.Device : std::to_string(id.DeviceNumber);
  if (id.IsProgram()) return device + "|" + id.Program;
  // The short form needs a device identity. Device number 0 without one gives "0:0:-1" for its own
  // line.
  if (id.IdentifiesDevice() && id.Destination == 0 && id.Connection == -1) return device;
  return device + ":" + std::to_string(id.Destination) + ":" + std::to_string(id.Connection);
}

Found FindNamed(const std::vector<Named>& all, std::string_view text) {
  const std::string wanted = FoldAsciiCase(text);
  Found found;
  // Each name begins with the empty text, so without this the last pass would match everything.
  if (wanted.empty()) return found;
  // Runs one pass over all entries, starting afresh, and tells whether anything matched. A pass
  // that matches several also ends the search: two lines with the same exact name are reported as
  // several, and no later pass is tried.
  const auto collect = [&](auto&& matches) {
    found = {};
    std::vector<std::string> groups;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!matches(all[i])) continue;
      const std::string& group = all[i].Group;
      // Entries without a group each count by themselves. A program listed under three devices
      // counts once, with Index at the first.
      if (!group.empty()) {
        if (std::find(groups.begin(), groups.end(), group) != groups.end()) continue;
        groups.push_back(group);
      }
      if (found.Matches.empty()) found.Index = i;
      found.Matches.push_back(all[i].Shown);
    }
    found.What = found.Matches.empty()       ? Found::Kind::None
                 : found.Matches.size() == 1 ? Found::Kind::One
                                             : Found::Kind::Several;
    return found.What != Found::Kind::None;
  };
  const auto anyName = [](const std::vector<std::string>& names, auto&& test) {
    for (const std::string& name : names)
      if (test(FoldAsciiCase(name))) return true;
    return false;
  };
  if (collect([&](const Named& named) { return FoldAsciiCase(named.Id) == wanted; })) return found;
  const auto whole = [&](const std::string& name) { return name == wanted; };
  if (collect([&](const Named& named) {
        return anyName(named.Names, whole) || anyName(named.WholeNames, whole);
      }))
    return found;
  // Only Names are tried by their beginning: "head" finds "Headphones" alone, but gives several
  // when "Headset" is listed too.
  collect([&](const Named& named) {
    return anyName(named.Names, [&](const std::string& name) { return name.starts_with(wanted); });
  });
  return found;
}

std::vector<NamedLine> NamedLines(const std::vector<sound::ListedDevice>& devices) {
  std::vector<NamedLine> lines;
  for (const sound::ListedDevice& device : devices) {
    for (const sound::ListedDestination& destination : device.Destinations) {
      for (const sound::ListedLine& line : destination.Lines) {
        // The reference holds only until the next emplace_back, which may move the elements, so
        // each line is filled in completely within its own turn.
        NamedLine& named = lines.emplace_back();
        named.Line = line;
        // The listing leaves these to its device and destination; whoever is handed the line
        // (the level display among them) names it by them.
        named.Line.MixerName = device.Name;
        named.Line.DestinationName = destination.Name;
        named.Device = device.Name;
        named.Names.Id = IdentityText(line.Id);
        const std::string own = line.ConnectionName;
        const bool deviceLine = destination.Number == 0 && line.Connection == -1;
        named.Name = deviceLine ? device.Name : own;
        if (deviceLine) named.Names.Names.push_back(device.Name);
        if (!deviceLine) named.Names.Names.push_back(own);
        named.Names.Names.push_back(device.Name + "/" + own);
        // A playback line and a recording source often share a name: the destination tells them
        // apart, and past the first destination the list shows it so.
        if (!deviceLine) {
          named.Names.WholeNames.push_back(device.Name + "/" + destination.Name + "/" + own);
          named.Names.WholeNames.push_back(destination.Name + "/" + own);
        }
        // The program's identity is the group, so its lines under different devices make one match
        // in FindNamed.
        if (line.Id.IsProgram()) named.Names.Group = line.Id.Program;
        // The identity is appended below, so even entries with equal names can be told apart in an
        // error and picked by it.
        const std::string shown = deviceLine ? device.Name
                                  : destination.Number > 0
                                      ? device.Name + "/" + destination.Name + "/" + own
                                      : device.Name + "/" + own;
        named.Names.Shown = shown + " (" + named.Names.Id + ")";
      }
    }
  }
  return lines;
}

std::string NotFoundText(std::string_view what, std::string_view text, const Found& found) {
  // Meant for a search that gave no single match: anything but Several is worded as nothing found.
  if (found.What != Found::Kind::Several)
    return "no " + std::string(what) + " is named \"" + std::string(text) + "\"";
  std::string names;
  for (const std::string& name : found.Matches) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return "several " + std::string(what) + "s are named \"" + std::string(text) + "\": " + names;
}

}  // namespace script
