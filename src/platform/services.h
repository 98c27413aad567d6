#pragma once
// What the operating system provides, behind small interfaces: the Win32 build plugs in the real
// ones, the host tests fakes.

#include <filesystem>
#include <string>

namespace mixer {
class MixerDriver;
}

namespace platform {

// A presence marker held by the running process, so that a second start can tell.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // Creates the named marker and keeps it. True when this process created it; false when
  // another process already holds the name or the creation failed.
  virtual bool Acquire(const std::string& name) = 0;
  // Lets the marker go; nothing when none is held.
  virtual void Release() = 0;
};

class ProgramLocation {
 public:
  virtual ~ProgramLocation() = default;
  // Full path of the running executable.
  virtual std::filesystem::path ExecutablePath() = 0;
};

struct Services {
  SingleInstance* Instance = nullptr;
  ProgramLocation* Location = nullptr;
  mixer::MixerDriver* Mixer = nullptr;
};

}  // namespace platform
