#include "base/atomicfile.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace {

FileCalls*& PluggedCalls() {
  static FileCalls* calls = nullptr;
  return calls;
}

bool WriteAll(std::ostream& out, std::span<const std::byte> data) {
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

std::string PortableFileCalls::ProcessTag() {
  // Drawn once: the standard library knows no process id.
  static const std::string tag = [] {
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
  out.close();
  return !out.fail();
}

bool PortableFileCalls::Replace(const std::filesystem::path& source,
                                const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::rename(source, target, ec);
  return !ec;
}

bool PortableFileCalls::WriteInPlace(const std::filesystem::path& file,
                                     std::span<const std::byte> data) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  {
    // Opened for update: the file is neither created nor emptied before the write.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!out || !WriteAll(out, data)) return false;
    out.close();
    if (out.fail()) return false;
  }
  if (std::filesystem::file_size(file, ec) != data.size() && !ec)
    std::filesystem::resize_file(file, data.size(), ec);
  return !ec;
}

void PortableFileCalls::Remove(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

bool PortableFileCalls::CanCreateFileIn(const std::filesystem::path& folder) {
  std::string name = "lorvanquil-";
  name.append(ProcessTag()).append(".probe");
  const std::filesystem::path probe = folder / name;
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
  temp += ".";
  temp += CurrentFileCalls().ProcessTag();
  temp += ".tmp";
  return temp;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> data) {
  FileCalls& calls = CurrentFileCalls();
  const std::filesystem::path temp = TemporaryPathFor(target);
  if (!calls.WriteNew(temp, data)) {
    calls.Remove(temp);
    return false;
  }
  if (calls.Replace(temp, target)) return true;
  calls.Remove(temp);
  // Refused, typically because an editor, a backup or an indexing tool holds the file open:
  // the data goes over the old contents rather than being lost.
  return calls.WriteInPlace(target, data);
}
