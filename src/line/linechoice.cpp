// The chosen line kept by identity: at start, on the user's choice, after every device change.
#include "line/linechoice.h"

#include <algorithm>

#include "mixer/audiomixer.h"

std::string DeviceName(mixer::MixerDriver& driver, std::int32_t device) {
  mixer::MixerCaps caps;
  if (device < 0 || driver.GetDevCaps(static_cast<std::uint32_t>(device), caps) != 0) return {};
  return mixer::GetText(caps.szPname);
}

std::int32_t FindDevice(mixer::MixerDriver& driver, const std::string& identity) {
  if (identity.empty()) return -1;
  const std::uint32_t count = std::min<std::uint32_t>(driver.GetNumDevs(), 0x7FFFFFFF);
  for (std::uint32_t device = 0; device < count; ++device) {
    if (driver.DeviceIdentity(device) == identity) return static_cast<std::int32_t>(device);
  }
  return -1;
}

std::int32_t FindLine(mixer::MixerDriver& driver, std::int32_t device,
                      const std::string& identity) {
  if (device < 0 || identity.empty()) return -1;
  // Lines are numbered from 0 without gaps: the first without an identity ends the search.
  for (std::int32_t line = 0; line < static_cast<std::int32_t>(mixer::MaxListedLines); ++line) {
    const std::string found = driver.LineIdentity(static_cast<std::uint32_t>(device), 0, line);
    if (found.empty()) break;
    if (found == identity) return line;
  }
  return -1;
}

TResolvedLine ResolveChoice(const TLineChoice& choice, std::int32_t recordMixer,
                            mixer::MixerDriver& driver) {
  if (!choice.ByIdentity()) return {recordMixer, choice.Destination, choice.Connection};
  const std::int32_t device = FindDevice(driver, choice.Device);
  if (device < 0) return {0, 0, -1, true};
  if (choice.Line.empty()) return {device, choice.Destination, choice.Connection};
  const std::int32_t line = FindLine(driver, device, choice.Line);
  if (line < 0) return {device, 0, -1, false, true};
  return {device, 0, line};
}

TLineChoice ChoiceAtStart(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                          const std::optional<TLineIdentity>& file, mixer::MixerDriver& driver) {
  const bool identifies = !driver.DeviceIdentity(0).empty();
  if (identifies && file && file->RecordMixer == mixer && file->RecordDestination == destination &&
      file->RecordConnection == connection) {
    return {file->Device,     file->DeviceName, file->Destination,
            file->Connection, file->Program,    file->ProgramName};
  }
  TLineChoice choice{{}, {}, destination, connection, {}, {}};
  if (identifies && mixer >= 0 && destination >= 0) {
    const auto device = static_cast<std::uint32_t>(mixer);
    choice.Device = driver.DeviceIdentity(device);
    choice.DeviceName = DeviceName(driver, mixer);
    choice.Line = driver.LineIdentity(device, static_cast<std::uint32_t>(destination), connection);
  }
  return choice;
}
