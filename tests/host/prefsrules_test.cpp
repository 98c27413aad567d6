// The rules of the Preferences dialog that need no window.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "prefs/prefsrules.h"

namespace {

// The braces zero the whole record, so fields not passed in, such as Enabled, start out false.
THotKeySetting Entry(bool ctrl, bool alt, bool shift, const char* key) {
  THotKeySetting entry{};
  entry.Ctrl = ctrl;
  entry.Alt = alt;
  entry.Shift = shift;
  entry.KeyName = key;
  return entry;
}

// Each modifier set adds its name and " + ", in the fixed order Ctrl, Alt, Shift, and the key name
// comes last. With an empty key name the joining sign therefore stays at the end, as in "Alt + ".
TEST(PrefsRules, AssignedKeysText) {
  EXPECT_EQ(AssignedKeysText(Entry(true, true, false, "Up")), "Ctrl + Alt + Up");
  EXPECT_EQ(AssignedKeysText(Entry(true, true, true, "Numpad*")), "Ctrl + Alt + Shift + Numpad*");
  EXPECT_EQ(AssignedKeysText(Entry(false, false, true, "F1")), "Shift + F1");
  EXPECT_EQ(AssignedKeysText(Entry(false, false, false, "")), "");
  EXPECT_EQ(AssignedKeysText(Entry(false, true, false, "")), "Alt + ");
}

TEST(PrefsRules, SpeedListAndSteps) {
  struct Case {
    std::int32_t step;
    int item;
  };
  // Only the steps 1, 2, 3, 5 and 10 have an item. Others, whether between them, zero, negative or
  // too large, show item 2.
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{5, 3}, Case{10, 4}, Case{0, 2},
                        Case{4, 2}, Case{6, 2}, Case{9, 2}, Case{-1, 2}, Case{11, 2}})
    EXPECT_EQ(SpeedItemOfStep(c.step), c.item) << c.step;
  // Going from item to step and back must give the same item. The 7 is the current step, which a
  // valid item overrides.
  for (int item = 0; item < 5; ++item) EXPECT_EQ(SpeedItemOfStep(StepOfSpeedItem(item, 7)), item);
  EXPECT_EQ(StepOfSpeedItem(2, 4), 3);   // a step of 4 shows "Medium" and is stored as 3
  EXPECT_EQ(StepOfSpeedItem(-1, 4), 4);  // nothing chosen keeps the step
}

// A tie goes to the even neighbour: 30 / 20 is 1.5 and gives 2, while 50 / 20 is 2.5 and also
// gives 2. Negative values follow the same rule, so -3 / 2 gives -2.
TEST(PrefsRules, RoundingHalvesToEven) {
  struct Case {
    long long n, d;
    int want;
  };
  for (const Case& c : {Case{1, 2, 0}, Case{3, 2, 2}, Case{5, 2, 2}, Case{7, 2, 4}, Case{-1, 2, 0},
                        Case{-3, 2, -2}, Case{2, 5, 0}, Case{3, 5, 1}, Case{10, 20, 0},
                        Case{30, 20, 2}, Case{50, 20, 2}, Case{70, 20, 4}, Case{0, 7, 0}})
    EXPECT_EQ(RoundHalfEven(c.n, c.d), c.want) << c.n << '/' << c.d;
}

TEST(PrefsRules, HotKeyColumnWidths) {
  struct Case {
    int width;
    HotKeyColumns want;
  };
  // The last column takes what the first two leave, less 5 % of the full width. For 413 that is
  // 165, 83 and 165 - 21 = 144.
  for (const Case& c : {Case{400, {160, 80, 140}}, Case{413, {165, 83, 144}},
                        Case{410, {164, 82, 144}},  // 5 % of 410 is 20.5: 20
                        Case{430, {172, 86, 150}},  // 5 % of 430 is 21.5: 22
                        Case{0, {0, 0, 0}}, Case{1, {0, 0, 1}}}) {
    const HotKeyColumns got = HotKeyColumnWidths(c.width);
    EXPECT_EQ(got.Caption, c.want.Caption) << c.width;
    EXPECT_EQ(got.Status, c.want.Status) << c.width;
    EXPECT_EQ(got.Keys, c.want.Keys) << c.width;
  }
}

// The device list's rows from the devices present and the rules kept.
TEST(PrefsRules, DeviceRows) {
  // Two rules belong to absent devices, one of them without a name, and two to present ones.
  const std::vector<TDeviceRule> rules = {
      {"{a}", "Absent", 50, std::nullopt, std::nullopt},
      {"{n}", "Kept name", 50, std::nullopt, std::nullopt},
      {"{p}", "Old name", std::nullopt, 20, std::nullopt},
      {"{q}", "", 50, std::nullopt, std::nullopt},
  };
  // The key {p} comes twice: only the first counts, so "Again" must not make a second row.
  const std::vector<KnownDevice> present = {
      {"{p}", "Present"}, {"{n}", ""}, {"{u}", ""}, {"{p}", "Again"}};
  // Present devices come first in their own order, then the rules whose device is absent, in
  // theirs.
  EXPECT_EQ(DeviceRows(present, rules), (std::vector<DeviceRow>{
                                            {"{p}", "Present", true},    // its own name now
                                            {"{n}", "Kept name", true},  // none now: the rule's
                                            {"{u}", "{u}", true},        // neither: the key
                                            {"{a}", "Absent", false},
                                            {"{q}", "{q}", false},
                                        }));
  EXPECT_TRUE(DeviceRows({}, {}).empty());
}

TEST(PrefsRules, WithDeviceRule) {
  const TDeviceRule a = {"{a}", "A", 50, std::nullopt, std::nullopt};
  const TDeviceRule b = {"{b}", "B", std::nullopt, 20, true};
  // Each case applies one rule to the same list {a, b}; the name of the case labels a failure.
  struct Case {
    const char* what;
    TDeviceRule rule;
    std::vector<TDeviceRule> expected;
  };
  // Rules are matched by key. One with neither of its two levels is removed even if its mute is
  // set, since a mute means nothing without the arrival level. A level of 0 still counts as set,
  // so the rule for {c} is added.
  const Case cases[] = {
      {"replaced in its place", {"{a}", "A", 30, 10, false}, {{"{a}", "A", 30, 10, false}, b}},
      {"added last", {"{c}", "C", 0, std::nullopt, std::nullopt}, {a, b, {"{c}", "C", 0, {}, {}}}},
      {"nothing set: removed", {"{b}", "B", std::nullopt, std::nullopt, true}, {a}},
      {"nothing set for a device without a rule", {"{c}", "C", {}, {}, {}}, {a, b}},
      {"a mute only with a level",
       {"{b}", "B", 40, std::nullopt, true},
       {a, {"{b}", "B", 40, {}, {}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(WithDeviceRule({a, b}, c.rule), c.expected) << c.what;
}

TEST(PrefsRules, RulesTakeThePresentNames) {
  std::vector<TDeviceRule> rules = {
      {"{a}", "Old", 50, {}, {}}, {"{b}", "Gone", 50, {}, {}}, {"{c}", "Kept", 50, {}, {}}};
  // Changes the list in place. The rule for {b} has no present device and keeps its name.
  NameRulesAsPresent(rules, {{"{a}", "New"}, {"{c}", ""}});
  EXPECT_EQ(rules[0].Name, "New");
  EXPECT_EQ(rules[1].Name, "Gone");
  EXPECT_EQ(rules[2].Name, "Kept");  // a device without a name of its own keeps the rule's
}

TEST(PrefsRules, DeviceColumnWidths) {
  struct Case {
    int client, name, status;
  };
  // 30 % for the status and 5 % left over, each rounded half to even.
  for (const Case& c : {Case{396, 257, 119}, Case{100, 65, 30}, Case{15, 10, 4}, Case{0, 0, 0}}) {
    const DeviceColumns widths = DeviceColumnWidths(c.client);
    EXPECT_EQ(widths.Name, c.name) << c.client;
    EXPECT_EQ(widths.Status, c.status) << c.client;
  }
}

}  // namespace
