#include "settings/options.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "base/atomicfile.h"
#include "base/diaglog.h"
#include "settings/settings.h"
#include "sound/lines.h"

TOptions Options;

namespace {

constexpr std::string_view Header = "Lorvanquil options 1";

// The line's entries are the identity's, each under "line ".
constexpr std::string_view LinePrefix = "line ";
constexpr std::string_view ShowForInputKey = "display for input";
constexpr std::string_view ShowForOthersKey = "display for other programs";
constexpr std::string_view PlaceKey = "display place";
constexpr std::string_view FrontProgramKey = "front program";
constexpr std::string_view RememberKey = "remember program levels";
constexpr std::string_view KeepCommunicationsKey = "keep communications device";
// "volume|balance|on or off|device|program": the program last, as only a path may hold anything.
constexpr std::string_view ProgramLevelKey = "program level";

// Each as "on" or "off", then the modifiers and the key: "on Ctrl Alt O".
constexpr std::string_view DeviceHotKeyKeys[DeviceHotKeyCount] = {"hot key next output device",
                                                                  "hot key next input device"};
constexpr std::string_view ModifierNames[] = {"Ctrl", "Alt", "Shift"};

constexpr std::pair<DisplayPlace, std::string_view> PlaceNames[] = {
    {DisplayPlace::BottomCentre, "bottom centre"},
    {DisplayPlace::TopCentre, "top centre"},
    {DisplayPlace::BesideTray, "beside the tray"},
};

std::optional<bool> ParseSwitch(std::string_view value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

const char* SwitchText(bool on) {
  return on ? "on" : "off";
}

std::optional<THotKeySetting> ParseHotKey(std::string_view value) {
  THotKeySetting key{};
  const std::size_t blank = value.find(' ');
  const std::optional<bool> enabled = ParseSwitch(value.substr(0, blank));
  if (!enabled) return std::nullopt;
  key.Enabled = *enabled;
  std::string_view rest = blank == std::string_view::npos ? "" : value.substr(blank + 1);
  for (bool found = true; found;) {
    found = false;
    for (std::size_t m = 0; m < std::size(ModifierNames); ++m) {
      const std::string_view name = ModifierNames[m];
      if (!rest.starts_with(name) || (rest.size() > name.size() && rest[name.size()] != ' '))
        continue;
      Boolean& flag = m == 0 ? key.Ctrl : m == 1 ? key.Alt : key.Shift;
      if (flag) return std::nullopt;  // named twice: not what this program writes
      flag = true;
      rest.remove_prefix(std::min(rest.size(), name.size() + 1));
      found = true;
    }
  }
  if (rest.size() > 15) return std::nullopt;  // longer than the key's field
  key.KeyName = rest;
  return key;
}

std::string HotKeyText(const THotKeySetting& key) {
  std::string text = SwitchText(key.Enabled);
  const bool flags[] = {key.Ctrl, key.Alt, key.Shift};
  for (std::size_t m = 0; m < std::size(ModifierNames); ++m) {
    if (!flags[m]) continue;
    text += ' ';
    text += ModifierNames[m];
  }
  if (!key.KeyName.View().empty()) {
    text += ' ';
    text += key.KeyName.View();
  }
  return text;
}

// The older program's line file waiting to be carried over, once the options hold its line.
bool& LineFileToCarry() {
  static bool carry = false;
  return carry;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& file, std::size_t maxSize) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(maxSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::optional<int> ParseNumber(std::string_view text, int max) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

std::optional<TProgramLevel> ParseProgramLevel(std::string_view value) {
  std::string_view fields[4];
  for (std::string_view& field : fields) {
    const std::size_t bar = value.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    field = value.substr(0, bar);
    value.remove_prefix(bar + 1);
  }
  TProgramLevel level;
  const auto volume = ParseNumber(fields[0], sound::MaxVolume);
  const auto balance = ParseNumber(fields[1], sound::MaxBalance);
  const auto mute = ParseSwitch(fields[2]);
  if (!volume || !balance || !mute || fields[3].empty() || value.empty() ||
      fields[3].size() > MaxRememberedDevice || value.size() > MaxRememberedProgram)
    return std::nullopt;
  level.Volume = *volume;
  level.Balance = *balance;
  level.Mute = *mute;
  level.Device = std::string(fields[3]);
  level.Program = std::string(value);
  return level;
}

}  // namespace

TDeviceHotKeys DefaultDeviceHotKeys() {
  TDeviceHotKeys keys{};
  const char* const names[DeviceHotKeyCount] = {"O", "I"};
  for (int i = 0; i < DeviceHotKeyCount; ++i) {
    keys[i].Enabled = false;
    keys[i].Ctrl = true;
    keys[i].Alt = true;
    keys[i].Shift = false;
    keys[i].KeyName = names[i];
  }
  return keys;
}

TOptions ParseOptions(std::string_view text) {
  TOptions options;
  const auto entries = ParseTextEntries(text, Header, MaxOptionsFileSize);
  if (!entries) return options;
  std::vector<TextEntry> line;
  for (const TextEntry& entry : *entries) {
    const std::string_view key = entry.Key;
    if (key.starts_with(LinePrefix)) {
      line.push_back({std::string(key.substr(LinePrefix.size())), entry.Value});
    } else if (key == ShowForInputKey) {
      options.Display.ShowForInput =
          ParseSwitch(entry.Value).value_or(TDisplayOptions{}.ShowForInput);
    } else if (key == ShowForOthersKey) {
      options.Display.ShowForOtherPrograms =
          ParseSwitch(entry.Value).value_or(TDisplayOptions{}.ShowForOtherPrograms);
    } else if (key == FrontProgramKey) {
      options.FrontProgram = ParseSwitch(entry.Value).value_or(false);
    } else if (key == RememberKey) {
      options.RememberProgramLevels = ParseSwitch(entry.Value).value_or(false);
    } else if (key == KeepCommunicationsKey) {
      options.KeepCommunicationsDevice = ParseSwitch(entry.Value).value_or(false);
    } else if (key == ProgramLevelKey) {
      // A damaged entry is passed over; of the same program twice, the first (the later) counts.
      const auto level = ParseProgramLevel(entry.Value);
      const bool known = level && std::any_of(options.ProgramLevels.begin(),
                                              options.ProgramLevels.end(), [&](const auto& held) {
                                                return held.Device == level->Device &&
                                                       held.Program == level->Program;
                                              });
      if (level && !known && options.ProgramLevels.size() < MaxProgramLevels)
        options.ProgramLevels.push_back(*level);
    } else if (key == PlaceKey) {
      options.Display.Place = TDisplayOptions{}.Place;
      for (const auto& [place, name] : PlaceNames)
        if (entry.Value == name) options.Display.Place = place;
    } else if (const auto* named =
                   std::find(std::begin(DeviceHotKeyKeys), std::end(DeviceHotKeyKeys), key);
               named != std::end(DeviceHotKeyKeys)) {
      const auto index = static_cast<std::size_t>(named - std::begin(DeviceHotKeyKeys));
      options.DeviceHotKeys[index] =
          ParseHotKey(entry.Value).value_or(DefaultDeviceHotKeys()[index]);
    } else {
      options.Unknown.push_back(entry);
    }
  }
  if (!line.empty()) options.Line = LineIdentityFrom(line);
  return options;
}

std::string FormatOptions(const TOptions& options) {
  std::vector<TextEntry> entries;
  if (options.Line) {
    for (TextEntry entry : LineIdentityEntries(*options.Line)) {
      entry.Key.insert(0, LinePrefix);
      entries.push_back(std::move(entry));
    }
  }
  entries.push_back({std::string(ShowForInputKey), SwitchText(options.Display.ShowForInput)});
  entries.push_back(
      {std::string(ShowForOthersKey), SwitchText(options.Display.ShowForOtherPrograms)});
  for (const auto& [place, name] : PlaceNames)
    if (options.Display.Place == place)
      entries.push_back({std::string(PlaceKey), std::string(name)});
  for (int i = 0; i < DeviceHotKeyCount; ++i)
    entries.push_back({std::string(DeviceHotKeyKeys[i]), HotKeyText(options.DeviceHotKeys[i])});
  entries.push_back(
      {std::string(KeepCommunicationsKey), SwitchText(options.KeepCommunicationsDevice)});
  entries.push_back({std::string(FrontProgramKey), SwitchText(options.FrontProgram)});
  entries.push_back({std::string(RememberKey), SwitchText(options.RememberProgramLevels)});
  const std::size_t firstLevel = entries.size();
  for (const TProgramLevel& level : options.ProgramLevels) {
    if (entries.size() - firstLevel == MaxProgramLevels) break;
    entries.push_back({std::string(ProgramLevelKey),
                       std::to_string(level.Volume) + '|' + std::to_string(level.Balance) + '|' +
                           SwitchText(level.Mute) + '|' + level.Device + '|' + level.Program});
  }
  std::size_t levels = entries.size() - firstLevel;
  entries.insert(entries.end(), options.Unknown.begin(), options.Unknown.end());
  std::string text = FormatTextEntries(Header, entries);
  // A file too long to be read back would lose everything: the least recently used programs go
  // first, then the later entries of a later program.
  while (text.size() > MaxOptionsFileSize && entries.size() > firstLevel) {
    // Enough lines for the excess at once; an entry the text left out frees nothing, hence the
    // loop.
    std::size_t excess = text.size() - MaxOptionsFileSize;
    while (excess > 0 && entries.size() > firstLevel) {
      const std::size_t at = levels > 0 ? firstLevel + --levels : entries.size() - 1;
      const std::size_t line = entries[at].Key.size() + entries[at].Value.size() + 3;
      excess -= std::min(excess, line);
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    }
    text = FormatTextEntries(Header, entries);
  }
  return text;
}

std::filesystem::path OptionsReadPath() {
  return SettingsReadPath().parent_path() / OptionsFileName;
}

std::filesystem::path OptionsPath() {
  return SettingsPath().parent_path() / OptionsFileName;
}

void LoadOptions() {
  Options = {};
  LineFileToCarry() = false;
  if (const auto text = ReadWhole(OptionsReadPath(), MaxOptionsFileSize)) {
    Options = ParseOptions(*text);
    if (ParseTextEntries(*text, Header, MaxOptionsFileSize) == std::nullopt) {
      diag::Log([] { return "settings: " + OptionsReadPath().string() + " ignored, damaged"; });
    }
  }
  if (!Options.Line) {
    std::error_code ec;
    if (std::filesystem::exists(LineIdentityReadPath(), ec)) {
      Options.Line = LoadLineIdentity();
      LineFileToCarry() = Options.Line.has_value();
    }
  }
}

bool SaveOptions() {
  const std::string text = FormatOptions(Options);
  const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
  if (!WriteFileAtomically(OptionsPath(), {bytes, text.size()})) {
    diag::Log([] { return "settings: saving to " + OptionsPath().string() + " failed"; });
    return false;
  }
  if (LineFileToCarry()) {
    // Carried over: the older file would otherwise be read again while the options lack a line.
    std::error_code ec;
    std::filesystem::remove(LineIdentityReadPath(), ec);
    std::filesystem::remove(LineIdentityPath(), ec);
    LineFileToCarry() = false;
  }
  return true;
}
