#pragma once
// The main window as the tray icons and the hot keys see it: the panel they show and move, and
// the commands of the tray menu they run.

class TrayHost {
 public:
  virtual ~TrayHost() = default;

  // The panel's positions: volume 0..100, balance 0..60 with 30 the centre. Assigning one moves
  // its slider, which writes the line as the user's own move would.
  virtual int Volume() const = 0;
  virtual void SetVolume(int volume) = 0;
  virtual int Balance() const = 0;
  virtual void SetBalance(int balance) = 0;
  // The line is silent: muted, or a selector that is not selected.
  virtual bool Silent() const = 0;

  // The commands of the tray menu.
  virtual void OpenVolumeControl() = 0;
  virtual void TestSound() = 0;
  virtual void ToggleMute() = 0;
  virtual void WindowsVolume() = 0;
  virtual void MultimediaControl() = 0;
  // The command the double-click action names; nothing when it names none.
  virtual void DefaultTrayAction() = 0;
};
