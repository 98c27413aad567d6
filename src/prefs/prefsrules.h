#pragma once
// The small rules of the Preferences dialog that need no window.

#include <cstdint>
#include <string>
#include <vector>

#include "prefs/preferenceshost.h"
#include "settings/options.h"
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

// One row of the device list: a device listed now, or one that a rule remembers while it is
// absent.
struct DeviceRow {
  std::string Key;
  std::string Name;
  bool Present = false;
  bool operator==(const DeviceRow&) const = default;
};
// The present devices in their order, then the absent devices that have a rule, in the rules'
// order. A present device without a name of its own shows its rule's, and a device without
// either its key.
std::vector<DeviceRow> DeviceRows(const std::vector<KnownDevice>& present,
                                  const std::vector<TDeviceRule>& rules);

// rules with rule's device ruled as rule says: in its old place, or added last. A rule with
// neither a cap nor an arrival level is removed, and a mute is set only with a level.
std::vector<TDeviceRule> WithDeviceRule(std::vector<TDeviceRule> rules, TDeviceRule rule);

// The rules of the present devices take the names the devices have now.
void NameRulesAsPresent(std::vector<TDeviceRule>& rules, const std::vector<KnownDevice>& present);

struct DeviceColumns {
  int Name;
  int Status;
};
// The two columns of the device list for its client width: 30 % for the status, the rest less
// 5 % for the name.
DeviceColumns DeviceColumnWidths(int clientWidth);
