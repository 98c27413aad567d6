/*
 * Opens files through the Windows shell; a result above 32 means the start succeeded.
 */
#pragma once

#include "platform/services.h"

namespace win32 {

class ShellOpener : public platform::Shell {
 public:
  std::intptr_t Open(const std::string& file, const std::string& parameters) override;
  std::intptr_t OpenQuietly(const std::string& file, const std::string& parameters) override;
};

}  // namespace win32
