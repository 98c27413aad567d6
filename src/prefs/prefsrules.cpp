/*
 * Converts stored settings into list positions, texts, rows and column widths for the dialog, and
 * edits back into settings, without keeping state between calls. Devices and rules are matched by
 * key alone; names serve only for display. WithDeviceRule works on its own copy of the rules and
 * returns it, while NameRulesAsPresent changes the caller's list in place. Both width functions
 * rely on RoundHalfEven.
 */
#include "prefs/prefsrules.h"

#include <algorithm>

namespace {

constexpr std::int32_t SpeedSteps[] = {1, 2, 3, 5, 10};
// Index into SpeedSteps, so it must move if steps are inserted before 3.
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
  // Doubling the remainder compares it with one half without fractions: 5/2 leaves a tie at even 2
  // and stays, 7/2 a tie at odd 3 and becomes 4. The sign is put back last, so -7/2 gives -4.
  const long long twiceRest = 2 * (a % d);
  if (twiceRest > d || (twiceRest == d && q % 2 == 1)) ++q;
  return static_cast<int>(negative ? -q : q);
}

HotKeyColumns HotKeyColumnWidths(int clientWidth) {
  // Exact fractions, so that a width whose share ends in a half goes to the even neighbour.
  const int caption = RoundHalfEven(2LL * clientWidth, 5);
  const int status = RoundHalfEven(clientWidth, 5);
  // Taking what is left absorbs the rounding of the others: width 250 gives 100, 50 and 88, with
  // 12 kept free.
  const int keys = clientWidth - caption - status - RoundHalfEven(clientWidth, 20);
  return {caption, status, keys};
}

namespace {

const TDeviceRule* RuleFor(const std::vector<TDeviceRule>& rules, const std::string& key) {
  const auto it = std::find_if(rules.begin(), rules.end(),
                               [&](const TDeviceRule& rule) { return rule.Device == key; });
  // The pointer is into rules and holds only while that vector is unchanged.
  return it == rules.end() ? nullptr : &*it;
}

}  // namespace

std::vector<DeviceRow> DeviceRows(const std::vector<KnownDevice>& present,
                                  const std::vector<TDeviceRule>& rules) {
  std::vector<DeviceRow> rows;
  const auto listed = [&](const std::string& key) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const DeviceRow& row) { return row.Key == key; });
  };
  for (const KnownDevice& device : present) {
    // The first device with a given key wins; later duplicates add no row.
    if (listed(device.Key)) continue;
    std::string name = device.Name;
    if (const TDeviceRule* rule = RuleFor(rules, device.Key); name.empty() && rule)
      name = rule->Name;
    rows.push_back({device.Key, name.empty() ? device.Key : name, true});
  }
  for (const TDeviceRule& rule : rules) {
    if (listed(rule.Device)) continue;
    rows.push_back({rule.Device, rule.Name.empty() ? rule.Device : rule.Name, false});
  }
  return rows;
}

std::vector<TDeviceRule> WithDeviceRule(std::vector<TDeviceRule> rules, TDeviceRule rule) {
  // Must precede the store below, so that no mute is kept without its level.
  if (!rule.Arrival) rule.ArrivalMute.reset();
  const auto it = std::find_if(rules.begin(), rules.end(), [&](const TDeviceRule& other) {
    return other.Device == rule.Device;
  });
  // An empty rule for a device that has none leaves the list as it was.
  if (!rule.Cap && !rule.Arrival) {
    if (it != rules.end()) rules.erase(it);
  } else if (it != rules.end()) {
    *it = std::move(rule);
  } else {
    rules.push_back(std::move(rule));
  }
  return rules;
}

void NameRulesAsPresent(std::vector<TDeviceRule>& rules, const std::vector<KnownDevice>& present) {
  for (TDeviceRule& rule : rules) {
    for (const KnownDevice& device : present) {
      // An empty present name keeps the remembered one.
      if (device.Key == rule.Device && !device.Name.empty()) rule.Name = device.Name;
    }
  }
}

DeviceColumns DeviceColumnWidths(int clientWidth) {
  const int status = RoundHalfEven(3LL * clientWidth, 10);
  return {clientWidth - status - RoundHalfEven(clientWidth, 20), status};
}
