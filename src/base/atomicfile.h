#pragma once
// Replacing a file whole: a failed or short write leaves the previous file as it was.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

// How a call on a file ended. Held: refused because another program has the file open, or
// access was denied as it is while a virus scanner or an indexer looks at a file; this passes in
// a moment, so the call is worth a few more attempts.
enum class FileStatus { Done, Held, Failed };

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
  // Puts source in the place of target, whether or not target exists. Held while another
  // program holds either file open without letting it be replaced.
  virtual FileStatus Replace(const std::filesystem::path& source,
                             const std::filesystem::path& target) = 0;
  // Writes data over the contents of the existing file, which keeps its name and identity, and
  // flushes it. Failed when there is no such file or it cannot be written; Held while another
  // program's handle refuses writers.
  virtual FileStatus WriteInPlace(const std::filesystem::path& file,
                                  std::span<const std::byte> data) = 0;
  virtual void Remove(const std::filesystem::path& file) = 0;
  // Whether a new file can be created in folder, tried by creating one and removing it.
  virtual bool CanCreateFileIn(const std::filesystem::path& folder) = 0;
  // Whether a save could replace or write over file, tried without changing it; Done also when
  // there is no such file. Failed for a read-only file.
  virtual FileStatus CanWrite(const std::filesystem::path& file) = 0;
  // Waits before the next attempt of a held call.
  virtual void Pause(std::chrono::milliseconds time) = 0;
};

// Through the standard library: the data reaches the system, not necessarily the disk.
class PortableFileCalls : public FileCalls {
 public:
  std::string ProcessTag() override;
  bool WriteNew(const std::filesystem::path& file, std::span<const std::byte> data) override;
  FileStatus Replace(const std::filesystem::path& source,
                     const std::filesystem::path& target) override;
  FileStatus WriteInPlace(const std::filesystem::path& file,
                          std::span<const std::byte> data) override;
  void Remove(const std::filesystem::path& file) override;
  bool CanCreateFileIn(const std::filesystem::path& folder) override;
  FileStatus CanWrite(const std::filesystem::path& file) override;
  void Pause(std::chrono::milliseconds time) override;
};

// The calls in use: the portable ones unless others were plugged in (null: back to those).
FileCalls& CurrentFileCalls();
void UseFileCalls(FileCalls* calls);

// The pauses between the attempts of a held call: five attempts within 150 ms, for a scanner
// that holds a new file for a moment, and a bounded wait when the file stays held.
inline constexpr std::chrono::milliseconds HeldRetryPauses[] = {
    std::chrono::milliseconds(10), std::chrono::milliseconds(20), std::chrono::milliseconds(40),
    std::chrono::milliseconds(80)};

// Makes call, and again after each pause of HeldRetryPauses while it reports Held.
FileStatus RetryWhileHeld(FileCalls& calls, const std::function<FileStatus()>& call);

// Replaces target with data: written to a temporary file of this process in the same folder,
// flushed, then put in target's place. When the replacement is refused (another program holds
// target open), the data is written over target in place rather than lost. Either step is tried
// again while the file is held. Returns false when target did not receive the data; the
// temporary file is removed then as well.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> data);

// The temporary file WriteFileAtomically uses for target in this process.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);

// Removes the temporary files of target that saves of earlier processes left beside it (killed
// between their write and their move): exactly the names "<target>.<tag>.tmp" whose tag is
// letters and digits as process tags are, and only files.
void RemoveLeftTemporaries(const std::filesystem::path& target);
