#include "prefs/prefsrules.h"

namespace {

constexpr std::int32_t SpeedSteps[] = {1, 2, 3, 5, 10};
constexpr int MediumItem = 2;

}  // namespace

std::string AssignedKeysText(const THotKeySetting& entry) {
  std::string text;
  if (entry.Ctrl) text += "Ctrl + ";
  if (entry.Alt) text += "Alt + ";
  if (entry.Shift) text += "Shift + ";
  return text + entry.KeyName.Str();
}

int SpeedItemOfStep(std::int32_t step) {
  for (int item = 0; item < 5; ++item) {
    if (SpeedSteps[item] == step) return item;
  }
  return MediumItem;
}

std::int32_t StepOfSpeedItem(int item, std::int32_t current) {
  return item >= 0 && item < 5 ? SpeedSteps[item] : current;
}

int RoundHalfEven(long long n, long long d) {
  const bool negative = n < 0;
  const long long a = negative ? -n : n;
  long long q = a / d;
  const long long twiceRest = 2 * (a % d);
  if (twiceRest > d || (twiceRest == d && q % 2 == 1)) ++q;
  return static_cast<int>(negative ? -q : q);
}

HotKeyColumns HotKeyColumnWidths(int clientWidth) {
  // Exact fractions, so that a width whose share ends in a half goes to the even neighbour.
  const int caption = RoundHalfEven(2LL * clientWidth, 5);
  const int status = RoundHalfEven(clientWidth, 5);
  const int keys = clientWidth - caption - status - RoundHalfEven(clientWidth, 20);
  return {caption, status, keys};
}
