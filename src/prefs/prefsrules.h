#pragma once
// The small rules of the Preferences dialog that need no window.

#include <cstdint>
#include <string>

#include "settings/settings.h"

// "Ctrl + Alt + Up": the modifiers in this order, then the key name as stored.
std::string AssignedKeysText(const THotKeySetting& entry);

// The position in the speed list that shows a step; any step not in the list shows "Medium".
int SpeedItemOfStep(std::int32_t step);
// The step of a position in the speed list; -1 (nothing chosen) keeps the current step.
std::int32_t StepOfSpeedItem(int item, std::int32_t current);

// n / d rounded to the nearest integer, halves to the even neighbour (d > 0).
int RoundHalfEven(long long n, long long d);

struct HotKeyColumns {
  int Caption;
  int Status;
  int Keys;
};
// The three columns of the hot-key list for its client width: 40 %, 20 %, the rest less 5 %.
HotKeyColumns HotKeyColumnWidths(int clientWidth);
