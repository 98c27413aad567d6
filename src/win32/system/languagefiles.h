#pragma once

#include "i18n/languagefiles.h"

namespace win32 {

// The Language folder as Windows lists it: hidden files are found, system files and folders are
// not, and names are the program's single-byte text, converted here at the edge.
class Win32LanguageFiles : public FileLanguageFiles {
 public:
  using FileLanguageFiles::FileLanguageFiles;
  std::vector<std::string> List() override;

 protected:
  std::filesystem::path PathOf(const std::string& name) const override;
};

}  // namespace win32
