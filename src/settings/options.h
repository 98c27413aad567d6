#pragma once
// The options the settings record cannot hold, in one plain text file beside it: the chosen line's
// identity, the on-screen display's switches, the hot keys beyond the record's ten, the
// program-in-front and remembered-levels switches, the programs' remembered levels, whether a
// switch of the default devices keeps Windows' communications device, the devices' rules and the
// scenes with their hot keys. The file is written under the record's folder rule and in the same
// atomic way. Entries it does not know (a later program's) are kept when it is rewritten; a value
// that does not read gives that option's default; a missing or damaged file gives the defaults
// and breaks nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/keyvaluetext.h"
#include "settings/lineidentity.h"
#include "settings/settings.h"
#include "sound/lines.h"

inline constexpr const char* OptionsFileName = "lorvanquil.options";
// A longer file is not one this program wrote: room for every remembered program at its longest.
inline constexpr std::size_t MaxOptionsFileSize = 512 * 1024;
// The programs whose levels are remembered, the most recently used first.
inline constexpr std::size_t MaxProgramLevels = 256;
// Identities longer than these are not remembered, so that the file stays within its size.
inline constexpr std::size_t MaxRememberedProgram = 1024;
inline constexpr std::size_t MaxRememberedDevice = 512;
// The devices the user set rules for, and the longest device name kept with a rule.
inline constexpr std::size_t MaxDeviceRules = 64;
inline constexpr std::size_t MaxDeviceRuleName = 255;
// The scenes, the longest scene name, and the lines of all scenes together, which one scene may
// take alone: 256 lines in each of 32 scenes would be 12.8 MB at their longest, far past
// MaxOptionsFileSize, so the scenes share one allowance that fits beside the rules (checked where
// the file is written).
inline constexpr std::size_t MaxScenes = 32;
inline constexpr std::size_t MaxSceneName = 63;
inline constexpr std::size_t MaxSceneLines = 256;

// Where the on-screen display stands.
enum class DisplayPlace : std::int32_t {
  BottomCentre,  // of the work area of the monitor with the pointer
  TopCentre,     // likewise
  BesideTray,    // by the notification area
};

struct TDisplayOptions {
  // Changes by a hot key, the wheel over a tray icon or the held-button ramp.
  bool ShowForInput = true;
  // Changes that another program or Windows made.
  bool ShowForOtherPrograms = false;
  DisplayPlace Place = DisplayPlace::BottomCentre;
  bool operator==(const TDisplayOptions&) const = default;
};

// The volume, balance and mute the user last gave a program on a device, as the driver names both
// (MixerDriver::DeviceIdentity and LineIdentity). Volume 0..100, balance 0..60 (30 the centre).
struct TProgramLevel {
  std::string Device;
  std::string Program;
  int Volume = 0;
  int Balance = sound::CentreBalance;
  bool Mute = false;
  bool operator==(const TProgramLevel&) const = default;
};

// What the user set for one sound device, kept while it is absent too. Device is the device's key
// (an endpoint's identity; under winmm "winmm:N", N the mixer device's number).
struct TDeviceRule {
  std::string Device;
  std::string Name;                 // as last seen, for the list while the device is absent
  std::optional<int> Cap;           // 0..100: no change leaves the device's level above it
  std::optional<int> Arrival;       // 0..100: the level set when the device appears
  std::optional<bool> ArrivalMute;  // the mute set with it, when chosen
  bool operator==(const TDeviceRule&) const = default;
};

// One line's levels in a scene: a device's own line (Program empty) or a program's on it.
struct TSceneLine {
  std::string Device;
  std::string Program;
  int Volume = 0;                      // 0..100
  int Balance = sound::CentreBalance;  // 0..60
  bool Mute = false;
  bool operator==(const TSceneLine&) const = default;
};

// A set of levels the user saved under a name, with Windows' default devices if chosen.
struct TScene {
  std::string Name;  // 1..MaxSceneName printable bytes, unique ignoring ASCII case
  std::vector<TSceneLine> Lines;
  std::optional<std::string> Output;  // the default output device's identity, if taken in
  std::optional<std::string> Input;
  bool operator==(const TScene&) const = default;
};

inline bool operator==(const THotKeySetting& a, const THotKeySetting& b) {
  return a.Enabled == b.Enabled && a.Ctrl == b.Ctrl && a.Alt == b.Alt && a.Shift == b.Shift &&
         a.KeyName.View() == b.KeyName.View();
}

// The hot keys that go to the next output and the next input device: off, Ctrl+Alt+O and
// Ctrl+Alt+I until the user enables them.
inline constexpr int DeviceHotKeyCount = 2;
using TDeviceHotKeys = std::array<THotKeySetting, DeviceHotKeyCount>;
TDeviceHotKeys DefaultDeviceHotKeys();

// The hot keys that apply the first to the fourth scene in the list: off, Ctrl+Alt+1 to
// Ctrl+Alt+4 until the user enables them.
inline constexpr int SceneHotKeyCount = 4;
using TSceneHotKeys = std::array<THotKeySetting, SceneHotKeyCount>;
TSceneHotKeys DefaultSceneHotKeys();

struct TOptions {
  // The line under control by what its device stands for (see TLineIdentity); none when the
  // program has not chosen one yet.
  std::optional<TLineIdentity> Line;
  TDisplayOptions Display;
  TDeviceHotKeys DeviceHotKeys = DefaultDeviceHotKeys();
  TSceneHotKeys SceneHotKeys = DefaultSceneHotKeys();
  // The volume, balance and mute hot keys and the wheel change the line of the program in front,
  // where it plays on the chosen line's device.
  bool FrontProgram = false;
  // What the user last gave a program is set again when its line appears.
  bool RememberProgramLevels = false;
  // A switch of Windows' default devices leaves Windows' communications device as it is (only the
  // console and multimedia roles are set).
  bool KeepCommunicationsDevice = false;
  // At most MaxProgramLevels, the most recently used first, each device and program once.
  std::vector<TProgramLevel> ProgramLevels;
  // At most MaxDeviceRules, each device once, each with a cap or an arrival level.
  std::vector<TDeviceRule> DeviceRules;
  // At most MaxScenes in the user's order, MaxSceneLines in all, each device and program once in
  // a scene.
  std::vector<TScene> Scenes;
  // Entries of the file this program does not know, in their order, written back as they were.
  std::vector<TextEntry> Unknown;
  bool operator==(const TOptions&) const = default;
};

// The options the text holds, each known entry read on its own.
TOptions ParseOptions(std::string_view text);
// The text of the options, within MaxOptionsFileSize: when it would be longer, the least recently
// used programs' levels go first, then a later program's entries, then the last scenes, then the
// last device rules. What would not read back (a rule saying nothing, a scene without a good
// name, a second entry for the same device, program or scene name) is left out.
std::string FormatOptions(const TOptions& options);

// The scene of that name, ignoring ASCII case; null when there is none.
const TScene* FindScene(const TOptions& options, std::string_view name);

// The process-wide options, as read at start-up and changed since.
extern TOptions Options;

// Beside the settings file that is read, and beside the one that is written.
std::filesystem::path OptionsReadPath();
std::filesystem::path OptionsPath();

// Reads Options from the file beside the settings that were read. While the options hold no line,
// an older program's line file there is read instead, once: the next save carries it over and
// removes it.
void LoadOptions();
// Writes Options atomically; false when the file could not be written (the old one then stays).
bool SaveOptions();
