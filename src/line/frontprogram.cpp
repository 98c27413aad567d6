#include "line/frontprogram.h"

#include <algorithm>
#include <string>
#include <vector>

#include "settings/settings.h"

using sound::MaxBalance;
using sound::MaxVolume;

TFrontProgram::TFrontProgram(TLineModel& line, sound::Lines& lines,
                             platform::Foreground* foreground)
    : line_(line), lines_(lines), foreground_(foreground) {}

std::optional<sound::ListedLine> TFrontProgram::Target() {
  if (!Enabled || !foreground_) return std::nullopt;
  const platform::FrontPrograms front = foreground_->ProgramIdentities();
  if (front.Empty()) return std::nullopt;
  const TxMixerControls& current = line_.CurrentLine();
  const std::vector<sound::ListedLine> lines = lines_.ProgramLines(current.Id);
  // The window's own program first: one that plays keeps the keys although it hosts a window of
  // another process (a web view's helper). A hosted process counts only when the frame plays
  // nothing here (a store app, whose frame never plays). Within each, the most fitting identity
  // that plays wins, whatever the order of the lines.
  for (const std::vector<std::string>* identities : {&front.Frame, &front.Hosted}) {
    for (const std::string& identity : *identities) {
      const auto found =
          std::find_if(lines.begin(), lines.end(),
                       [&](const sound::ListedLine& line) { return line.Id.Program == identity; });
      if (found == lines.end()) continue;
      // The program's line is under control already: the model changes it, and the tray shows it.
      if (sound::SameLine(found->Id, current.Id)) return std::nullopt;
      return *found;
    }
  }
  return std::nullopt;
}

void TFrontProgram::Change(const std::function<void(TLineState&)>& change,
                           const std::function<void()>& fallback, LineSource source) {
  const std::optional<sound::ListedLine> target = Target();
  TLineState before;
  // A program that ended since it was listed leaves the change to the line under control.
  if (!target || !lines_.Read(target->Id, before)) {
    fallback();
    return;
  }
  TLineState after = before;
  change(after);
  after.Volume = std::clamp(after.Volume, 0, MaxVolume);
  after.Balance = std::clamp(after.Balance, 0, MaxBalance);
  // As for the line under control: an unchanged value writes nothing.
  if (after.Volume == before.Volume && after.Balance == before.Balance && after.Mute == before.Mute)
    return;
  lines_.Write(target->Id, after);
  if (OnProgramChanged) OnProgramChanged(*target, before, after, source);
}

void TFrontProgram::StepVolume(int steps, LineSource source) {
  if (steps == 0) return;
  Change([steps](TLineState& state) { state.Volume = SteppedVolume(state.Volume, steps); },
         [&] { line_.StepVolume(steps, source); }, source);
}

void TFrontProgram::MoveBalance(int delta, LineSource source) {
  Change([delta](TLineState& state) { state.Balance += delta; },
         [&] { line_.MoveBalance(delta, source); }, source);
}

void TFrontProgram::CentreBalance(LineSource source) {
  Change([](TLineState& state) { state.Balance = sound::CentreBalance; },
         [&] { line_.CentreBalance(source); }, source);
}

void TFrontProgram::ToggleMute(LineSource source) {
  Change([](TLineState& state) { state.Mute = !state.Mute; }, [&] { line_.ToggleMute(source); },
         source);
}
