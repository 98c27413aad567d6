#include "i18n/languagefiles.h"

#include <fstream>
#include <type_traits>

#include "base/asciicase.h"

namespace {

// Whether file names a file of one folder rather than a path: no drive, root, parent or
// separator (the folder is joined with "/", which lets a rooted or drive name replace it), no
// stream (":"), no control character, and no device name such as CON or COM1, which Windows
// opens whatever the extension.
bool IsPlainFileName(const std::filesystem::path& file) {
  using Unit = std::filesystem::path::value_type;
  const auto code = [](Unit c) { return static_cast<std::make_unsigned_t<Unit>>(c); };
  const auto& text = file.native();
  if (text.empty()) return false;
  for (const Unit c : text) {
    if (code(c) < 32 || c == '\\' || c == '/' || c == ':') return false;
  }
  // The device names count up to the first dot, with trailing spaces ignored; COM and LPT take
  // the superscript digits too.
  std::string base;
  for (const Unit c : text) {
    if (c == '.') break;
    const auto u = code(c);
    base.push_back(u == 0xB9   ? '1'
                   : u == 0xB2 ? '2'
                   : u == 0xB3 ? '3'
                   : u < 128   ? static_cast<char>(u)
                               : '_');
  }
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = FoldAsciiCase(base);
  if (base == "con" || base == "prn" || base == "aux" || base == "nul" || base == "conin$" ||
      base == "conout$")
    return false;
  return !(base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
           base[3] >= '0' && base[3] <= '9');
}

}  // namespace

std::vector<std::string> FileLanguageFiles::List() {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    const std::string file = it->path().filename().string();
    // The extension matches without regard to case, as the Windows search does.
    if (file.size() >= 4 && FoldAsciiCase(file.substr(file.size() - 4)) == ".lng")
      names.push_back(file.substr(0, file.size() - 4));
  }
  return names;
}

std::unique_ptr<std::istream> FileLanguageFiles::Open(const std::string& name) {
  const std::filesystem::path fileName = PathOf(name + ".lng");
  if (!IsPlainFileName(fileName)) return nullptr;
  const std::filesystem::path path = folder_ / fileName;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!file->is_open()) return nullptr;
  return file;
}
