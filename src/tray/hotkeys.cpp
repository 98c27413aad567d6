/*
 * Turns the stored hot key entries into system-wide registrations on the window, and turns each
 * press back into an action. On the way in, an entry's key name and modifier flags become a code
 * and a bit mask that go to the system under the entry's identifier. On the way out, WMHotKey
 * looks that identifier up in one action table and calls either a line control or the host.
 * Entries are used by reference, so a refused registration changes the stored setting itself.
 * RegisterEnabled has to run before news of the devices can add the device keys, and
 * UnregisterEnabled ends that again.
 */
#include "tray/hotkeys.h"

#include <iterator>

#include "base/asciicase.h"
#include "base/trim.h"
#include "line/linemodel.h"
#include "settings/options.h"

namespace {

// What a hot key does: a change of the line, or a command of the window.
enum class Does { StepVolume, MoveBalance, CentreBalance, ToggleMute, Command, NextDevice };

struct HotKeyAction {
  int Id;
  Does What;
  // The steps of the volume, the balance's move, or for the next device 1 for an input.
  int Amount;
  // Set only in the rows marked Does::Command, the one case in which WMHotKey calls through it;
  // the other rows hold null.
  void (TrayHost::*Command)();
};

// The one table of what each hot key does.
constexpr HotKeyAction HotKeyActions[] = {
    {HotKeyVolumeUp, Does::StepVolume, 1, nullptr},
    {HotKeyVolumeDown, Does::StepVolume, -1, nullptr},
    {HotKeyBalanceLeft, Does::MoveBalance, -1, nullptr},
    {HotKeyBalanceRight, Does::MoveBalance, 1, nullptr},
    {HotKeyBalanceCentre, Does::CentreBalance, 0, nullptr},
    {HotKeyMute, Does::ToggleMute, 0, nullptr},
    {HotKeyTestSound, Does::Command, 0, &TrayHost::TestSound},
    {HotKeyOpenVolumeControl, Does::Command, 0, &TrayHost::OpenVolumeControl},
    {HotKeyWindowsVolume, Does::Command, 0, &TrayHost::WindowsVolume},
    {HotKeyMultimediaControl, Does::Command, 0, &TrayHost::MultimediaControl},
    {HotKeyNextOutputDevice, Does::NextDevice, 0, nullptr},
    {HotKeyNextInputDevice, Does::NextDevice, 1, nullptr},
};
// Compares the number of rows only: a new identifier without a row stops the build, a row with the
// wrong identifier does not.
static_assert(std::size(HotKeyActions) == AllHotKeyCount);

const HotKeyAction* ActionOf(std::uintptr_t id) {
  for (const HotKeyAction& action : HotKeyActions) {
    if (static_cast<std::uintptr_t>(action.Id) == id) return &action;
  }
  return nullptr;
}

}  // namespace

// Settings store these names, so renaming a row makes entries saved under the old name resolve to
// 0. Keep KeyTableSize equal to the rows: missing ones would compile as null names, which the
// lookup by name hands to Trimmed.
const std::array<KeyTableRow, KeyTableSize> KeyTable = {{
    {"Cancel", 3},    {"Back", 8},        {"Tab", 9},       {"Clear", 12},    {"Enter", 13},
    {"Pause", 19},    {"Capital", 20},    {"Esc", 27},      {"Space", 32},    {"PgUp", 33},
    {"PgDn", 34},     {"End", 35},        {"Home", 36},     {"Left", 37},     {"Up", 38},
    {"Right", 39},    {"Down", 40},       {"Select", 41},   {"Execute", 43},  {"Snapshot", 44},
    {"Insert", 45},   {"Delete", 46},     {"Help", 47},     {"0", 48},        {"1", 49},
    {"2", 50},        {"3", 51},          {"4", 52},        {"5", 53},        {"6", 54},
    {"7", 55},        {"8", 56},          {"9", 57},        {"A", 65},        {"B", 66},
    {"C", 67},        {"D", 68},          {"E", 69},        {"F", 70},        {"G", 71},
    {"H", 72},        {"I", 73},          {"J", 74},        {"K", 75},        {"L", 76},
    {"M", 77},        {"N", 78},          {"O", 79},        {"P", 80},        {"Q", 81},
    {"R", 82},        {"S", 83},          {"T", 84},        {"U", 85},        {"V", 86},
    {"W", 87},        {"X", 88},          {"Y", 89},        {"Z", 90},        {"Numpad0", 96},
    {"Numpad1", 97},  {"Numpad2", 98},    {"Numpad3", 99},  {"Numpad4", 100}, {"Numpad5", 101},
    {"Numpad6", 102}, {"Numpad7", 103},   {"Numpad8", 104}, {"Numpad9", 105}, {"Numpad*", 106},
    {"Numpad+", 107}, {"Separator", 108}, {"Numpad-", 109}, {"Decimal", 110}, {"Numpad/", 111},
    {"F1", 112},      {"F2", 113},        {"F3", 114},      {"F4", 115},      {"F5", 116},
    {"F6", 117},      {"F7", 118},        {"F8", 119},      {"F9", 120},      {"F10", 121},
    {"F11", 122},     {"F12", 123},       {"F13", 124},     {"F14", 125},     {"F15", 126},
    {"F16", 127},     {"F17", 128},       {"F18", 129},     {"F19", 130},     {"F20", 131},
    {"F21", 132},     {"F22", 133},       {"F23", 134},     {"F24", 135},     {"Numlock", 144},
    {"Scroll", 145},
}};

// Both sides are trimmed and folded before comparing, so " pgup " finds "PgUp" and gives 33. The
// loop runs on after a match, which is harmless while names are unique.
int KeyNameToVirtualKey(std::string_view name) {
  const std::string key = FoldAsciiCase(Trimmed(name));
  int code = 0;
  for (const KeyTableRow& row : KeyTable) {
    if (FoldAsciiCase(Trimmed(row.Name)) == key) code = row.Code;
  }
  return code;
}

const char* VirtualKeyToKeyName(int code) {
  const char* name = nullptr;
  for (const KeyTableRow& row : KeyTable) {
    if (row.Code == code) name = row.Name;
  }
  return name;
}

// The three values are separate bits, so adding them equals combining them: Ctrl with Shift gives
// 2 + 4 = 6.
unsigned HotKeyModifiers(bool ctrl, bool alt, bool shift) {
  unsigned modifiers = 0;
  if (shift) modifiers += ModShift;
  if (ctrl) modifiers += ModControl;
  if (alt) modifiers += ModAlt;
  return modifiers;
}

THotKeySetting& HotKeyEntry(int id) {
  // Identifiers 11 and 12 become indexes 0 and 1 of the options' list; at() throws for an index
  // past its end.
  if (id > HotKeyCount)
    return Options.DeviceHotKeys.at(static_cast<std::size_t>(id - HotKeyCount - 1));
  return Settings.HotKey(id);
}

bool IsDeviceHotKey(int id) {
  // The test for a positive id comes before the cast, which would turn a negative number into a
  // huge unsigned one.
  const HotKeyAction* action = id > 0 ? ActionOf(static_cast<std::uintptr_t>(id)) : nullptr;
  return action && action->What == Does::NextDevice;
}

THotKeys::THotKeys(platform::HotKeys& system, ui::Form& window, TrayHost& host, TLineModel& line)
    : system_(system), window_(window), host_(host), line_(line) {}

bool THotKeys::RegisterHotKeyEntry(int id) {
  const THotKeySetting& entry = HotKeyEntry(id);
  // A name the table lacks gives code 0, which is still passed on; the system's answer then
  // decides the result.
  const int code = KeyNameToVirtualKey(entry.KeyName.View());
  const unsigned modifiers = HotKeyModifiers(entry.Ctrl, entry.Alt, entry.Shift);
  return system_.Register(window_, id, modifiers, static_cast<unsigned>(code));
}

void THotKeys::UnregisterHotKeyEntry(int id) {
  system_.Unregister(window_, id);
}

void THotKeys::RegisterEnabled() {
  started_ = true;
  deviceKeysTaken_ = host_.CanSwitchDevices();
  for (int id = 1; id <= AllHotKeyCount; ++id) {
    // Skipping leaves Enabled as it was, so the user's choice survives and DevicesMayBeSwitchable
    // can still register the key later.
    if (IsDeviceHotKey(id) && !deviceKeysTaken_) continue;
    // Register is asked only for enabled entries. Clearing Enabled on a refusal also keeps
    // UnregisterEnabled from releasing a key that was never obtained.
    if (HotKeyEntry(id).Enabled && !RegisterHotKeyEntry(id)) HotKeyEntry(id).Enabled = false;
  }
}

void THotKeys::DevicesMayBeSwitchable() {
  // Before the start RegisterEnabled will do this work itself, and once the keys are taken further
  // news of the devices must not register them twice.
  if (!started_ || deviceKeysTaken_ || !host_.CanSwitchDevices()) return;
  // Set whatever the registrations below return, so a refused key is not tried again at the next
  // news.
  deviceKeysTaken_ = true;
  for (const int id : {HotKeyNextOutputDevice, HotKeyNextInputDevice}) {
    if (HotKeyEntry(id).Enabled && !RegisterHotKeyEntry(id)) HotKeyEntry(id).Enabled = false;
  }
}

void THotKeys::UnregisterEnabled() {
  // From here on, late news of the devices registers nothing.
  started_ = false;
  for (int id = 1; id <= AllHotKeyCount; ++id) {
    if (HotKeyEntry(id).Enabled) UnregisterHotKeyEntry(id);
  }
}

void THotKeys::WMHotKey(std::uintptr_t id) {
  const HotKeyAction* action = ActionOf(id);
  if (!action) return;  // not one of ours
  // Chosen afresh at each press, so a SetTarget call counts from the next one; null means the line
  // under control.
  LineControl& line = target_ ? *target_ : static_cast<LineControl&>(line_);
  switch (action->What) {
    case Does::StepVolume:
      return line.StepVolume(action->Amount, LineSource::HotKey);
    case Does::MoveBalance:
      return line.MoveBalance(action->Amount, LineSource::HotKey);
    case Does::CentreBalance:
      return line.CentreBalance(LineSource::HotKey);
    case Does::ToggleMute:
      return line.ToggleMute(LineSource::HotKey);
    case Does::Command:
      return (host_.*action->Command)();
    case Does::NextDevice:
      // Amount serves as a flag here: 0 asks for the next output device, 1 for the next input.
      return host_.NextDevice(action->Amount != 0);
  }
}
