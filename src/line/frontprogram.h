#pragma once
// Where the volume, balance and mute hot keys and the wheel over the tray icons send their
// changes: to the line under control, or, when the user asks for it, to the line of the program
// whose window is in front, where it plays on the device of the line under control. The line under
// control stays what the tray icons show.

#include <functional>
#include <optional>

#include "line/linemodel.h"
#include "platform/services.h"
#include "sound/lines.h"

class TFrontProgram : public LineControl {
 public:
  // foreground may be null: then no program is ever in front.
  TFrontProgram(TLineModel& line, sound::Lines& lines, platform::Foreground* foreground);

  // Off, every change goes to the line under control.
  bool Enabled = false;

  // The program line the next change goes to; none when it goes to the line under control (off,
  // no program in front, or one that plays nowhere on that device, or whose line that is).
  std::optional<sound::ListedLine> Target();

  // The hot keys' and the wheel's changes, each to the target of the moment.
  void StepVolume(int steps, LineSource source) override;
  void MoveBalance(int delta, LineSource source) override;
  void CentreBalance(LineSource source) override;
  void ToggleMute(LineSource source) override;

  // A program's line was changed: its state before and after.
  std::function<void(const sound::ListedLine& line, const TLineState& before,
                     const TLineState& after, LineSource source)>
      OnProgramChanged;

 private:
  // Changes the target's state with change, or the line under control with fallback.
  void Change(const std::function<void(TLineState&)>& change, const std::function<void()>& fallback,
              LineSource source);

  TLineModel& line_;
  sound::Lines& lines_;
  platform::Foreground* foreground_;
};
