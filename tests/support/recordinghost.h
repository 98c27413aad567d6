#pragma once
// A stand-in for the main window behind the tray part: it answers the panel's positions and
// records what it is asked to do.

#include <string>
#include <vector>

#include "tray/trayhost.h"

namespace fakes {

class RecordingHost : public TrayHost {
 public:
  int Volume() const override { return volume; }
  void SetVolume(int v) override { volumes.push_back(volume = v); }
  int Balance() const override { return 30; }
  void SetBalance(int) override { calls.push_back("balance"); }
  bool Silent() const override { return silent; }
  void OpenVolumeControl() override { calls.push_back("open"); }
  void TestSound() override { calls.push_back("sound"); }
  void ToggleMute() override { calls.push_back("mute"); }
  void WindowsVolume() override { calls.push_back("windows"); }
  void MultimediaControl() override { calls.push_back("multimedia"); }
  void DefaultTrayAction() override { calls.push_back("default"); }

  int volume = 50;
  bool silent = false;
  // Every volume assigned, in order.
  std::vector<int> volumes;
  // The other requests, in order.
  std::vector<std::string> calls;
};

}  // namespace fakes
