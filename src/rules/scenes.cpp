/*
 * Converts between the levels of live lines and a stored scene. CaptureScene files each level
 * under a device key and a program identity instead of a line id, and ApplyScene looks both up
 * again in the listing of the moment. What it can't set goes into the outcome, whose waiting
 * programs have the form SetWaitingProgram consumes as program lines appear. Reads and writes go
 * through the Lines passed in, so device caps apply when that is a RuledLines.
 */
#include "rules/scenes.h"

#include <algorithm>
#include <optional>

#include "rules/ruledlines.h"

namespace rules {

namespace {

// A device's own line, keyed; a default device that stands for a listed endpoint is left out.
struct KeyedDevice {
  std::string Key;
  sound::LineId Line;
};

// Keeps the first device listed under each key, in listing order. ApplyScene relies on this to get
// one line per key.
std::vector<KeyedDevice> KeyedDevices(sound::Lines& lines) {
  std::vector<KeyedDevice> devices;
  for (const sound::ListedDevice& device : lines.List()) {
    sound::LineId own;
    own.Device = device.Id.Device;
    own.DeviceNumber = device.Id.DeviceNumber;
    const std::string key = DeviceKey(lines.DeviceBehind(own), own.DeviceNumber);
    const bool seen = std::any_of(devices.begin(), devices.end(),
                                  [&](const KeyedDevice& known) { return known.Key == key; });
    if (!seen) devices.push_back({key, own});
  }
  return devices;
}

std::optional<sound::LineId> DeviceLine(const std::vector<KeyedDevice>& devices,
                                        const std::string& key) {
  for (const KeyedDevice& device : devices)
    if (device.Key == key) return device.Line;
  return std::nullopt;
}

bool IsDeviceLine(const sound::LineId& line) {
  return !line.IsProgram() && line.Destination == 0 && line.Connection == -1;
}

// Starts from the state just read, so whatever a scene doesn't store is written back as it was.
// Stored levels are clamped because they may be out of range: a negative volume becomes 0.
void SetLevels(sound::Lines& lines, const sound::LineId& line, const TSceneLine& levels) {
  sound::LineState state;
  // Gone since it was listed: nothing to set.
  if (!lines.Read(line, state)) return;
  state.Volume = std::clamp(levels.Volume, 0, sound::MaxVolume);
  state.Balance = std::clamp(levels.Balance, 0, sound::MaxBalance);
  state.Mute = levels.Mute;
  lines.Write(line, state);
}

}  // namespace

TScene CaptureScene(sound::Lines& lines, const std::string& name,
                    const std::vector<sound::LineId>& taken, bool defaults) {
  TScene scene;
  scene.Name = name;
  for (const sound::LineId& line : taken) {
    // A scene line has room for a device and a program only, so a line with another destination or
    // connection couldn't be told from the device's own and is left out.
    if (!line.IsProgram() && !IsDeviceLine(line)) continue;
    sound::LineState state;
    if (!lines.Read(line, state)) continue;
    TSceneLine levels;
    levels.Device = DeviceKey(lines.DeviceBehind(line), line.DeviceNumber);
    levels.Program = line.Program;
    levels.Volume = state.Volume;
    levels.Balance = state.Balance;
    levels.Mute = state.Mute;
    // Two taken lines can come down to the same device key and program, as when a default device
    // and its endpoint are both taken. The first one read is kept.
    const bool known = std::any_of(scene.Lines.begin(), scene.Lines.end(), [&](const auto& held) {
      return held.Device == levels.Device && held.Program == levels.Program;
    });
    if (!known) scene.Lines.push_back(levels);
  }
  if (defaults && lines.CanSwitchDevices()) {
    for (const sound::Flow flow : {sound::Flow::Render, sound::Flow::Capture}) {
      for (const sound::DeviceEntry& entry : lines.Devices(flow)) {
        // Output and Input stay unset when no entry of their flow is the default, and ApplyScene
        // then leaves that default alone.
        if (!entry.Default) continue;
        (flow == sound::Flow::Render ? scene.Output : scene.Input) = entry.Id;
      }
    }
  }
  return scene;
}

SceneOutcome ApplyScene(sound::Lines& lines, const TScene& scene) {
  SceneOutcome outcome;
  // Both listings are taken once, before the first write, so a line may vanish before its turn;
  // SetLevels copes with that by reading it first.
  const std::vector<KeyedDevice> devices = KeyedDevices(lines);
  const std::vector<sound::ListedLine> programs = lines.AllProgramLines();
  for (const TSceneLine& levels : scene.Lines) {
    const std::optional<sound::LineId> device = DeviceLine(devices, levels.Device);
    if (!device) {
      // Several scene lines can name the same absent device, such as its own line and two
      // programs; its key is reported once.
      if (std::find(outcome.AbsentDevices.begin(), outcome.AbsentDevices.end(), levels.Device) ==
          outcome.AbsentDevices.end())
        outcome.AbsentDevices.push_back(levels.Device);
      continue;
    }
    // An empty program marks the device's own line.
    if (levels.Program.empty()) {
      SetLevels(lines, *device, levels);
      continue;
    }
    // The key alone isn't enough, since a default device and its endpoint can share one. Comparing
    // Id.Device as well picks the program's line under the very device that KeyedDevices kept.
    const auto playing = std::find_if(programs.begin(), programs.end(), [&](const auto& line) {
      return line.Id.Program == levels.Program &&
             DeviceKey(lines.DeviceBehind(line.Id), line.Id.DeviceNumber) == levels.Device &&
             line.Id.Device == device->Device;
    });
    if (playing == programs.end()) {
      outcome.WaitingPrograms.push_back(levels);
    } else {
      SetLevels(lines, playing->Id, levels);
    }
  }
  if (lines.CanSwitchDevices()) {
    // An unset id asks for nothing, and a device that is already the default needs no switch. An
    // id that isn't listed for the flow is reported without trying MakeDefault, as is one whose
    // switch doesn't succeed.
    const auto makeDefault = [&](const std::optional<std::string>& id, sound::Flow flow) {
      if (!id) return;
      const std::vector<sound::DeviceEntry> entries = lines.Devices(flow);
      const auto found = std::find_if(entries.begin(), entries.end(),
                                      [&](const sound::DeviceEntry& e) { return e.Id == *id; });
      if (found != entries.end() && found->Default) return;
      if (found == entries.end() || lines.MakeDefault(*id, flow) != sound::SwitchOutcome::Switched)
        outcome.DefaultsNotSet.push_back(*id);
    };
    makeDefault(scene.Output, sound::Flow::Render);
    makeDefault(scene.Input, sound::Flow::Capture);
  } else {
    // Without switching, the defaults the scene holds are reported even if they happen to be in
    // force, because nothing here can look them up.
    if (scene.Output) outcome.DefaultsNotSet.push_back(*scene.Output);
    if (scene.Input) outcome.DefaultsNotSet.push_back(*scene.Input);
  }
  return outcome;
}

bool SetWaitingProgram(sound::Lines& lines, std::vector<TSceneLine>& waiting,
                       const sound::ListedLine& program) {
  if (!program.Id.IsProgram()) return false;
  const std::string key = DeviceKey(lines.DeviceBehind(program.Id), program.Id.DeviceNumber);
  // Program and device key must both match, so a program that starts on another device leaves its
  // entry waiting.
  const auto found = std::find_if(waiting.begin(), waiting.end(), [&](const TSceneLine& levels) {
    return levels.Program == program.Id.Program && levels.Device == key;
  });
  if (found == waiting.end()) return false;
  SetLevels(lines, program.Id, *found);
  // found points into waiting, so its levels have to be used before the entry is erased. One call
  // takes out one entry at most.
  waiting.erase(found);
  return true;
}

}  // namespace rules
