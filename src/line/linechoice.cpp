// The chosen line kept by identity: at start, on the user's choice, after every device change.
#include "line/linechoice.h"

namespace {

// The first device's master line, or its numbers alone where there is none.
sound::ListedLine FirstMaster(sound::Lines& lines) {
  const sound::LineId master = lines.IdAtRecord(0, 0, -1);
  if (const std::optional<sound::ListedLine> found = lines.Find(master)) return *found;
  sound::ListedLine line;
  line.Connection = -1;
  line.Id = master;
  return line;
}

}  // namespace

TResolvedLine ResolveChoice(const TLineChoice& choice, std::int32_t recordMixer,
                            sound::Lines& lines) {
  TResolvedLine resolved;
  sound::LineId id;
  if (choice.ByIdentity()) {
    id.Device = choice.Device;
    id.Destination = choice.Destination;
    id.Connection = choice.Connection;
    id.Program = choice.Line;
  } else {
    id = lines.IdAtRecord(recordMixer, choice.Destination, choice.Connection);
    // Under a driver that names no devices, a record's line is its numbers.
    id.Device.clear();
    id.Program.clear();
  }
  if (std::optional<sound::ListedLine> found = lines.Find(id)) {
    resolved.Line = std::move(*found);
    return resolved;
  }
  // Not there: whether its device is tells what stands in.
  sound::LineId device = id;
  device.Destination = 0;
  device.Connection = -1;
  device.Program.clear();
  std::optional<sound::ListedLine> master = choice.ByIdentity() ? lines.Find(device) : std::nullopt;
  if (choice.ByIdentity() && !master) {
    resolved.Absent = true;
  } else if (master && !choice.Line.empty()) {
    resolved.LineAbsent = true;
  }
  resolved.Line = resolved.LineAbsent ? std::move(*master) : FirstMaster(lines);
  return resolved;
}

TLineChoice ChoiceAtStart(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                          const std::optional<TLineIdentity>& file, sound::Lines& lines) {
  const bool identifies = lines.IdentifiesDevices();
  if (identifies && file && file->RecordMixer == mixer && file->RecordDestination == destination &&
      file->RecordConnection == connection) {
    return {file->Device,     file->DeviceName, file->Destination,
            file->Connection, file->Program,    file->ProgramName};
  }
  TLineChoice choice{{}, {}, destination, connection, {}, {}};
  if (identifies && mixer >= 0 && destination >= 0) {
    const sound::LineId id = lines.IdAtRecord(mixer, destination, connection);
    choice.Device = id.Device;
    choice.DeviceName = lines.DeviceName(id);
    choice.Line = id.Program;
  }
  return choice;
}
