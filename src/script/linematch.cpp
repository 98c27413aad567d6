#include "script/linematch.h"

#include "base/asciicase.h"

namespace script {

std::string IdentityText(const sound::LineId& id) {
  const std::string device = id.IdentifiesDevice() ? id.Device : std::to_string(id.DeviceNumber);
  if (id.IsProgram()) return device + "|" + id.Program;
  if (id.IdentifiesDevice() && id.Destination == 0 && id.Connection == -1) return device;
  return device + ":" + std::to_string(id.Destination) + ":" + std::to_string(id.Connection);
}

Found FindNamed(const std::vector<Named>& all, std::string_view text) {
  const std::string wanted = FoldAsciiCase(text);
  Found found;
  if (wanted.empty()) return found;
  const auto collect = [&](auto&& matches) {
    found = {};
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!matches(all[i])) continue;
      if (found.Matches.empty()) found.Index = i;
      found.Matches.push_back(all[i].Shown);
    }
    found.What = found.Matches.empty()       ? Found::Kind::None
                 : found.Matches.size() == 1 ? Found::Kind::One
                                             : Found::Kind::Several;
    return found.What != Found::Kind::None;
  };
  const auto anyName = [](const Named& named, auto&& test) {
    for (const std::string& name : named.Names)
      if (test(FoldAsciiCase(name))) return true;
    return false;
  };
  if (collect([&](const Named& named) { return FoldAsciiCase(named.Id) == wanted; })) return found;
  if (collect([&](const Named& named) {
        return anyName(named, [&](const std::string& name) { return name == wanted; });
      }))
    return found;
  collect([&](const Named& named) {
    return anyName(named, [&](const std::string& name) { return name.starts_with(wanted); });
  });
  return found;
}

std::vector<NamedLine> NamedLines(const std::vector<sound::ListedDevice>& devices) {
  std::vector<NamedLine> lines;
  for (const sound::ListedDevice& device : devices) {
    for (const sound::ListedDestination& destination : device.Destinations) {
      for (const sound::ListedLine& line : destination.Lines) {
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
        if (destination.Number > 0) {
          named.Names.Names.push_back(device.Name + "/" + destination.Name + "/" + own);
          // As the list shows it.
          named.Names.Names.push_back(destination.Name + "/" + own);
        }
        named.Names.Shown =
            (deviceLine ? device.Name : device.Name + "/" + own) + " (" + named.Names.Id + ")";
      }
    }
  }
  return lines;
}

std::string NotFoundText(std::string_view what, std::string_view text, const Found& found) {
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
