#pragma once

#include <filesystem>

#include "platform/services.h"

// Skin folders found with the standard library: the host's view of the Skins folder (it knows
// no system attribute; the Windows build refines the listing).
class FileSkinFolders : public platform::SkinFolders {
 public:
  explicit FileSkinFolders(std::filesystem::path programFolder)
      : skins_(std::move(programFolder) / "Skins") {}

  std::vector<std::string> List() override;
  std::shared_ptr<const std::vector<skins::IconImage>> LoadSkinIcon(
      const std::string& skin, const std::string& file) override;

 protected:
  // The path of a name as the program keeps it (single-byte text).
  virtual std::filesystem::path PathOf(const std::string& name) const { return name; }
  const std::filesystem::path& SkinsFolder() const { return skins_; }

 private:
  std::filesystem::path skins_;
};
