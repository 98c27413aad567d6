#pragma once

#include <filesystem>

#include "platform/services.h"

// Language files found with the standard library: the host's view of the Language folder (it
// knows no system attribute; the Windows build refines the listing).
class FileLanguageFiles : public platform::LanguageFiles {
 public:
  explicit FileLanguageFiles(std::filesystem::path programFolder)
      : folder_(std::move(programFolder) / "Language") {}

  std::vector<std::string> List() override;
  std::unique_ptr<std::istream> Open(const std::string& name) override;

 protected:
  // The path of a name as the program keeps it (single-byte text).
  virtual std::filesystem::path PathOf(const std::string& name) const { return name; }
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};
