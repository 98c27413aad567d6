/*
 * Keeps levels by device and program, the latest change first, and writes an entry back when its
 * program turns up in the listing. Changes come in through LineChanged or Remember and end in
 * RememberProgramLevel. News of the devices comes in through LinesChanged and makes LinesListed
 * compare the listing with seen_, the pairs found at the look before. That set is not kept up
 * while the feature is off, so SetEnabled starts it afresh.
 */
#include "line/programlevels.h"

#include <algorithm>

#include "base/diaglog.h"

void RememberProgramLevel(std::vector<TProgramLevel>& levels, const std::string& device,
                          const std::string& program, const TLineState& state) {
  // The file's form keeps the device up to the first "|"; a path holds none.
  if (device.empty() || program.empty() || device.size() > MaxRememberedDevice ||
      program.size() > MaxRememberedProgram || device.find('|') != std::string::npos)
    return;
  // Taking the old entry out first keeps one entry to a pair and moves a repeated change to the
  // front.
  std::erase_if(levels, [&](const TProgramLevel& level) {
    return level.Device == device && level.Program == program;
  });
  TProgramLevel level;
  level.Device = device;
  level.Program = program;
  level.Volume = std::clamp(state.Volume, 0, sound::MaxVolume);
  level.Balance = std::clamp(state.Balance, 0, sound::MaxBalance);
  level.Mute = state.Mute;
  levels.insert(levels.begin(), std::move(level));
  if (levels.size() > MaxProgramLevels) levels.resize(MaxProgramLevels);
}

TProgramLevels::TProgramLevels(TLineModel& line, sound::Lines& lines,
                               std::vector<TProgramLevel>& levels)
    : line_(line), lines_(lines), levels_(levels) {
  line_.Subscribe(*this);
  lines_.SubscribeDevices(*this, sound::DeviceStep::ProgramLevels);
}

TProgramLevels::~TProgramLevels() {
  lines_.Unsubscribe(*this);
  line_.Unsubscribe(*this);
}

void TProgramLevels::LinesChanged(const sound::News&) {
  LinesListed();
}

void TProgramLevels::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  seen_.clear();
  if (!enabled_ || !looked_) return;
  // Switched on after the first look: the programs playing now did not just appear.
  for (const sound::ListedLine& line : lines_.AllProgramLines())
    seen_.insert({line.Id.Device, line.Id.Program});
}

void TProgramLevels::Remember(const sound::ListedLine& line, const TLineState& state) {
  if (enabled_) RememberProgramLevel(levels_, line.Id.Device, line.Id.Program, state);
}

void TProgramLevels::LinesListed() {
  if (!enabled_) {
    // Noted even while off: otherwise SetEnabled would leave seen_ empty, and the next look would
    // write to programs already playing.
    looked_ = true;
    return;
  }
  std::set<std::pair<std::string, std::string>> now;
  for (const sound::ListedLine& line : lines_.AllProgramLines()) {
    const std::string& device = line.Id.Device;
    const std::string& program = line.Id.Program;
    // Entered before anything is tried, so a line without an entry, or one that cannot be read, is
    // passed over until its pair has been missing from a look.
    now.insert({device, program});
    if (seen_.count({device, program})) continue;
    const auto remembered =
        std::find_if(levels_.begin(), levels_.end(), [&](const TProgramLevel& level) {
          return level.Device == device && level.Program == program;
        });
    if (remembered == levels_.end()) continue;
    TLineState state;
    if (!lines_.Read(line.Id, state)) continue;
    // A program that plays at the remembered level already is left alone.
    if (state.Volume == remembered->Volume && state.Balance == remembered->Balance &&
        state.Mute == remembered->Mute)
      continue;
    state.Volume = remembered->Volume;
    state.Balance = remembered->Balance;
    state.Mute = remembered->Mute;
    lines_.Write(line.Id, state);
    diag::Log([&] { return "program level set again: " + program + " on " + device; });
  }
  // Replaced, not merged: a program that left the listing counts as new when it returns.
  seen_ = std::move(now);
  looked_ = true;
}

void TProgramLevels::LineChanged(const TLineState& state, LineSource source) {
  // What was read from the line may be another program's doing, and Restore sets saved values, so
  // neither becomes an entry.
  if (!enabled_ || IsRead(source) || source == LineSource::Restore) return;
  const sound::LineId& current = line_.CurrentLine().Id;
  if (current.IsProgram()) RememberProgramLevel(levels_, current.Device, current.Program, state);
}
