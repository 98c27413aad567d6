#pragma once
// Each program's level remembered: the volume, balance and mute the user last gave a program on a
// device (through the panel, a hot key, the wheel, the ramp or the tray menu) are set again when
// the program's line appears, for the most recently used programs.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "line/linemodel.h"
#include "settings/options.h"
#include "sound/lines.h"

// Puts what the user gave program on device first in levels, the entry of before (if any)
// replaced, and drops the least recently used beyond MaxProgramLevels. Identities too long to
// keep are passed over.
void RememberProgramLevel(std::vector<TProgramLevel>& levels, const std::string& device,
                          const std::string& program, const TLineState& state);

class TProgramLevels : public LineObserver, private sound::LinesObserver {
 public:
  // levels is the store (the options' list); subscribes to line, and to the news of the devices,
  // for as long as it lives.
  TProgramLevels(TLineModel& line, sound::Lines& lines, std::vector<TProgramLevel>& levels);
  ~TProgramLevels();
  TProgramLevels(const TProgramLevels&) = delete;
  TProgramLevels& operator=(const TProgramLevels&) = delete;

  // Off, nothing is remembered or set. Switched on, the programs listed then count as seen
  // (nothing is written to them) unless it is the first look, as at start.
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  // A change the user made to a program's line other than the line under control.
  void Remember(const sound::ListedLine& line, const TLineState& state);
  // The devices were read: each program line not listed at the last look gets what is remembered
  // for its program on its device, where it differs from what the line has now. The first look
  // takes every line as new.
  void LinesListed();

  // Remembers the user's changes of the line under control when it is a program's.
  void LineChanged(const TLineState& state, LineSource source) override;

 private:
  void LinesChanged(const sound::News& news) override;

  TLineModel& line_;
  sound::Lines& lines_;
  std::vector<TProgramLevel>& levels_;
  bool enabled_ = false;
  bool looked_ = false;
  // The device and program of every program line at the last look.
  std::set<std::pair<std::string, std::string>> seen_;
};
