#pragma once
// What the Preferences dialog asks of the main window when the user applies a change: the
// dialog keeps the settings record, the main window what shows them.

#include <string>
#include <vector>

#include "settings/settings.h"

// A sound device listed now, by its key in the device rules (TDeviceRule::Device).
struct KnownDevice {
  std::string Key;
  std::string Name;
  bool operator==(const KnownDevice&) const = default;
};

class PreferencesHost {
 public:
  virtual ~PreferencesHost() = default;
  // Shows the tray icons of mode and stores it.
  virtual void ApplyTrayMode(TrayIconMode mode) = 0;
  // Marks the tray menu's command that the double-click action names.
  virtual void MarkDefaultTrayAction() = 0;
  // Draws the tray pictures anew (the sign follows the swapped buttons).
  virtual void RedrawTray() = 0;
  // Whether Windows' default devices can be switched: the device hot keys' rows show only then.
  virtual bool CanSwitchDevices() { return false; }
  // The hot key with identifier id, as HotKeyEntry now holds it.
  virtual bool RegisterHotKeyEntry(int id) = 0;
  virtual void UnregisterHotKeyEntry(int id) = 0;
  // Shows the on-screen display as Options.Display now asks; a host without one has nothing to do.
  virtual void ApplyDisplayOptions() {}
  // Whether the driver tells programs apart: the program options work only then.
  virtual bool ProgramsOffered() { return true; }
  // Applies Options.FrontProgram and Options.RememberProgramLevels as they now stand.
  virtual void ApplyProgramOptions() {}
  // The devices listed now, each once (a device standing for another, such as Windows' default,
  // is left out for the one it stands for).
  virtual std::vector<KnownDevice> PresentDevices() { return {}; }
  // Holds every present device to the cap Options.DeviceRules now gives it.
  virtual void ApplyDeviceRules() {}
  // Writes the settings file with the main window's live values.
  virtual void SaveSettings() = 0;
};
