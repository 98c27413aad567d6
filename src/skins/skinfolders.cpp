/*
 * Lists the subfolders of the Skins folder as skin names and loads single icon files from them.
 */
#include "skins/skinfolders.h"

#include "skins/iconfile.h"

std::vector<std::string> FileSkinFolders::List() {
  std::vector<std::string> names;
  std::error_code ec;
  // If the folder cannot be opened, ec is set, the loop does not run and the list stays empty.
  for (std::filesystem::directory_iterator it(skins_, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_directory(ec)) names.push_back(it->path().filename().string());
  }
  return names;
}

std::shared_ptr<const std::vector<skins::IconImage>> FileSkinFolders::LoadSkinIcon(
    const std::string& skin, const std::string& file) {
  auto images = skins::LoadIconFile(skins_ / PathOf(skin) / PathOf(file));
  // Missing and malformed files look alike to the caller: a null pointer.
  if (!images || images->empty()) return nullptr;
  return std::make_shared<const std::vector<skins::IconImage>>(std::move(*images));
}
