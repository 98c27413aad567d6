#pragma once

#include "base/atomicfile.h"

namespace win32 {

// The file calls of the atomic save through Win32: the temporary file is flushed to the disk
// (FlushFileBuffers) and moved over the old one with MoveFileExW, write-through.
class Win32FileCalls : public FileCalls {
 public:
  // The process id.
  std::string ProcessTag() override;
  bool WriteNew(const std::filesystem::path& file, std::span<const std::byte> data) override;
  bool Replace(const std::filesystem::path& source, const std::filesystem::path& target) override;
  bool WriteInPlace(const std::filesystem::path& file, std::span<const std::byte> data) override;
  void Remove(const std::filesystem::path& file) override;
  bool CanCreateFileIn(const std::filesystem::path& folder) override;
};

}  // namespace win32
