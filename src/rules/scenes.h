#pragma once
// Scenes: the levels of the lines a user takes in, saved under a name, and set again as a set.
// A scene names its devices by key and its programs by identity, so it applies to whatever is
// listed then: a device that is absent is passed over and named, a program that is not playing
// waits until it plays.

#include <string>
#include <vector>

#include "settings/options.h"
#include "sound/lines.h"

namespace rules {

struct SceneOutcome {
  // The keys of the scene's devices that are not listed now, each once.
  std::vector<std::string> AbsentDevices;
  // The scene's programs that are not playing now on a device that is listed.
  std::vector<TSceneLine> WaitingPrograms;
  // Windows' default devices the scene holds that could not be made the default.
  std::vector<std::string> DefaultsNotSet;
};

// The scene of the lines taken in, at their levels now (lines that answer nothing are left
// out), with Windows' default devices of now when asked for and the devices can be switched.
TScene CaptureScene(sound::Lines& lines, const std::string& name,
                    const std::vector<sound::LineId>& taken, bool defaults);

// Sets every line of the scene that is there through lines (so that caps hold), then Windows'
// default devices the scene holds. A device that leaves meanwhile fails nothing.
SceneOutcome ApplyScene(sound::Lines& lines, const TScene& scene);

// A program's line that appeared: when one of waiting is it, sets its level and takes it out of
// waiting. True when a level was set.
bool SetWaitingProgram(sound::Lines& lines, std::vector<TSceneLine>& waiting,
                       const sound::ListedLine& program);

}  // namespace rules
