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
  // Held on a sharing violation, a lock violation or denied access, the refusals of a file
  // held open by another program (a scanner holding the new file, or a pending deletion).
  FileStatus Replace(const std::filesystem::path& source,
                     const std::filesystem::path& target) override;
  // Held on a sharing or lock violation; denied access (a read-only file) is Failed.
  FileStatus WriteInPlace(const std::filesystem::path& file,
                          std::span<const std::byte> data) override;
  void Remove(const std::filesystem::path& file) override;
  bool CanCreateFileIn(const std::filesystem::path& folder) override;
  // Opens the file for writing, or else for deletion (which replacing needs), and closes it.
  FileStatus CanWrite(const std::filesystem::path& file) override;
  void Pause(std::chrono::milliseconds time) override;
};

}  // namespace win32
