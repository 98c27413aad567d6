/*
 * Translates the program's line ids into requests on Endpoints, and the answers into listings and
 * line states. An id is resolved at each call, first to a device identity, then to the device's
 * present number or to an EndpointLine, because numbers and connections are only positions in the
 * present list. The constructor registers this object as listener and watches device 0, and the
 * destructor undoes both, so the Endpoints must outlive it. Changes arrive through the listener's
 * two callbacks and leave through News().
 */
#include "mixer/endpointlines.h"

#include <algorithm>

#include "base/diaglog.h"
#include "mixer/audiomixer.h"
#include "mixer/levels.h"
#include "mixer/mixerlines.h"

namespace mixer {

namespace {

// Names as the tree's fields hold them: up to the first NUL, at most this many characters.
constexpr std::size_t NameChars = 63;

// Without a NUL, find gives npos and the minimum is NameChars: an 80-character name keeps its
// first 63 characters, and "ab" followed by a NUL and more keeps "ab".
std::string Cut(const std::string& name) {
  return name.substr(0, std::min(name.find('\0'), NameChars));
}

const char* AnswerText(EndpointAnswer answer) {
  switch (answer) {
    case EndpointAnswer::Done:
      return "done";
    case EndpointAnswer::Failed:
      return "failed";
    case EndpointAnswer::NoDevice:
      return "no device";
    case EndpointAnswer::NoLine:
      return "no such line";
    case EndpointAnswer::BadRequest:
      return "bad request";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

// A request the system did not carry out, in the log while it is on.
void LogAnswer(const char* what, const EndpointLine& line, EndpointAnswer answer) {
  if (answer == EndpointAnswer::Done) return;
  diag::Log([&] {
    return std::string("endpoint ") + what + " " + line.Device +
           (line.Program.empty() ? "" : " program " + line.Program) + ": " + AnswerText(answer);
  });
}

}  // namespace

// The lambda captures the parameter, not endpoints_, since the base class is built before this
// class's members.
EndpointLines::EndpointLines(Endpoints& endpoints, DefaultEndpointPolicy* policy)
    : SharedLines(
          [&endpoints](EndpointChoices& choices) { return endpoints.ListEndpoints(choices); },
          policy),
      endpoints_(endpoints) {
  endpoints_.SetListener(this);
  // Device 0 until a line is watched, as the lines over a mixer start.
  endpoints_.Watch(endpoints_.DeviceIdentity(0));
}

EndpointLines::~EndpointLines() {
  // The listener goes first, so that no news reaches an object being torn down; the empty identity
  // then ends the watch.
  endpoints_.SetListener(nullptr);
  endpoints_.Watch({});
}

int EndpointLines::DeviceCount() {
  return static_cast<int>(endpoints_.DeviceCount());
}

bool EndpointLines::IdentifiesDevices() {
  return true;
}

// An identity the line carries wins over its number, which may name another device by now. It is
// handed back without a look at the list, so an endpoint that is away still has its identity here;
// NumberOf is what tells whether it is there.
std::string EndpointLines::IdentityOf(const sound::LineId& line) const {
  if (line.IdentifiesDevice()) return line.Device;
  if (line.DeviceNumber < 0) return {};
  return endpoints_.DeviceIdentity(static_cast<std::uint32_t>(line.DeviceNumber));
}

// Searches the present devices for the identity, so a line saved as device 3 is found at 2 once an
// endpoint before it has left, and gives -1 while its own endpoint is away.
std::int32_t EndpointLines::NumberOf(const sound::LineId& line) const {
  const std::string identity = IdentityOf(line);
  if (identity.empty()) return -1;
  for (std::uint32_t device = 0; device < endpoints_.DeviceCount(); ++device) {
    if (endpoints_.DeviceIdentity(device) == identity) return static_cast<std::int32_t>(device);
  }
  return -1;
}

std::optional<EndpointLine> EndpointLines::LineOf(const sound::LineId& line) const {
  EndpointLine found{IdentityOf(line), line.Program};
  if (found.Device.empty()) return std::nullopt;
  // Besides the programs' lines, a device has its own line only.
  if (!line.IsProgram() && (line.Destination != 0 || line.Connection != -1)) return std::nullopt;
  return found;
}

// The number must not be negative, as the cast would turn -1 into a huge device number; callers
// check NumberOf's result first.
std::string EndpointLines::NameOf(std::int32_t device) const {
  return Cut(endpoints_.DeviceName(static_cast<std::uint32_t>(device)));
}

// Connection -1 is the device's own line: it takes the master text and leaves name unused. From 0
// up the connection is the program's position in Programs, and the id carries the program's own
// identity beside it, so that Find can reach it after positions move.
sound::ListedLine EndpointLines::Listed(std::int32_t device, std::int32_t connection,
                                        const std::string& program, const std::string& name) const {
  sound::ListedLine line;
  line.Mixer = device;
  line.Destination = 0;
  line.Connection = connection;
  line.MixerName = NameOf(device);
  line.DestinationName = texts_.Playback;
  line.ConnectionName = connection == -1 ? texts_.Master : Cut(name);
  line.Id.Device = endpoints_.DeviceIdentity(static_cast<std::uint32_t>(device));
  line.Id.DeviceNumber = device;
  line.Id.Destination = 0;
  line.Id.Connection = connection;
  line.Id.Program = program;
  return line;
}

std::vector<sound::ListedDevice> EndpointLines::List() {
  std::vector<sound::ListedDevice> devices;
  const auto count = static_cast<std::int32_t>(endpoints_.DeviceCount());
  devices.reserve(static_cast<std::size_t>(count));
  for (std::int32_t m = 0; m < count; ++m) {
    // The reference holds for this round only; the next emplace_back starts another device.
    sound::ListedDevice& device = devices.emplace_back();
    device.Id.Device = endpoints_.DeviceIdentity(static_cast<std::uint32_t>(m));
    device.Id.DeviceNumber = m;
    device.Name = NameOf(m);
    sound::ListedDestination& destination = device.Destinations.emplace_back();
    destination.Number = 0;
    destination.Name = texts_.Playback;
    const std::vector<SessionListing> programs = endpoints_.Programs(device.Id.Device);
    // One more than the programs, for the device's own line: two programs give the connections -1,
    // 0 and 1.
    destination.Lines.reserve(programs.size() + 1);
    // Each line with its own name only: its device's and destination's are above it.
    const auto add = [&](std::int32_t c, const std::string& program, const std::string& name) {
      sound::ListedLine& line = destination.Lines.emplace_back(Listed(m, c, program, name));
      line.MixerName.clear();
      line.DestinationName.clear();
    };
    add(-1, {}, {});
    for (std::size_t j = 0; j < programs.size(); ++j)
      add(static_cast<std::int32_t>(j), programs[j].Id, programs[j].Name);
  }
  return devices;
}

// The device's own line is not among these, and each line keeps the device's and destination's
// names, which List clears. A negative number, NumberOf's answer for a missing device, gives an
// empty list.
std::vector<sound::ListedLine> EndpointLines::ProgramLinesOf(std::int32_t device) {
  std::vector<sound::ListedLine> lines;
  if (device < 0) return lines;
  const std::vector<SessionListing> programs =
      endpoints_.Programs(endpoints_.DeviceIdentity(static_cast<std::uint32_t>(device)));
  for (std::size_t j = 0; j < programs.size(); ++j)
    lines.push_back(Listed(device, static_cast<std::int32_t>(j), programs[j].Id, programs[j].Name));
  return lines;
}

std::vector<sound::ListedLine> EndpointLines::ProgramLines(const sound::LineId& line) {
  return ProgramLinesOf(NumberOf(line));
}

// A program is matched by its identity and not by the connection in the id. What comes back
// therefore carries the present position, which may differ from the one asked with; a program that
// has ended gives nothing.
std::optional<sound::ListedLine> EndpointLines::Find(const sound::LineId& line) {
  const std::int32_t device = NumberOf(line);
  const std::optional<EndpointLine> found = LineOf(line);
  if (device < 0 || !found) return std::nullopt;
  if (!line.IsProgram()) return Listed(device, -1, {}, {});
  const std::vector<SessionListing> programs = endpoints_.Programs(found->Device);
  for (std::size_t j = 0; j < programs.size(); ++j) {
    if (programs[j].Id == line.Program)
      return Listed(device, static_cast<std::int32_t>(j), programs[j].Id, programs[j].Name);
  }
  return std::nullopt;
}

// Turns a position into an id, filling in as much as can be found. The three numbers are kept in
// any case; the device's identity is added when the device exists, the program's when the
// connection is within the list. Connection 1 of device 2 thus gets the identity of that device's
// second program, while connection -1 stays the device's own line.
sound::LineId EndpointLines::IdAtRecord(std::int32_t mixer, std::int32_t destination,
                                        std::int32_t connection) {
  sound::LineId id;
  id.DeviceNumber = mixer;
  id.Destination = destination;
  id.Connection = connection;
  if (mixer < 0) return id;
  id.Device = endpoints_.DeviceIdentity(static_cast<std::uint32_t>(mixer));
  if (id.Device.empty() || destination != 0 || connection < 0) return id;
  const std::vector<SessionListing> programs = endpoints_.Programs(id.Device);
  if (static_cast<std::size_t>(connection) < programs.size())
    id.Program = programs[static_cast<std::size_t>(connection)].Id;
  return id;
}

std::string EndpointLines::DeviceName(const sound::LineId& line) {
  const std::int32_t device = NumberOf(line);
  return device < 0 ? std::string() : NameOf(device);
}

void EndpointLines::SetTexts(const sound::ListingTexts& texts) {
  texts_ = texts;
  endpoints_.SetDefaultDeviceNames(texts.DefaultOutput, texts.DefaultInput);
}

// Volume and mute are asked for separately, so a line that answers only one of them still shows
// that one. The state is filled in even when neither answers, and the result is then false.
bool EndpointLines::Read(const sound::LineId& id, sound::LineState& state) {
  LineVolume read;
  const std::optional<EndpointLine> line = LineOf(id);
  const std::optional<std::uint32_t> channels =
      line ? endpoints_.Channels(*line) : std::optional<std::uint32_t>();
  if (channels) {
    // The volume and the balance are the front pair's.
    const std::uint32_t asked = *channels > 1 ? 2 : 1;
    std::uint32_t values[2] = {};
    const EndpointAnswer volume = endpoints_.ReadVolume(*line, asked, values);
    LogAnswer("volume read", *line, volume);
    if (volume == EndpointAnswer::Done) {
      read.VolumeDisabled = false;
      read.LeftLevel = static_cast<std::int32_t>(values[0]);
      // A line of one channel shows the same level on both sides.
      read.RightLevel = static_cast<std::int32_t>(asked > 1 ? values[1] : values[0]);
      read.Stereo = asked > 1;
    }
    bool muted = false;
    const EndpointAnswer mute = endpoints_.ReadMute(*line, muted);
    LogAnswer("mute read", *line, mute);
    if (mute == EndpointAnswer::Done) {
      read.MuteDisabled = false;
      read.MuteValue = muted ? 1 : 0;
    }
  }
  StateFromVolume(read, state);
  return read.LeftLevel != -1 || read.MuteValue != -1;
}

// A line that has no channel count, such as a program that has ended, is left without a word.
// Volume and mute are written one after the other, and a volume that fails does not keep the mute
// from being tried; failures reach only the log.
void EndpointLines::Write(const sound::LineId& id, const sound::LineState& state) {
  const std::optional<EndpointLine> line = LineOf(id);
  const std::optional<std::uint32_t> channels =
      line ? endpoints_.Channels(*line) : std::optional<std::uint32_t>();
  if (!channels) return;
  const ChannelLevels levels = PositionsToLevels(state.Volume, state.Balance);
  const std::uint32_t values[2] = {static_cast<std::uint32_t>(levels.Left),
                                   static_cast<std::uint32_t>(levels.Right)};
  LogAnswer("volume write", *line, endpoints_.WriteVolume(*line, *channels > 1 ? 2 : 1, values));
  LogAnswer("mute write", *line, endpoints_.WriteMute(*line, state.Mute));
}

void EndpointLines::Watch(const sound::LineId& line) {
  // An endpoint not there now is watched from its return on.
  const std::string identity = IdentityOf(line);
  // An empty identity would end the present watch, so a line that names no device leaves the watch
  // where it was.
  if (!identity.empty()) endpoints_.Watch(identity);
}

void EndpointLines::EndpointValuesChanged(ChangeOrigin origin) {
  News().TellValues(origin);
}

void EndpointLines::EndpointDevicesChanged() {
  diag::Log([&] {
    return "endpoints changed: " + std::to_string(endpoints_.DeviceCount()) + " devices";
  });
  News().TellDevices();
}

void EndpointLines::SystemResumed() {
  endpoints_.SystemResumed();
}

std::string EndpointLines::DeviceBehind(const sound::LineId& line) {
  return endpoints_.EndpointBehind(line.Device);
}

}  // namespace mixer
