#pragma once
// A folder of the test's own under the system's temporary folder, removed afterwards, also after
// a failed assertion ended the test early. Header-only: the Windows tests use it too.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace fakes {

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("lorvanquil-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace fakes
