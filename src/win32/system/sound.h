/*
 * Plays sounds and the system beep without waiting for them to end.
 */
#pragma once

#include "platform/services.h"

namespace win32 {

class SystemSound : public platform::Sound {
 public:
  bool IsFile(const std::string& name) override;
  void PlayAsync(const std::string& name) override;
  void Beep() override;
};

}  // namespace win32
