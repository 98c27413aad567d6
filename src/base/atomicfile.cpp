/*
 * Replaces files whole by writing a temporary beside the target and renaming it over, falling back
 * to overwriting the target in place. The file system work goes through one replaceable set of
 * calls, with a standard library version as the default. Calls report failure by status rather
 * than by exception, and a held status leads to further attempts. A separate sweep finds
 * temporaries left behind by recognising the same name pattern that the save builds.
 */
#include "base/atomicfile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The pointer is a function's static, so it is initialised before its first use whatever the order
// of static initialisation. It does not own the object, which must outlive its use here.
FileCalls*& PluggedCalls() {
  static FileCalls* calls = nullptr;
  return calls;
}

// The flush comes before the stream is tested: a full disk may show only when buffered bytes are
// handed to the system.
bool WriteAll(std::ostream& out, std::span<const std::byte> data) {
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

std::string PortableFileCalls::ProcessTag() {
  // Drawn once: the standard library knows no process id.
  static const std::string tag = [] {
    // Eight hexadecimal digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(std::random_device{}()));
    return std::string(text);
  }();
  return tag;
}

bool PortableFileCalls::WriteNew(const std::filesystem::path& file,
                                 std::span<const std::byte> data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !WriteAll(out, data)) return false;
  // Closing can fail as well, so the stream is tested once more; ignoring this could put an
  // incomplete temporary in the target's place.
  out.close();
  return !out.fail();
}

FileStatus PortableFileCalls::Replace(const std::filesystem::path& source,
                                      const std::filesystem::path& target) {
  // The rename takes the place of an existing target file. Held is never reported here or by
  // WriteInPlace below, so with these calls RetryWhileHeld makes a single attempt.
  std::error_code ec;
  std::filesystem::rename(source, target, ec);
  return ec ? FileStatus::Failed : FileStatus::Done;
}

FileStatus PortableFileCalls::WriteInPlace(const std::filesystem::path& file,
                                           std::span<const std::byte> data) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return FileStatus::Failed;
  {
    // Opened for update: the file is neither created nor emptied before the write.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!out || !WriteAll(out, data)) return FileStatus::Failed;
    out.close();
    if (out.fail()) return FileStatus::Failed;
  }
  // Writing shorter data leaves the old tail: 300 bytes over a file of 500 leave 200 stale ones,
  // which the resize cuts off. Longer data has already grown the file. If the size cannot be read,
  // ec is set, the resize is skipped and the result is Failed.
  if (std::filesystem::file_size(file, ec) != data.size() && !ec)
    std::filesystem::resize_file(file, data.size(), ec);
  return ec ? FileStatus::Failed : FileStatus::Done;
}

FileStatus PortableFileCalls::CanWrite(const std::filesystem::path& file) {
  std::error_code ec;
  // A missing file counts as writable only when the lookup itself succeeded; an error falls
  // through to the next test.
  if (!std::filesystem::exists(file, ec) && !ec) return FileStatus::Done;
  if (!std::filesystem::is_regular_file(file, ec)) return FileStatus::Failed;
  // Opened for update and closed again: nothing is written.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  return out ? FileStatus::Done : FileStatus::Failed;
}

void PortableFileCalls::Pause(std::chrono::milliseconds time) {
  std::this_thread::sleep_for(time);
}

void PortableFileCalls::Remove(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

bool PortableFileCalls::CanCreateFileIn(const std::filesystem::path& folder) {
  std::string name = "lorvanquil-";
  name.append(ProcessTag()).append(".probe");
  const std::filesystem::path probe = folder / name;
  // Empty data is enough, as only the creation matters. The process tag in the name keeps two
  // running copies off each other's probe.
  const bool created = WriteNew(probe, {});
  if (created) Remove(probe);
  return created;
}

FileCalls& CurrentFileCalls() {
  static PortableFileCalls portable;
  FileCalls* plugged = PluggedCalls();
  return plugged ? *plugged : portable;
}

void UseFileCalls(FileCalls* calls) {
  PluggedCalls() = calls;
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  // Appended to the whole name, extension included: "a.dat" with the tag "0012ab34" gives
  // "a.dat.0012ab34.tmp". RemoveLeftTemporaries relies on this form.
  temp += ".";
  temp += CurrentFileCalls().ProcessTag();
  temp += ".tmp";
  return temp;
}

FileStatus RetryWhileHeld(FileCalls& calls, const std::function<FileStatus()>& call) {
  FileStatus status = call();
  for (const std::chrono::milliseconds pause : HeldRetryPauses) {
    if (status != FileStatus::Held) break;
    calls.Pause(pause);
    status = call();
  }
  return status;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> data) {
  FileCalls& calls = CurrentFileCalls();
  const std::filesystem::path temp = TemporaryPathFor(target);
  // The target is still untouched at this point, so a failed write costs only the partial
  // temporary.
  if (!calls.WriteNew(temp, data)) {
    calls.Remove(temp);
    return false;
  }
  if (RetryWhileHeld(calls, [&] { return calls.Replace(temp, target); }) == FileStatus::Done)
    return true;
  // A temporary that a scanner still holds stays; the next start removes it.
  calls.Remove(temp);
  // Refused, typically because an editor, a backup or an indexing tool holds the file open:
  // the data goes over the old contents rather than being lost.
  return RetryWhileHeld(calls, [&] { return calls.WriteInPlace(target, data); }) ==
         FileStatus::Done;
}

void RemoveLeftTemporaries(const std::filesystem::path& target) {
  using Text = std::filesystem::path::string_type;
  using Char = std::filesystem::path::value_type;
  const Text prefix = target.filename().native() + static_cast<Char>('.');
  const Text suffix = std::filesystem::path(".tmp").native();
  // A process tag is at most 10 decimal digits (a process id) or 8 hexadecimal ones.
  constexpr std::size_t MaxTag = 16;
  const auto isTagCharacter = [](Char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  std::error_code ec;
  std::filesystem::directory_iterator entries(target.parent_path(), ec);
  if (ec) return;
  std::vector<std::filesystem::path> left;
  for (const std::filesystem::directory_entry& entry : entries) {
    const Text name = entry.path().filename().native();
    // For the target "a.dat" the prefix has 6 characters and the suffix 4, so names of 11 to 26
    // characters pass. The lower bound refuses "a.dat.tmp", where prefix and suffix would share a
    // dot, and keeps tagBegin before tagEnd.
    if (name.size() <= prefix.size() + suffix.size() ||
        name.size() > prefix.size() + MaxTag + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const auto tagBegin = name.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    const auto tagEnd = name.end() - static_cast<std::ptrdiff_t>(suffix.size());
    if (!std::all_of(tagBegin, tagEnd, isTagCharacter)) continue;
    std::error_code typeError;
    if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
    left.push_back(entry.path());
  }
  // Removed only after the listing ends, because whether a directory iterator notices changes made
  // during the walk is unspecified.
  for (const std::filesystem::path& file : left) CurrentFileCalls().Remove(file);
}
