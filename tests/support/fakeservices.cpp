/*
 * Answers registry, shell and hot key calls from containers the test fills and later inspects.
 * Opening a registry key picks a FakeRunKey by root and returns a handle that refers to it, so a
 * write through one handle is seen by the next. Refusal is decided when the key is opened, failing
 * writes at each call. Writes, deletions, shell calls and hot key calls are logged before their
 * outcome is known.
 */
#include "support/fakeservices.h"

namespace fakes {

namespace {

// Lives no longer than the FakeRegistry that opened it.
class FakeKeyHandle : public platform::RegistryKey {
 public:
  FakeKeyHandle(FakeRunKey& key, bool writable) : key_(key), writable_(writable) {}

  bool ValueExists(const std::string& name) override { return key_.values.count(name) > 0; }

  bool ReadString(const std::string& name, std::wstring& value) override {
    const auto found = key_.values.find(name);
    if (found == key_.values.end()) return false;
    // A value of another type passes ValueExists but fails here, and the caller's value stays
    // untouched.
    const auto* text = std::get_if<std::wstring>(&found->second);
    if (!text) return false;
    value = *text;
    return true;
  }

  bool WriteString(const std::string& name, const std::wstring& value) override {
    key_.written.push_back(name);
    if (!writable_ || key_.writesFail) return false;
    // Assignment replaces the stored type too: a name that held binary data reads as a string
    // afterwards.
    key_.values[name] = value;
    return true;
  }

  bool ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) override {
    const auto found = key_.values.find(name);
    if (found == key_.values.end()) return false;
    const auto* data = std::get_if<std::vector<std::uint8_t>>(&found->second);
    // Data over MaxBinaryBytes fails as a whole instead of being cut; exactly that size still
    // passes.
    if (!data || data->size() > platform::MaxBinaryBytes) return false;
    value = *data;
    return true;
  }

  bool WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override {
    key_.written.push_back(name);
    if (!writable_ || key_.writesFail) return false;
    key_.values[name] = value;
    return true;
  }

  bool DeleteValue(const std::string& name) override {
    key_.deleted.push_back(name);
    if (writable_) key_.values.erase(name);
    // Success means the value is absent afterwards, so a missing name gives true even on a handle
    // opened for reading, where an existing one stays and gives false.
    return key_.values.count(name) == 0;
  }

 private:
  FakeRunKey& key_;
  bool writable_;
};

}  // namespace

std::unique_ptr<platform::RegistryKey> FakeRegistry::OpenRunKey(platform::RegistryRoot root) {
  opened.push_back(root);
  FakeRunKey& key = Key(root);
  if (key.refused || key.readOnly) return nullptr;
  return std::make_unique<FakeKeyHandle>(key, true);
}

std::unique_ptr<platform::RegistryKey> FakeRegistry::OpenRunKeyForReading(
    platform::RegistryRoot root) {
  openedForReading.push_back(root);
  FakeRunKey& key = Key(root);
  if (key.refused) return nullptr;
  return std::make_unique<FakeKeyHandle>(key, false);
}

std::unique_ptr<platform::RegistryKey> FakeRegistry::OpenApprovalKey(platform::RegistryRoot root) {
  FakeRunKey& key = Approval(root);
  if (key.refused || key.readOnly) return nullptr;
  return std::make_unique<FakeKeyHandle>(key, true);
}

std::unique_ptr<platform::RegistryKey> FakeRegistry::OpenApprovalKeyForReading(
    platform::RegistryRoot root) {
  FakeRunKey& key = Approval(root);
  if (key.refused) return nullptr;
  return std::make_unique<FakeKeyHandle>(key, false);
}

std::intptr_t FakeShell::Open(const std::string& file, const std::string& parameters) {
  calls.push_back({file, parameters});
  const auto found = results.find(file);
  return found != results.end() ? found->second : result;
}

std::intptr_t FakeShell::OpenQuietly(const std::string& file, const std::string& parameters) {
  const std::intptr_t code = Open(file, parameters);
  // Open has just appended this call, so the last entry is the one to mark.
  calls.back().quiet = true;
  return code;
}

bool FakeHotKeys::Register(ui::Form&, int id, unsigned modifiers, unsigned virtualKey) {
  calls.push_back({true, id, modifiers, virtualKey});
  const KeyCombination combination{modifiers, virtualKey};
  if (heldElsewhere.count(combination)) return false;
  // The scan covers every id, the caller's own included: id 1 asking twice for one combination is
  // refused the second time, but may add a different one.
  for (const auto& [other, held] : registered) {
    if (held == combination) return false;
  }
  registered.emplace(id, combination);
  return true;
}

void FakeHotKeys::Unregister(ui::Form&, int id) {
  calls.push_back({false, id, 0, 0});
  // Erasing through the iterator drops one entry; erasing by id would drop every combination held
  // under it.
  const auto it = registered.find(id);
  if (it != registered.end()) registered.erase(it);
}

}  // namespace fakes
