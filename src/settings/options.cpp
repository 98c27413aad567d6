#include "settings/options.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>

#include "base/asciicase.h"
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
// "cap|arrival|arrival mute|device|name", an absent value an empty field: "80|||winmm:0|Speakers".
// The name last, as only it may hold "|"; a device key never does.
constexpr std::string_view DeviceRuleKey = "device rule";
// "scene=NAME" opens a scene; the "scene output=ID", "scene input=ID" and
// "scene line=volume|balance|on or off|device|program" entries after it are that scene's. The name
// is the whole value, so it may hold "|" and "="; the program is last and empty for a device's own
// line.
constexpr std::string_view SceneKey = "scene";
constexpr std::string_view SceneOutputKey = "scene output";
constexpr std::string_view SceneInputKey = "scene input";
constexpr std::string_view SceneLineKey = "scene line";

// Each as "on" or "off", then the modifiers and the key: "on Ctrl Alt O".
constexpr std::string_view DeviceHotKeyKeys[DeviceHotKeyCount] = {"hot key next output device",
                                                                  "hot key next input device"};
constexpr std::string_view SceneHotKeyKeys[SceneHotKeyCount] = {
    "scene hot key 1", "scene hot key 2", "scene hot key 3", "scene hot key 4"};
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

// The fields before the last, each ended by "|"; value keeps the last.
template <std::size_t N>
bool TakeFields(std::string_view& value, std::string_view (&fields)[N]) {
  for (std::string_view& field : fields) {
    const std::size_t bar = value.find('|');
    if (bar == std::string_view::npos) return false;
    field = value.substr(0, bar);
    value.remove_prefix(bar + 1);
  }
  return true;
}

std::optional<TProgramLevel> ParseProgramLevel(std::string_view value) {
  std::string_view fields[4];
  if (!TakeFields(value, fields)) return std::nullopt;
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

bool IsPrintable(std::string_view text) {
  return PrintableText(text) == text;
}

// A device key stands before a "|" in its entries, so one holding "|" would not read back.
bool IsDeviceKey(std::string_view key) {
  return !key.empty() && key.size() <= MaxRememberedDevice && key.find('|') == std::string::npos &&
         IsPrintable(key);
}

bool InRange(int value, int max) {
  return value >= 0 && value <= max;
}

// A mute without a level to go with it, or a rule with neither a cap nor an arrival level, says
// nothing and is not kept.
bool IsGoodRule(const TDeviceRule& rule) {
  return IsDeviceKey(rule.Device) && rule.Name.size() <= MaxDeviceRuleName &&
         IsPrintable(rule.Name) && (rule.Cap || rule.Arrival) &&
         (!rule.Cap || InRange(*rule.Cap, sound::MaxVolume)) &&
         (!rule.Arrival || InRange(*rule.Arrival, sound::MaxVolume)) &&
         (rule.Arrival || !rule.ArrivalMute);
}

bool IsGoodSceneName(std::string_view name) {
  return !name.empty() && name.size() <= MaxSceneName && IsPrintable(name);
}

bool IsGoodSceneLine(const TSceneLine& line) {
  return IsDeviceKey(line.Device) && line.Program.size() <= MaxRememberedProgram &&
         IsPrintable(line.Program) && InRange(line.Volume, sound::MaxVolume) &&
         InRange(line.Balance, sound::MaxBalance);
}

const TScene* FindSceneIn(const std::vector<TScene>& scenes, std::string_view name) {
  const std::string folded = FoldAsciiCase(name);
  for (const TScene& scene : scenes)
    if (FoldAsciiCase(scene.Name) == folded) return &scene;
  return nullptr;
}

// What the reader takes in and the writer writes pass the same gates, so that what is written
// reads back as it was.
void AdmitRule(std::vector<TDeviceRule>& rules, const TDeviceRule& rule) {
  if (!IsGoodRule(rule) || rules.size() >= MaxDeviceRules) return;
  for (const TDeviceRule& held : rules)
    if (held.Device == rule.Device) return;
  rules.push_back(rule);
}

bool AdmitScene(std::vector<TScene>& scenes, std::string_view name) {
  if (!IsGoodSceneName(name) || scenes.size() >= MaxScenes || FindSceneIn(scenes, name))
    return false;
  scenes.emplace_back().Name = std::string(name);
  return true;
}

void AdmitSceneLine(TScene& scene, const TSceneLine& line, std::size_t& linesInAll) {
  if (!IsGoodSceneLine(line) || linesInAll >= MaxSceneLines) return;
  for (const TSceneLine& held : scene.Lines)
    if (held.Device == line.Device && held.Program == line.Program) return;
  scene.Lines.push_back(line);
  ++linesInAll;
}

void AdmitSceneDevice(std::optional<std::string>& device, std::string_view key) {
  if (!device && IsDeviceKey(key)) device = std::string(key);
}

// An empty field is an absent value; false when the field holds what does not read.
bool ParseOptionalNumber(std::string_view field, int max, std::optional<int>& value) {
  if (field.empty()) return true;
  value = ParseNumber(field, max);
  return value.has_value();
}

std::optional<TDeviceRule> ParseDeviceRule(std::string_view value) {
  std::string_view fields[4];
  if (!TakeFields(value, fields)) return std::nullopt;
  TDeviceRule rule;
  if (!ParseOptionalNumber(fields[0], sound::MaxVolume, rule.Cap) ||
      !ParseOptionalNumber(fields[1], sound::MaxVolume, rule.Arrival))
    return std::nullopt;
  if (!fields[2].empty()) {
    rule.ArrivalMute = ParseSwitch(fields[2]);
    if (!rule.ArrivalMute) return std::nullopt;
  }
  rule.Device = std::string(fields[3]);
  rule.Name = std::string(value);
  return rule;
}

std::optional<TSceneLine> ParseSceneLine(std::string_view value) {
  std::string_view fields[4];
  if (!TakeFields(value, fields)) return std::nullopt;
  const auto volume = ParseNumber(fields[0], sound::MaxVolume);
  const auto balance = ParseNumber(fields[1], sound::MaxBalance);
  const auto mute = ParseSwitch(fields[2]);
  if (!volume || !balance || !mute) return std::nullopt;
  return TSceneLine{std::string(fields[3]), std::string(value), *volume, *balance, *mute};
}

// The name as it can be written: without control characters, and cut to the longest kept
// without splitting a UTF-8 character.
std::string KeptDeviceName(std::string_view name) {
  std::string kept = PrintableText(name);
  if (kept.size() > MaxDeviceRuleName) {
    std::size_t size = MaxDeviceRuleName;
    while (size > 0 && (static_cast<unsigned char>(kept[size]) & 0xC0) == 0x80) --size;
    kept.resize(size);
  }
  return kept;
}

std::string OptionalNumberText(std::optional<int> value) {
  return value ? std::to_string(*value) : std::string();
}

std::string DeviceRuleText(const TDeviceRule& rule) {
  return OptionalNumberText(rule.Cap) + '|' + OptionalNumberText(rule.Arrival) + '|' +
         (rule.ArrivalMute ? SwitchText(*rule.ArrivalMute) : "") + '|' + rule.Device + '|' +
         rule.Name;
}

std::string LevelsText(int volume, int balance, bool mute, std::string_view device,
                       std::string_view program) {
  return std::to_string(volume) + '|' + std::to_string(balance) + '|' + SwitchText(mute) + '|' +
         std::string(device) + '|' + std::string(program);
}

// An entry's bytes as FormatTextEntries writes it; none when it would leave it out.
std::size_t WrittenSize(const TextEntry& entry) {
  return FormatTextEntries("", {entry}).size() - 2;
}

constexpr std::size_t Longest(std::string_view key, std::size_t value) {
  return key.size() + 1 + value + 2;
}
constexpr std::size_t LongestRules =
    MaxDeviceRules * Longest(DeviceRuleKey, std::string_view("100|100|off|").size() +
                                                MaxRememberedDevice + 1 + MaxDeviceRuleName);
constexpr std::size_t LongestScenes =
    MaxScenes * (Longest(SceneKey, MaxSceneName) + Longest(SceneOutputKey, MaxRememberedDevice) +
                 Longest(SceneInputKey, MaxRememberedDevice)) +
    MaxSceneLines * Longest(SceneLineKey, std::string_view("100|60|off|").size() +
                                              MaxRememberedDevice + 1 + MaxRememberedProgram);
// The rules and scenes at their longest leave room for a line as long as its own file allowed and
// for the switches and hot keys, so that only the programs' levels and a later program's entries
// go for them.
static_assert(LongestRules + LongestScenes + MaxLineIdentityFileSize + 4096 <= MaxOptionsFileSize);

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

TSceneHotKeys DefaultSceneHotKeys() {
  TSceneHotKeys keys{};
  const char* const names[SceneHotKeyCount] = {"1", "2", "3", "4"};
  for (int i = 0; i < SceneHotKeyCount; ++i) {
    keys[i].Enabled = false;
    keys[i].Ctrl = true;
    keys[i].Alt = true;
    keys[i].Shift = false;
    keys[i].KeyName = names[i];
  }
  return keys;
}

const TScene* FindScene(const TOptions& options, std::string_view name) {
  return FindSceneIn(options.Scenes, name);
}

TOptions ParseOptions(std::string_view text) {
  TOptions options;
  const auto entries = ParseTextEntries(text, Header, MaxOptionsFileSize);
  if (!entries) return options;
  std::vector<TextEntry> line;
  // The scene entries go to the last scene read; none before the first, nor after one dropped.
  bool sceneOpen = false;
  std::size_t sceneLines = 0;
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
    } else if (key == DeviceRuleKey) {
      if (const auto rule = ParseDeviceRule(entry.Value)) AdmitRule(options.DeviceRules, *rule);
    } else if (key == SceneKey) {
      sceneOpen = AdmitScene(options.Scenes, entry.Value);
    } else if (key == SceneLineKey) {
      const auto sceneLine = sceneOpen ? ParseSceneLine(entry.Value) : std::nullopt;
      if (sceneLine) AdmitSceneLine(options.Scenes.back(), *sceneLine, sceneLines);
    } else if (key == SceneOutputKey) {
      if (sceneOpen) AdmitSceneDevice(options.Scenes.back().Output, entry.Value);
    } else if (key == SceneInputKey) {
      if (sceneOpen) AdmitSceneDevice(options.Scenes.back().Input, entry.Value);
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
    } else if (const auto* scene =
                   std::find(std::begin(SceneHotKeyKeys), std::end(SceneHotKeyKeys), key);
               scene != std::end(SceneHotKeyKeys)) {
      const auto index = static_cast<std::size_t>(scene - std::begin(SceneHotKeyKeys));
      options.SceneHotKeys[index] = ParseHotKey(entry.Value).value_or(DefaultSceneHotKeys()[index]);
    } else {
      options.Unknown.push_back(entry);
    }
  }
  if (!line.empty()) options.Line = LineIdentityFrom(line);
  return options;
}

std::string FormatOptions(const TOptions& options) {
  std::vector<TextEntry> fixed;
  if (options.Line) {
    for (TextEntry entry : LineIdentityEntries(*options.Line)) {
      entry.Key.insert(0, LinePrefix);
      fixed.push_back(std::move(entry));
    }
  }
  fixed.push_back({std::string(ShowForInputKey), SwitchText(options.Display.ShowForInput)});
  fixed.push_back(
      {std::string(ShowForOthersKey), SwitchText(options.Display.ShowForOtherPrograms)});
  for (const auto& [place, name] : PlaceNames)
    if (options.Display.Place == place) fixed.push_back({std::string(PlaceKey), std::string(name)});
  for (int i = 0; i < DeviceHotKeyCount; ++i)
    fixed.push_back({std::string(DeviceHotKeyKeys[i]), HotKeyText(options.DeviceHotKeys[i])});
  for (int i = 0; i < SceneHotKeyCount; ++i)
    fixed.push_back({std::string(SceneHotKeyKeys[i]), HotKeyText(options.SceneHotKeys[i])});
  fixed.push_back(
      {std::string(KeepCommunicationsKey), SwitchText(options.KeepCommunicationsDevice)});
  fixed.push_back({std::string(FrontProgramKey), SwitchText(options.FrontProgram)});
  fixed.push_back({std::string(RememberKey), SwitchText(options.RememberProgramLevels)});

  // Each group is written whole or not at all, so a scene never loses its heading to its lines.
  using Group = std::vector<TextEntry>;
  std::vector<TDeviceRule> rules;
  for (TDeviceRule rule : options.DeviceRules) {
    rule.Name = KeptDeviceName(rule.Name);
    AdmitRule(rules, rule);
  }
  std::vector<Group> ruleGroups;
  for (const TDeviceRule& rule : rules)
    ruleGroups.push_back({{std::string(DeviceRuleKey), DeviceRuleText(rule)}});

  std::vector<TScene> scenes;
  std::size_t sceneLines = 0;
  for (const TScene& scene : options.Scenes) {
    if (!AdmitScene(scenes, scene.Name)) continue;
    if (scene.Output) AdmitSceneDevice(scenes.back().Output, *scene.Output);
    if (scene.Input) AdmitSceneDevice(scenes.back().Input, *scene.Input);
    for (const TSceneLine& line : scene.Lines) AdmitSceneLine(scenes.back(), line, sceneLines);
  }
  std::vector<Group> sceneGroups;
  for (const TScene& scene : scenes) {
    Group& group = sceneGroups.emplace_back(Group{{std::string(SceneKey), scene.Name}});
    if (scene.Output) group.push_back({std::string(SceneOutputKey), *scene.Output});
    if (scene.Input) group.push_back({std::string(SceneInputKey), *scene.Input});
    for (const TSceneLine& line : scene.Lines)
      group.push_back({std::string(SceneLineKey), LevelsText(line.Volume, line.Balance, line.Mute,
                                                             line.Device, line.Program)});
  }

  std::vector<Group> levelGroups;
  for (const TProgramLevel& level : options.ProgramLevels) {
    if (levelGroups.size() == MaxProgramLevels) break;
    levelGroups.push_back(
        {{std::string(ProgramLevelKey),
          LevelsText(level.Volume, level.Balance, level.Mute, level.Device, level.Program)}});
  }
  std::vector<Group> unknownGroups;
  for (const TextEntry& entry : options.Unknown) unknownGroups.push_back({entry});

  // A file too long to be read back would lose everything: the least recently used programs go
  // first, then the later entries of a later program, then the last scenes, then the last rules.
  auto groupSize = [](const Group& group) {
    std::size_t size = 0;
    for (const TextEntry& entry : group) size += WrittenSize(entry);
    return size;
  };
  std::size_t size = FormatTextEntries(Header, fixed).size();
  for (const auto* groups : {&ruleGroups, &sceneGroups, &levelGroups, &unknownGroups})
    for (const Group& group : *groups) size += groupSize(group);
  for (auto* groups : {&levelGroups, &unknownGroups, &sceneGroups, &ruleGroups}) {
    while (size > MaxOptionsFileSize && !groups->empty()) {
      size -= groupSize(groups->back());
      groups->pop_back();
    }
  }

  std::vector<TextEntry> entries = std::move(fixed);
  for (const auto* groups : {&ruleGroups, &sceneGroups, &levelGroups, &unknownGroups})
    for (const Group& group : *groups) entries.insert(entries.end(), group.begin(), group.end());
  return FormatTextEntries(Header, entries);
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
