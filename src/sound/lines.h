#pragma once
// What the program controls, by identity: the sound devices and their lines with the names the
// user sees, one line's state read and written in the panel's positions, and the news of values
// and of devices. Everything above reaches the mixer through this and nothing else; the mixer
// implements it once, over whichever driver serves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sound {

// The panel's positions: volume 0..100, balance 0..60 with 30 the centre.
inline constexpr int MaxVolume = 100;
inline constexpr int MaxBalance = 60;
inline constexpr int CentreBalance = 30;

// One line's state in positions.
struct LineState {
  int Volume = 0;
  int Balance = CentreBalance;
  // The line's switch: on mutes it, or for a selector (a recording source) selects it.
  bool Mute = false;
  bool IsSelect = false;
  // What the line offered at its last reading.
  bool VolumeEnabled = true;
  bool BalanceEnabled = true;
  bool MuteEnabled = true;

  // Nothing is heard from the line: muted, or a selector that is not selected.
  bool Silent() const { return IsSelect ? !Mute : Mute; }
  bool operator==(const LineState&) const = default;
};

// A line by what it stands for. A device is its driver's identity (an endpoint), or, where the
// driver names none (winmm), its number, which is all such a device has. A program's line is its
// program on that device wherever it is listed; any other line is its destination and source
// (-1: the destination's own line), the same from start to start.
struct LineId {
  std::string Device;
  std::int32_t DeviceNumber = 0;
  std::int32_t Destination = 0;
  std::int32_t Connection = -1;
  std::string Program;

  bool IdentifiesDevice() const { return !Device.empty(); }
  bool IsProgram() const { return !Program.empty(); }
  bool operator==(const LineId&) const = default;
};

// The same line: a program's wherever it is listed, any other at its place on its device.
inline bool SameLine(const LineId& a, const LineId& b) {
  const bool sameDevice =
      a.Device == b.Device && (a.IdentifiesDevice() || a.DeviceNumber == b.DeviceNumber);
  if (!sameDevice || a.Program != b.Program) return false;
  return a.IsProgram() || (a.Destination == b.Destination && a.Connection == b.Connection);
}

// A line as listed now: its identity, where the settings record numbers it (the record stores
// these), and the texts of its device, destination and own entry in the line tree. A line the tree
// does not list (the own line of a destination past the first) has no texts.
struct ListedLine {
  std::int32_t Mixer = 0;
  std::int32_t Destination = 0;
  std::int32_t Connection = 0;
  std::string MixerName;
  std::string DestinationName;
  std::string ConnectionName;
  LineId Id;
};

struct ListedDestination {
  std::int32_t Number = 0;
  std::string Name;
  // The destination's own line first where the tree lists it (the first destination's), then its
  // sources in order; each with its own name only, its device's and destination's being here.
  std::vector<ListedLine> Lines;
};

struct ListedDevice {
  LineId Id;  // the device's own identity: its first destination's own line
  std::string Name;
  std::vector<ListedDestination> Destinations;
};

// The texts the listing gives lines in the language in use.
struct ListingTexts {
  std::string Playback = "Volume Control";
  std::string Recording = "Recording Control";
  std::string Master = "Master Volume";
  std::string DefaultOutput = "Default output";
  std::string DefaultInput = "Default input";
};

// Who made a change that a line reported, where the driver can tell.
enum class ChangeOrigin { Unknown, ThisProgram, OtherProgram };

// The steps in which news of the devices is told, in this order: the chosen line is found again,
// the tree follows, the program options and the device hot keys follow a driver that came late,
// programs that appeared get their remembered levels, and the chosen line is put under control.
enum class DeviceStep {
  ResolveChoice,
  Tree,
  ProgramOptions,
  DeviceHotKeys,
  ProgramLevels,
  LineUnderControl,
};
inline constexpr DeviceStep DeviceSteps[] = {
    DeviceStep::ResolveChoice, DeviceStep::Tree,          DeviceStep::ProgramOptions,
    DeviceStep::DeviceHotKeys, DeviceStep::ProgramLevels, DeviceStep::LineUnderControl,
};

// One piece of news: the values of the watched device's lines changed (by whom, where the driver
// can tell), or the devices or their programs did, and the listing may be another now.
struct News {
  enum class Kind { Values, Devices };
  Kind What = Kind::Values;
  ChangeOrigin Origin = ChangeOrigin::Unknown;
  // For news of the devices: the step being told.
  DeviceStep Step = DeviceStep::ResolveChoice;
};

// Every subscriber takes the news through this one call, on the user-interface thread. One that
// subscribed to several steps is told once at each.
class LinesObserver {
 public:
  virtual void LinesChanged(const News& news) = 0;

 protected:
  ~LinesObserver() = default;
};

// Windows' default devices, where the devices are endpoints.
enum class Flow { Render, Capture };

struct DeviceEntry {
  std::string Id;
  std::string Name;
  // Windows' default of the flow (console role).
  bool Default = false;
  bool operator==(const DeviceEntry&) const = default;
};

enum class SwitchOutcome {
  Switched,
  // The endpoint is no longer listed: nothing was asked of the system.
  Gone,
  Unavailable,
  Refused,
};

class Lines {
 public:
  virtual ~Lines() = default;

  // The devices.
  virtual int DeviceCount() = 0;
  // Whether the driver tells devices (and programs) apart by identity; false under winmm.
  virtual bool IdentifiesDevices() = 0;
  // Every device with its destinations and lines, as the tree shows them.
  virtual std::vector<ListedDevice> List() = 0;
  // The programs' lines on the device of line, in list order; none where programs are not told
  // apart.
  virtual std::vector<ListedLine> ProgramLines(const LineId& line) = 0;
  // Every device's programs' lines.
  virtual std::vector<ListedLine> AllProgramLines() = 0;
  // Where the line is listed now; none when its device or the line is not there.
  virtual std::optional<ListedLine> Find(const LineId& line) = 0;
  // The identity of the line the settings record numbers, whether it exists or not.
  virtual LineId IdAtRecord(std::int32_t mixer, std::int32_t destination,
                            std::int32_t connection) = 0;
  // The driver's own name of the line's device; empty when it has none.
  virtual std::string DeviceName(const LineId& line) = 0;
  virtual void SetTexts(const ListingTexts& texts) = 0;

  // One line's state. Read fills state (the balance stays where it was when the louder level is
  // 0); false when the line answers no level and no switch. Write sets the levels of volume and
  // balance and the switch in one write.
  virtual bool Read(const LineId& line, LineState& state) = 0;
  virtual void Write(const LineId& line, const LineState& state) = 0;
  // The highest volume a write leaves the line at (a cap the user set on its device).
  virtual int VolumeCap(const LineId&) { return MaxVolume; }
  // The device behind the line's by identity: the endpoint Windows uses now where the line's
  // device follows Windows' default, else the line's own; empty where the driver names none.
  virtual std::string DeviceBehind(const LineId& line) { return line.Device; }
  // The device of line is the one whose value news is told (the line under control's).
  virtual void Watch(const LineId& line) = 0;

  // News of the values goes to its subscribers in the order they subscribed, news of the devices
  // to its subscribers in the order of the steps; one may leave while being told, and leaves
  // every list at once.
  virtual void SubscribeValues(LinesObserver& observer) = 0;
  virtual void SubscribeDevices(LinesObserver& observer, DeviceStep step) = 0;
  virtual void Unsubscribe(LinesObserver& observer) = 0;

  // Windows' default devices.
  virtual bool CanSwitchDevices() = 0;
  // The usable endpoints of the flow in the devices' order.
  virtual std::vector<DeviceEntry> Devices(Flow flow) = 0;
  // The endpoint after Windows' default of the flow, round from the last to the first.
  virtual std::optional<DeviceEntry> NextDevice(Flow flow) = 0;
  // Makes the endpoint Windows' default of the flow for every role.
  virtual SwitchOutcome MakeDefault(const std::string& id, Flow flow) = 0;

  // The system woke from sleep: what the driver holds may have gone stale.
  virtual void SystemResumed() = 0;
};

}  // namespace sound
