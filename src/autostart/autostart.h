#pragma once
// Launch at Startup in the registry: the program's value in a Run key, and Windows' own switch of
// that value (Task Manager, Settings) in the StartupApproved key beside it.

#include "platform/services.h"

class TAutostart {
 public:
  TAutostart(platform::Registry& registry, platform::ProgramLocation& location);

  // True when the Run value is written as it should be; approve also switches it on again where
  // Windows' own switch holds it off.
  bool Enable(bool approve);
  // True when no Run value is left that Windows would start.
  bool Disable();
  // Whether Windows starts the program at logon: a Run value that its switch does not hold off.
  bool InForce() const;

 private:
  platform::Registry& registry_;
  platform::ProgramLocation& location_;
};
