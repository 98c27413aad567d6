#pragma once
// The main window as the tray icons and the hot keys see it: the commands of the tray menu they
// run. Volume, balance and mute are the line model's.

class TrayHost {
 public:
  virtual ~TrayHost() = default;

  virtual void OpenVolumeControl() = 0;
  virtual void TestSound() = 0;
  virtual void WindowsVolume() = 0;
  virtual void MultimediaControl() = 0;
  // The command the double-click action names; nothing when it names none.
  virtual void DefaultTrayAction() = 0;
  // Whether Windows' default devices can be switched (not under winmm).
  virtual bool CanSwitchDevices() { return false; }
  // Makes the next output (or input) device Windows' default.
  virtual void NextDevice(bool capture) { (void)capture; }
};
