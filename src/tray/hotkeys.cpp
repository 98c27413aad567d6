#include "tray/hotkeys.h"

#include "base/asciicase.h"
#include "base/trim.h"
#include "line/frontprogram.h"
#include "line/linemodel.h"
#include "settings/options.h"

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

unsigned HotKeyModifiers(bool ctrl, bool alt, bool shift) {
  unsigned modifiers = 0;
  if (shift) modifiers += ModShift;
  if (ctrl) modifiers += ModControl;
  if (alt) modifiers += ModAlt;
  return modifiers;
}

THotKeySetting& HotKeyEntry(int id) {
  if (id > HotKeyCount)
    return Options.DeviceHotKeys.at(static_cast<std::size_t>(id - HotKeyCount - 1));
  return Settings.HotKey(id);
}

bool IsDeviceHotKey(int id) {
  return id == HotKeyNextOutputDevice || id == HotKeyNextInputDevice;
}

THotKeys::THotKeys(platform::HotKeys& system, ui::Form& window, TrayHost& host, TLineModel& line)
    : system_(system), window_(window), host_(host), line_(line) {}

bool THotKeys::RegisterHotKeyEntry(int id) {
  const THotKeySetting& entry = HotKeyEntry(id);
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
    if (IsDeviceHotKey(id) && !deviceKeysTaken_) continue;
    if (HotKeyEntry(id).Enabled && !RegisterHotKeyEntry(id)) HotKeyEntry(id).Enabled = false;
  }
}

void THotKeys::DevicesMayBeSwitchable() {
  if (!started_ || deviceKeysTaken_ || !host_.CanSwitchDevices()) return;
  deviceKeysTaken_ = true;
  for (const int id : {HotKeyNextOutputDevice, HotKeyNextInputDevice}) {
    if (HotKeyEntry(id).Enabled && !RegisterHotKeyEntry(id)) HotKeyEntry(id).Enabled = false;
  }
}

void THotKeys::UnregisterEnabled() {
  started_ = false;
  for (int id = 1; id <= AllHotKeyCount; ++id) {
    if (HotKeyEntry(id).Enabled) UnregisterHotKeyEntry(id);
  }
}

void THotKeys::WMHotKey(std::uintptr_t id) {
  if (target_) {
    switch (id) {
      case HotKeyVolumeUp:
        return target_->StepVolume(1, LineSource::HotKey);
      case HotKeyVolumeDown:
        return target_->StepVolume(-1, LineSource::HotKey);
      case HotKeyBalanceLeft:
        return target_->MoveBalance(-1, LineSource::HotKey);
      case HotKeyBalanceRight:
        return target_->MoveBalance(1, LineSource::HotKey);
      case HotKeyBalanceCentre:
        return target_->CentreBalance(LineSource::HotKey);
      case HotKeyMute:
        return target_->ToggleMute(LineSource::HotKey);
      default:
        break;
    }
  }
  switch (id) {
    case HotKeyVolumeUp:
      line_.StepVolume(1, LineSource::HotKey);
      break;
    case HotKeyVolumeDown:
      line_.StepVolume(-1, LineSource::HotKey);
      break;
    case HotKeyBalanceLeft:
      line_.SetBalance(line_.Balance() - 1, LineSource::HotKey);
      break;
    case HotKeyBalanceRight:
      line_.SetBalance(line_.Balance() + 1, LineSource::HotKey);
      break;
    case HotKeyBalanceCentre:
      line_.SetBalance(30, LineSource::HotKey);
      break;
    case HotKeyMute:
      line_.ToggleMute(LineSource::HotKey);
      break;
    case HotKeyTestSound:
      host_.TestSound();
      break;
    case HotKeyOpenVolumeControl:
      host_.OpenVolumeControl();
      break;
    case HotKeyWindowsVolume:
      host_.WindowsVolume();
      break;
    case HotKeyMultimediaControl:
      host_.MultimediaControl();
      break;
    case HotKeyNextOutputDevice:
      host_.NextDevice(false);
      break;
    case HotKeyNextInputDevice:
      host_.NextDevice(true);
      break;
    default:
      break;  // not one of ours
  }
}
