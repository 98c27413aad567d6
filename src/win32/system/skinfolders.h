#pragma once

#include "skins/skinfolders.h"

namespace win32 {

// The Skins folder as Windows lists it: hidden folders are found, system folders are not, and
// names are the program's single-byte text, converted here at the edge.
class Win32SkinFolders : public FileSkinFolders {
 public:
  using FileSkinFolders::FileSkinFolders;
  std::vector<std::string> List() override;

 protected:
  std::filesystem::path PathOf(const std::string& name) const override;
};

}  // namespace win32
