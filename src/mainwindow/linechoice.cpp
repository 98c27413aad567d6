// The chosen line kept by identity: at start, on the user's choice, after every device change.
#include "mainwindow/linechoice.h"

#include "base/diaglog.h"
#include "mainwindow/form1.h"

namespace {

// Texts of the hint while the chosen line is not the one under control.
constexpr const char* NotConnectedText = "not connected";
constexpr const char* NotPlayingText = "not playing";
constexpr const char* NoDeviceText = "no device";

}  // namespace

// Gives an empty string for a negative number or when the driver answers with an error. The sign
// is tested before the cast, which would turn -1 into 4294967295.
std::string DeviceName(mixer::MixerDriver& driver, std::int32_t device) {
  mixer::MixerCaps caps;
  if (device < 0 || driver.GetDevCaps(static_cast<std::uint32_t>(device), caps) != 0) return {};
  return mixer::GetText(caps.szPname);
}

std::int32_t FindDevice(mixer::MixerDriver& driver, const std::string& identity) {
  // Without this test an empty identity would match the first device that reports none.
  if (identity.empty()) return -1;
  // The cap keeps each device number within std::int32_t, where -1 stays free to mean not found.
  const std::uint32_t count = std::min<std::uint32_t>(driver.GetNumDevs(), 0x7FFFFFFF);
  for (std::uint32_t device = 0; device < count; ++device) {
    if (driver.DeviceIdentity(device) == identity) return static_cast<std::int32_t>(device);
  }
  return -1;
}

// Searches destination 0 only, so the number returned is a connection there; ResolveChoice pairs
// it with destination 0.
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

// Turns the choice into the numbers that hold now. With the device found as number 2 and its line
// as 3 the result is 2, 0, 3; with the program gone it is 2, 0, -1 and LineAbsent; with the device
// gone it is 0, 0, -1 and Absent.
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

// The identity file counts only when its recorded numbers equal the three passed in. With 1, 0, 2
// passed and 1, 0, 3 in the file, the file is passed over and the identities are read from what
// stands at 1, 0, 2 now.
TLineChoice ChoiceAtStart(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                          const std::optional<TLineIdentity>& file, mixer::MixerDriver& driver) {
  // Device 0 answers for the whole driver; when its identity is empty, the choice below keeps its
  // numbers alone.
  const bool identifies = !driver.DeviceIdentity(0).empty();
  if (identifies && file && file->RecordMixer == mixer && file->RecordDestination == destination &&
      file->RecordConnection == connection) {
    return {file->Device,     file->DeviceName, file->Destination,
            file->Connection, file->Program,    file->ProgramName};
  }
  TLineChoice choice{{}, {}, destination, connection, {}, {}};
  // Negative numbers are kept out because the casts below would make them huge unsigned ones.
  if (identifies && mixer >= 0 && destination >= 0) {
    const auto device = static_cast<std::uint32_t>(mixer);
    choice.Device = driver.DeviceIdentity(device);
    choice.DeviceName = DeviceName(driver, mixer);
    choice.Line = driver.LineIdentity(device, static_cast<std::uint32_t>(destination), connection);
  }
  return choice;
}

void TForm1::LoadLineChoice() {
  Choice = ChoiceAtStart(Settings.LineMixer, Settings.LineDestination, Settings.LineConnection,
                         LoadLineIdentity(), AudioMixer.Driver());
  diag::Log([&] {
    return Choice.ByIdentity()
               ? "line: device \"" + Choice.Device + "\" (" + Choice.DeviceName + "), line " +
                     std::to_string(Choice.Destination) + ", " + std::to_string(Choice.Connection)
               : std::string("line: by number");
  });
}

void TForm1::ShowChosenLine(std::int32_t recordMixer) {
  const TResolvedLine line = ResolveChoice(Choice, recordMixer, AudioMixer.Driver());
  std::int32_t m = line.Mixer;
  std::int32_t d = line.Destination;
  std::int32_t c = line.Connection;
  if (!IsValidLine(m, d, c)) {
    m = 0;
    d = 0;
    c = -1;
  }
  // Set before the tree and the line are refreshed, so that LineNote speaks of this resolution
  // from here on.
  ChoiceAbsent = line.Absent;
  LineAbsent = line.LineAbsent;
  // The name shown while the device is absent is the one it had when last seen.
  if (!line.Absent && Choice.ByIdentity()) Choice.DeviceName = DeviceName(AudioMixer.Driver(), m);
  diag::Log([&] {
    return "line under control: " + std::to_string(m) + ", " + std::to_string(d) + ", " +
           std::to_string(c) +
           (line.Absent       ? " (chosen device absent)"
            : line.LineAbsent ? " (chosen program not playing)"
                              : "");
  });
  RefreshMixerTree(m, d, c);
  SetCurrentLine(m, d, c);
  if (!line.Absent && !line.LineAbsent && !Choice.Line.empty()) {
    Choice.LineName = CurrentLine.ConnectionName;
  }
}

// Only records the choice; the line is put under control elsewhere.
void TForm1::ChooseLine(std::int32_t mixerIndex, std::int32_t destination,
                        std::int32_t connection) {
  Choice.Device = AudioMixer.Driver().DeviceIdentity(static_cast<std::uint32_t>(mixerIndex));
  Choice.DeviceName = DeviceName(AudioMixer.Driver(), mixerIndex);
  Choice.Destination = destination;
  Choice.Connection = connection;
  Choice.Line = destination < 0 ? std::string()
                                : AudioMixer.Driver().LineIdentity(
                                      static_cast<std::uint32_t>(mixerIndex),
                                      static_cast<std::uint32_t>(destination), connection);
  // The name comes from the selected node, so the chosen line's node must still be selected when
  // this runs.
  const ui::TreeNode* node = TreeView.Selected();
  Choice.LineName = node ? node->Text() : std::string();
  ChoiceAbsent = false;
  LineAbsent = false;
}

void TForm1::AudioMixerDevicesChange() {
  ShowChosenLine(CurrentLine.Mixer);
}

// Choice.Line and Choice.LineName go out as Program and ProgramName, the reverse of what
// ChoiceAtStart does. The Record fields that it compares are not filled here.
std::optional<TLineIdentity> TForm1::LineIdentity() const {
  if (!Choice.ByIdentity()) return std::nullopt;
  TLineIdentity identity;
  identity.Device = Choice.Device;
  identity.DeviceName = Choice.DeviceName;
  identity.Destination = Choice.Destination;
  identity.Connection = Choice.Connection;
  identity.Program = Choice.Line;
  identity.ProgramName = Choice.LineName;
  return identity;
}

// The absent device is asked about first, giving for example "Speakers: not connected". An empty
// result means there is nothing to add to the hint.
std::string TForm1::LineNote() const {
  if (ChoiceAbsent) return Choice.DeviceName + ": " + NotConnectedText;
  if (LineAbsent) return Choice.LineName + ": " + NotPlayingText;
  if (Choice.ByIdentity() && LineMissing) return NoDeviceText;
  return {};
}
