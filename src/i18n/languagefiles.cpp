#include "i18n/languagefiles.h"

#include <fstream>

#include "base/asciicase.h"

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
  std::filesystem::path path = folder_ / PathOf(name + ".lng");
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!file->is_open()) return nullptr;
  return file;
}
