/*
 * Lists the lines of a device that belong to programs, and converts between a line's driver levels
 * and the panel's positions. All of it goes through one mixer that has a single device open at a
 * time, so each function first makes sure the right one is open. ProgramLines puts the former
 * device back through DeviceVisit, while ReadLineState and WriteLineState leave the line's device
 * open.
 */
#include "line/programlines.h"

#include <algorithm>

#include "line/levels.h"
#include "line/linechoice.h"

namespace {

// Opens device for a moment; the guard puts the device open before back.
class DeviceVisit {
 public:
  // The former device is noted before the switch; visiting the device already open switches
  // nothing.
  DeviceVisit(mixer::TAudioMixer& mixer, std::int32_t device)
      : mixer_(mixer), old_(mixer.MixerId()) {
    if (device != old_) mixer_.SetMixerId(device);
  }
  ~DeviceVisit() {
    if (mixer_.MixerId() != old_) mixer_.SetMixerId(old_);
  }
  DeviceVisit(const DeviceVisit&) = delete;
  DeviceVisit& operator=(const DeviceVisit&) = delete;

 private:
  mixer::TAudioMixer& mixer_;
  std::int32_t old_;
};

}  // namespace

std::vector<TProgramLine> ProgramLines(mixer::TAudioMixer& mixer, std::int32_t device) {
  std::vector<TProgramLine> lines;
  if (device < 0 || device >= mixer.DeviceCount()) return lines;
  mixer::MixerDriver& driver = mixer.Driver();
  const std::string deviceIdentity = driver.DeviceIdentity(static_cast<std::uint32_t>(device));
  // A driver that names no device names no program either.
  if (deviceIdentity.empty()) return lines;
  // Must stand before the destinations are fetched, as those belong to the open device. The guard
  // also covers the early return below.
  const DeviceVisit visit(mixer, device);
  const mixer::TMixerDestinations* destinations = mixer.MixerDestinations();
  if (!destinations) return lines;
  for (int d = 0; d < destinations->Count(); ++d) {
    const mixer::TMixerDestination* destination = destinations->Get(d);
    if (!destination || !destination->LineConnections) continue;
    for (int c = 0; c < destination->LineConnections->Count(); ++c) {
      std::string program =
          driver.LineIdentity(static_cast<std::uint32_t>(device), static_cast<std::uint32_t>(d), c);
      if (program.empty()) continue;
      TProgramLine line;
      line.Line.Mixer = device;
      line.Line.Destination = d;
      line.Line.Connection = c;
      line.Line.MixerName = DeviceName(driver, device);
      line.Line.DestinationName = mixer::GetText(destination->LineInfo.szName);
      line.Line.ConnectionName =
          mixer::GetText(destination->LineConnections->Get(c)->LineInfo.szName);
      line.Device = deviceIdentity;
      line.Program = std::move(program);
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

bool ReadLineState(mixer::TAudioMixer& mixer, const TxMixerControls& line, TLineState& state) {
  if (mixer.MixerId() != line.Mixer) mixer.SetMixerId(line.Mixer);
  mixer::LineVolume read;
  mixer.ReadLineVolume(line.Destination, line.Connection, read);
  // Only a line with neither level nor switch counts as gone, and state is then left untouched.
  if (read.LeftLevel == -1 && read.MuteValue == -1) return false;
  const SliderPositions positions = LevelsToPositions(read.LeftLevel, read.RightLevel);
  state.Volume = std::clamp(positions.Volume, 0, 100);
  // Without a balance to derive, the caller's value stays, so state must come in with a meaningful
  // one.
  if (positions.HasBalance) state.Balance = std::clamp(positions.Balance, 0, 60);
  // A switch value of -1, no answer, reads as not muted.
  state.Mute = read.MuteValue > 0;
  state.IsSelect = read.IsSelect;
  state.VolumeEnabled = !read.VolumeDisabled;
  state.BalanceEnabled = read.Stereo;
  state.MuteEnabled = !read.MuteDisabled;
  return true;
}

// The positions are not clamped here; callers keep them within 0..100 and 0..60.
void WriteLineState(mixer::TAudioMixer& mixer, const TxMixerControls& line,
                    const TLineState& state) {
  if (mixer.MixerId() != line.Mixer) mixer.SetMixerId(line.Mixer);
  const ChannelLevels levels = PositionsToLevels(state.Volume, state.Balance);
  mixer.WriteLineVolume(line.Destination, line.Connection, levels.Left, levels.Right,
                        state.Mute ? 1 : 0);
}
