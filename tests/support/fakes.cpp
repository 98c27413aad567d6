#include "support/fakes.h"

#include <random>

namespace fakes {

bool FakeInstance::Acquire(const std::string& name) {
  if (!held_.insert(name).second) return false;
  name_ = name;
  return true;
}

void FakeInstance::Release() {
  if (!name_.empty()) held_.erase(name_);
  name_.clear();
}

void FakeBackend::Run(ui::Application&) {
  ranLoop = true;
  if (Loop) Loop();
}

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("lorvanquil-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace fakes
