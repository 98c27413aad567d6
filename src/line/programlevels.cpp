#include "line/programlevels.h"

#include <algorithm>

#include "base/diaglog.h"

void RememberProgramLevel(std::vector<TProgramLevel>& levels, const std::string& device,
                          const std::string& program, const TLineState& state) {
  // The file's form keeps the device up to the first "|"; a path holds none.
  if (device.empty() || program.empty() || device.size() > MaxRememberedDevice ||
      program.size() > MaxRememberedProgram || device.find('|') != std::string::npos)
    return;
  std::erase_if(levels, [&](const TProgramLevel& level) {
    return level.Device == device && level.Program == program;
  });
  TProgramLevel level;
  level.Device = device;
  level.Program = program;
  level.Volume = std::clamp(state.Volume, 0, 100);
  level.Balance = std::clamp(state.Balance, 0, 60);
  level.Mute = state.Mute;
  levels.insert(levels.begin(), std::move(level));
  if (levels.size() > MaxProgramLevels) levels.resize(MaxProgramLevels);
}

TProgramLevels::TProgramLevels(TLineModel& line, mixer::TAudioMixer& mixer,
                               std::vector<TProgramLevel>& levels)
    : line_(line), mixer_(mixer), levels_(levels) {
  line_.Subscribe(*this);
}

TProgramLevels::~TProgramLevels() {
  line_.Unsubscribe(*this);
}

void TProgramLevels::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  seen_.clear();
  if (!enabled_ || !looked_) return;
  // Switched on after the first look: the programs playing now did not just appear.
  const std::int32_t old = mixer_.MixerId();
  for (std::int32_t device = 0; device < mixer_.DeviceCount(); ++device) {
    for (const TProgramLine& line : ProgramLines(mixer_, device))
      seen_.insert({line.Device, line.Program});
  }
  if (mixer_.MixerId() != old) mixer_.SetMixerId(old);
}

void TProgramLevels::Remember(const TProgramLine& line, const TLineState& state) {
  if (enabled_) RememberProgramLevel(levels_, line.Device, line.Program, state);
}

void TProgramLevels::LinesListed() {
  if (!enabled_) {
    looked_ = true;
    return;
  }
  const std::int32_t old = mixer_.MixerId();
  std::set<std::pair<std::string, std::string>> now;
  for (std::int32_t device = 0; device < mixer_.DeviceCount(); ++device) {
    for (const TProgramLine& line : ProgramLines(mixer_, device)) {
      now.insert({line.Device, line.Program});
      if (seen_.count({line.Device, line.Program})) continue;
      const auto remembered =
          std::find_if(levels_.begin(), levels_.end(), [&](const TProgramLevel& level) {
            return level.Device == line.Device && level.Program == line.Program;
          });
      if (remembered == levels_.end()) continue;
      TLineState state;
      if (!ReadLineState(mixer_, line.Line, state)) continue;
      // A program that plays at the remembered level already is left alone.
      if (state.Volume == remembered->Volume && state.Balance == remembered->Balance &&
          state.Mute == remembered->Mute)
        continue;
      state.Volume = remembered->Volume;
      state.Balance = remembered->Balance;
      state.Mute = remembered->Mute;
      WriteLineState(mixer_, line.Line, state);
      diag::Log([&] { return "program level set again: " + line.Program + " on " + line.Device; });
    }
  }
  if (mixer_.MixerId() != old) mixer_.SetMixerId(old);
  seen_ = std::move(now);
  looked_ = true;
}

void TProgramLevels::LineChanged(const TLineState& state, LineSource source) {
  if (!enabled_ || IsRead(source) || source == LineSource::Restore) return;
  const TxMixerControls& current = line_.CurrentLine();
  if (current.Connection < 0 || current.Mixer < 0) return;
  mixer::MixerDriver& driver = mixer_.Driver();
  const std::string program =
      driver.LineIdentity(static_cast<std::uint32_t>(current.Mixer),
                          static_cast<std::uint32_t>(current.Destination), current.Connection);
  if (program.empty()) return;
  RememberProgramLevel(levels_, driver.DeviceIdentity(static_cast<std::uint32_t>(current.Mixer)),
                       program, state);
}
