#include "mixer/mixerlines.h"

#include <algorithm>

#include "mixer/levels.h"

namespace mixer {

namespace {

// A driver's list longer than this is damaged; numbering stops there.
constexpr std::int32_t MaxDevices = 0x7FFFFFFF;

// The device the driver lists under identity, or -1.
std::int32_t FindDevice(MixerDriver& driver, const std::string& identity) {
  if (identity.empty()) return -1;
  const std::uint32_t count = std::min<std::uint32_t>(driver.GetNumDevs(), MaxDevices);
  for (std::uint32_t device = 0; device < count; ++device) {
    if (driver.DeviceIdentity(device) == identity) return static_cast<std::int32_t>(device);
  }
  return -1;
}

// The source line of the device's first destination listed under identity, or -1.
std::int32_t FindProgram(MixerDriver& driver, std::int32_t device, const std::string& identity) {
  if (device < 0 || identity.empty()) return -1;
  // Lines are numbered from 0 without gaps: the first without an identity ends the search.
  for (std::int32_t line = 0; line < static_cast<std::int32_t>(MaxListedLines); ++line) {
    const std::string found = driver.LineIdentity(static_cast<std::uint32_t>(device), 0, line);
    if (found.empty()) break;
    if (found == identity) return line;
  }
  return -1;
}

}  // namespace

void StateFromVolume(const LineVolume& read, sound::LineState& state) {
  state.VolumeEnabled = !read.VolumeDisabled;
  state.BalanceEnabled = read.Stereo;
  state.MuteEnabled = !read.MuteDisabled;
  state.IsSelect = read.IsSelect;
  const SliderPositions positions = LevelsToPositions(read.LeftLevel, read.RightLevel);
  state.Volume = std::clamp(positions.Volume, 0, sound::MaxVolume);
  if (positions.HasBalance) state.Balance = std::clamp(positions.Balance, 0, sound::MaxBalance);
  state.Mute = read.MuteValue != 0;
}

// Opens a device: the watched one to stay open, as its line is read and written; any other for a
// moment, the device open before opened again after.
class MixerLines::Visit {
 public:
  Visit(MixerLines& lines, std::int32_t device) : mixer_(lines.mixer_), old_(mixer_.MixerId()) {
    if (device == lines.watched_) old_ = -1;
    if (device >= 0 && mixer_.MixerId() != device) mixer_.SetMixerId(device);
  }
  ~Visit() {
    if (old_ >= 0 && mixer_.MixerId() != old_) mixer_.SetMixerId(old_);
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

 private:
  TAudioMixer& mixer_;
  std::int32_t old_;
};

MixerLines::MixerLines(MixerDriver& driver, DefaultEndpointPolicy* policy)
    : SharedLines([&driver](EndpointChoices& choices) { return driver.ListEndpoints(choices); },
                  policy),
      driver_(driver),
      mixer_(nullptr, "AudioMixer", driver) {
  // Device 0 once more, as the window always opened it after the component had.
  mixer_.SetMixerId(0);
  mixer_.OnControlChange = [this](TAudioMixer&, std::int32_t, std::int32_t) { TellValues(); };
  mixer_.OnDevicesChange = [this](TAudioMixer&) { TellDevices(); };
}

MixerLines::~MixerLines() {
  mixer_.OnControlChange = nullptr;
  mixer_.OnDevicesChange = nullptr;
}

int MixerLines::DeviceCount() {
  return mixer_.DeviceCount();
}

bool MixerLines::IdentifiesDevices() {
  return mixer_.DeviceCount() > 0 && !driver_.DeviceIdentity(0).empty();
}

std::int32_t MixerLines::DeviceOf(const sound::LineId& line) {
  const std::int32_t device =
      line.IdentifiesDevice() ? FindDevice(driver_, line.Device) : line.DeviceNumber;
  return device >= 0 && device < mixer_.DeviceCount() ? device : -1;
}

bool MixerLines::Locate(const sound::LineId& line, LinePlace& place) {
  if (watchedPlace_ && sound::SameLine(line, watchedLine_)) {
    place = *watchedPlace_;
    return true;
  }
  const std::int32_t device = DeviceOf(line);
  if (device < 0) return false;
  const Visit visit(*this, device);
  return LocateOn(device, line, place);
}

bool MixerLines::LocateOn(std::int32_t device, const sound::LineId& line, LinePlace& place) {
  place.Mixer = device;
  if (line.IsProgram()) {
    place.Destination = 0;
    place.Connection = FindProgram(driver_, device, line.Program);
    return place.Connection >= 0;
  }
  place.Destination = line.Destination;
  place.Connection = line.Connection;
  if (place.Destination < 0 || place.Connection < -1) return false;
  const TMixerDestination* destination =
      mixer_.MixerDestinations() ? mixer_.MixerDestinations()->Get(place.Destination) : nullptr;
  return destination && place.Connection < destination->LineConnections->Count();
}

std::string MixerLines::CapsName(std::int32_t device) {
  MixerCaps caps;
  if (device < 0 || driver_.GetDevCaps(static_cast<std::uint32_t>(device), caps) != 0) return {};
  return GetText(caps.szPname);
}

std::string MixerLines::OpenDeviceName(std::int32_t device) {
  // A device that cannot be opened keeps the capabilities of the one before; ask the driver for
  // its own name instead.
  if (mixer_.MixerId() != device) return CapsName(device);
  return mixer_.ProductName();
}

std::string MixerLines::DestinationName(std::int32_t destination) const {
  return destination == 0 ? texts_.Playback
         : destination == 1
             ? texts_.Recording
             : GetText(mixer_.MixerDestinations()->Get(destination)->LineInfo.szName);
}

sound::ListedLine MixerLines::Listed(const LinePlace& place, const sound::LineId& id) {
  sound::ListedLine line;
  line.Mixer = place.Mixer;
  line.Destination = place.Destination;
  line.Connection = place.Connection;
  line.Id = id;
  line.Id.DeviceNumber = place.Mixer;
  line.Id.Destination = place.Destination;
  line.Id.Connection = place.Connection;
  const Visit visit(*this, place.Mixer);
  const TMixerDestinations* destinations = mixer_.MixerDestinations();
  const TMixerDestination* destination =
      destinations ? destinations->Get(place.Destination) : nullptr;
  // The own line of a later destination has no entry in the tree, so no texts.
  if (!destination || (place.Connection == -1 && place.Destination != 0)) return line;
  line.MixerName = OpenDeviceName(place.Mixer);
  line.DestinationName = DestinationName(place.Destination);
  if (place.Connection == -1) {
    line.ConnectionName = texts_.Master;
  } else if (const TMixerConnection* c = destination->LineConnections->Get(place.Connection)) {
    line.ConnectionName = GetText(c->LineInfo.szName);
  }
  return line;
}

std::optional<sound::ListedLine> MixerLines::Find(const sound::LineId& line) {
  const std::int32_t device = DeviceOf(line);
  if (device < 0) return std::nullopt;
  // One visit for finding the line and naming it.
  const Visit visit(*this, device);
  LinePlace place;
  if (!LocateOn(device, line, place)) return std::nullopt;
  return Listed(place, line);
}

sound::LineId MixerLines::IdAtRecord(std::int32_t mixer, std::int32_t destination,
                                     std::int32_t connection) {
  sound::LineId id;
  id.DeviceNumber = mixer;
  id.Destination = destination;
  id.Connection = connection;
  if (mixer < 0) return id;
  const auto device = static_cast<std::uint32_t>(mixer);
  id.Device = driver_.DeviceIdentity(device);
  if (!id.Device.empty() && destination >= 0)
    id.Program = driver_.LineIdentity(device, static_cast<std::uint32_t>(destination), connection);
  return id;
}

std::string MixerLines::DeviceName(const sound::LineId& line) {
  return CapsName(line.IdentifiesDevice() ? FindDevice(driver_, line.Device) : line.DeviceNumber);
}

void MixerLines::SetTexts(const sound::ListingTexts& texts) {
  texts_ = texts;
  driver_.SetDefaultDeviceNames(texts.DefaultOutput, texts.DefaultInput);
}

std::vector<sound::ListedDevice> MixerLines::List() {
  std::vector<sound::ListedDevice> devices;
  devices.reserve(static_cast<std::size_t>(mixer_.DeviceCount()));
  // Every device in turn, the open one too, and the last one left open: until the next read or
  // write of the watched line, only its reports arrive, as the mixer has always behaved.
  for (std::int32_t m = 0; m < mixer_.DeviceCount(); ++m) {
    mixer_.SetMixerId(m);
    sound::ListedDevice& device = devices.emplace_back();
    device.Id.DeviceNumber = m;
    device.Id.Device = driver_.DeviceIdentity(static_cast<std::uint32_t>(m));
    device.Name = OpenDeviceName(m);
    const TMixerDestinations& destinations = *mixer_.MixerDestinations();
    device.Destinations.reserve(static_cast<std::size_t>(destinations.Count()));
    for (std::int32_t d = 0; d < destinations.Count(); ++d) {
      const TMixerDestination& destination = *destinations.Get(d);
      const TMixerConnections& connections = *destination.LineConnections;
      sound::ListedDestination& listed = device.Destinations.emplace_back();
      listed.Number = d;
      listed.Name = DestinationName(d);
      listed.Lines.reserve(static_cast<std::size_t>(connections.Count() + 1));
      const auto add = [&](std::int32_t c, std::string name) {
        sound::ListedLine& line = listed.Lines.emplace_back();
        line.Mixer = m;
        line.Destination = d;
        line.Connection = c;
        line.ConnectionName = std::move(name);
        line.Id.Device = device.Id.Device;
        line.Id.DeviceNumber = m;
        line.Id.Destination = d;
        line.Id.Connection = c;
        // Only a driver that names its devices names programs.
        if (c >= 0 && device.Id.IdentifiesDevice())
          line.Id.Program =
              driver_.LineIdentity(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(d), c);
      };
      if (d == 0) add(-1, texts_.Master);
      for (std::int32_t c = 0; c < connections.Count(); ++c)
        add(c, GetText(connections.Get(c)->LineInfo.szName));
    }
  }
  return devices;
}

std::vector<sound::ListedLine> MixerLines::ProgramLinesOf(std::int32_t device) {
  std::vector<sound::ListedLine> lines;
  if (device < 0 || device >= mixer_.DeviceCount()) return lines;
  // A driver that names no device names no program either.
  if (driver_.DeviceIdentity(static_cast<std::uint32_t>(device)).empty()) return lines;
  const Visit visit(*this, device);
  const TMixerDestinations* destinations = mixer_.MixerDestinations();
  if (!destinations) return lines;
  for (int d = 0; d < destinations->Count(); ++d) {
    const TMixerDestination* destination = destinations->Get(d);
    if (!destination || !destination->LineConnections) continue;
    for (int c = 0; c < destination->LineConnections->Count(); ++c) {
      const sound::LineId id = IdAtRecord(device, d, c);
      if (!id.IsProgram()) continue;
      lines.push_back(Listed({device, d, c}, id));
    }
  }
  return lines;
}

std::vector<sound::ListedLine> MixerLines::ProgramLines(const sound::LineId& line) {
  return ProgramLinesOf(DeviceOf(line));
}

bool MixerLines::Read(const sound::LineId& line, sound::LineState& state) {
  LineVolume read;
  LinePlace place;
  if (Locate(line, place)) {
    const Visit visit(*this, place.Mixer);
    mixer_.ReadLineVolume(place.Destination, place.Connection, read);
  }
  StateFromVolume(read, state);
  return read.LeftLevel != -1 || read.MuteValue != -1;
}

void MixerLines::Write(const sound::LineId& line, const sound::LineState& state) {
  LinePlace place;
  if (!Locate(line, place)) return;
  const ChannelLevels levels = PositionsToLevels(state.Volume, state.Balance);
  const Visit visit(*this, place.Mixer);
  mixer_.WriteLineVolume(place.Destination, place.Connection, levels.Left, levels.Right,
                         state.Mute ? 1 : 0);
}

void MixerLines::Watch(const sound::LineId& line) {
  watchedPlace_.reset();
  const std::int32_t device = DeviceOf(line);
  if (device < 0) return;
  watched_ = device;
  if (mixer_.MixerId() != watched_) mixer_.SetMixerId(watched_);
  LinePlace place;
  if (!LocateOn(device, line, place)) return;
  watchedLine_ = line;
  watchedPlace_ = place;
}

void MixerLines::TellValues() {
  News().TellValues(driver_.NotifiedOrigin());
}

void MixerLines::TellDevices() {
  // The numbers may all have moved: the watched line is found again when it is watched again.
  watchedPlace_.reset();
  // Fewer devices remain: the one open now stands in until a line is watched again.
  if (watched_ >= mixer_.DeviceCount() && mixer_.MixerId() >= 0) watched_ = mixer_.MixerId();
  News().TellDevices();
}

void MixerLines::SystemResumed() {
  driver_.SystemResumed();
}

}  // namespace mixer
