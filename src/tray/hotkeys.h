#pragma once
// The global hot keys: the key table that names their keys, and the part of the main window that
// registers them, runs what each one does and releases them. The settings record keeps ten; the
// options file those that go to the next device.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/services.h"
#include "settings/settings.h"
#include "sound/lines.h"
#include "tray/trayhost.h"
#include "ui/form.h"

inline constexpr int KeyTableSize = 101;
inline constexpr int HotKeyCount = 10;

// The identifiers of the hot keys: the record's ten in its order, then the options file's.
enum HotKeyId : int {
  HotKeyVolumeUp = 1,
  HotKeyVolumeDown,
  HotKeyBalanceLeft,
  HotKeyBalanceRight,
  HotKeyBalanceCentre,
  HotKeyMute,
  HotKeyTestSound,
  HotKeyOpenVolumeControl,
  HotKeyWindowsVolume,
  HotKeyMultimediaControl,
  // Kept in the options file; only where the devices are endpoints.
  HotKeyNextOutputDevice,
  HotKeyNextInputDevice,
};
static_assert(HotKeyMultimediaControl == HotKeyCount);
inline constexpr int AllHotKeyCount = HotKeyNextInputDevice;

// The hot key with identifier id (1..AllHotKeyCount) where it is kept: the record's ten in
// Settings, the others in Options.
THotKeySetting& HotKeyEntry(int id);
// Whether the hot key switches devices, and so exists only where devices can be switched.
bool IsDeviceHotKey(int id);

struct KeyTableRow {
  const char* Name;  // as the user sees it and the settings store it
  int Code;          // the virtual-key code
};

// Rows 1 to 101 are KeyTable[0] to KeyTable[100]. Names and codes are each unique, so the table
// reads both ways.
extern const std::array<KeyTableRow, KeyTableSize> KeyTable;

// The virtual-key code of a key name, ignoring blanks around it and the case of A to Z; 0 when
// the table has no such name.
int KeyNameToVirtualKey(std::string_view name);
// The name of a virtual-key code, or null when no row has it.
const char* VirtualKeyToKeyName(int code);

inline constexpr unsigned ModAlt = 1;
inline constexpr unsigned ModControl = 2;
inline constexpr unsigned ModShift = 4;

unsigned HotKeyModifiers(bool ctrl, bool alt, bool shift);

class TLineModel;
class LineControl;

class THotKeys : public sound::LinesObserver {
 public:
  // The hot keys are the window's. Volume, balance and mute go to line, the other actions to host.
  THotKeys(platform::HotKeys& system, ui::Form& window, TrayHost& host, TLineModel& line);

  // Registers HotKeyEntry(id), whether enabled or not; true when the system accepted it.
  bool RegisterHotKeyEntry(int id);
  // The system's answer is of no interest.
  void UnregisterHotKeyEntry(int id);
  // At start: every enabled entry, those of the devices only where the host can switch them. A
  // combination the system refuses (another program holds it) stays off until the user enables
  // it again; the next save stores it so.
  void RegisterEnabled();
  // The devices became switchable after start (Core Audio came after the audio service started
  // late): the enabled device entries are registered as at start, once.
  void DevicesMayBeSwitchable();
  // News of the devices: they may have become switchable.
  void LinesChanged(const sound::News&) override { DevicesMayBeSwitchable(); }
  // At the end: the entries registered at start or since.
  void UnregisterEnabled();
  // What the hot key with identifier id does; nothing for one that is not ours.
  void WMHotKey(std::uintptr_t id);
  // Volume, balance and mute go to target (which picks the program in front, where asked for)
  // instead of the line under control.
  void SetTarget(LineControl* target) { target_ = target; }

 private:
  platform::HotKeys& system_;
  ui::Form& window_;
  TrayHost& host_;
  TLineModel& line_;
  LineControl* target_ = nullptr;
  // Between start and end; and whether the device entries were registered (or tried), at start
  // where devices could be switched or once they could.
  bool started_ = false;
  bool deviceKeysTaken_ = false;
};
