#include "base/atomicfile.h"

#include <fstream>
#include <system_error>

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  return temp;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> data) {
  const std::filesystem::path temp = TemporaryPathFor(target);
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(data.data()),
                static_cast<std::streamsize>(data.size()));
      out.flush();
      written = static_cast<bool>(out);
      out.close();
      written = written && !out.fail();
    }
  }
  std::error_code ec;
  if (written) {
    std::filesystem::rename(temp, target, ec);
    if (!ec) return true;
  }
  std::filesystem::remove(temp, ec);
  return false;
}
