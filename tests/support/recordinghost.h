#pragma once
// A stand-in for the main window behind the tray part: it records the tray menu's commands it is
// asked to run.

#include <string>
#include <vector>

#include "tray/trayhost.h"

namespace fakes {

class RecordingHost : public TrayHost {
 public:
  void OpenVolumeControl() override { calls.push_back("open"); }
  void TestSound() override { calls.push_back("sound"); }
  void WindowsVolume() override { calls.push_back("windows"); }
  void MultimediaControl() override { calls.push_back("multimedia"); }
  void DefaultTrayAction() override { calls.push_back("default"); }

  // The requests, in order.
  std::vector<std::string> calls;
};

}  // namespace fakes
