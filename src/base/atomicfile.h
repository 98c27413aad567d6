#pragma once
// Replacing a file whole: a failed or short write leaves the previous file as it was.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

// The file system calls the replacement needs. The portable ones use the standard library; the
// Windows build plugs in its own, which flush to the disk and replace with the system's call.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  // Part of this process's temporary names, the same for the whole process, so that two copies
  // of the program saving at once never share a temporary file.
  virtual std::string ProcessTag() = 0;
  // Creates file (or empties one left behind), writes data and flushes it; false on any error.
  virtual bool WriteNew(const std::filesystem::path& file, std::span<const std::byte> data) = 0;
  // Puts source in the place of target, whether or not target exists; false when refused (for
  // one, another program holds target open without letting it be replaced).
  virtual bool Replace(const std::filesystem::path& source,
                       const std::filesystem::path& target) = 0;
  // Writes data over the contents of the existing file, which keeps its name and identity, and
  // flushes it; false when there is no such file or it cannot be written.
  virtual bool WriteInPlace(const std::filesystem::path& file, std::span<const std::byte> data) = 0;
  virtual void Remove(const std::filesystem::path& file) = 0;
  // Whether a new file can be created in folder, tried by creating one and removing it.
  virtual bool CanCreateFileIn(const std::filesystem::path& folder) = 0;
};

// Through the standard library: the data reaches the system, not necessarily the disk.
class PortableFileCalls : public FileCalls {
 public:
  std::string ProcessTag() override;
  bool WriteNew(const std::filesystem::path& file, std::span<const std::byte> data) override;
  bool Replace(const std::filesystem::path& source, const std::filesystem::path& target) override;
  bool WriteInPlace(const std::filesystem::path& file, std::span<const std::byte> data) override;
  void Remove(const std::filesystem::path& file) override;
  bool CanCreateFileIn(const std::filesystem::path& folder) override;
};

// The calls in use: the portable ones unless others were plugged in (null: back to those).
FileCalls& CurrentFileCalls();
void UseFileCalls(FileCalls* calls);

// Replaces target with data: written to a temporary file of this process in the same folder,
// flushed, then put in target's place. When the replacement is refused (another program holds
// target open), the data is written over target in place rather than lost. Returns false when
// target did not receive the data; the temporary file is gone then as well.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> data);

// The temporary file WriteFileAtomically uses for target in this process.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);
