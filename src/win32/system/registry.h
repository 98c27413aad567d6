#pragma once

#include <windows.h>

#include "platform/services.h"

namespace win32 {

// An open Run or StartupApproved key; closed with the object.
class RunKey : public platform::RegistryKey {
 public:
  explicit RunKey(HKEY key) : key_(key) {}
  ~RunKey() override;
  RunKey(const RunKey&) = delete;
  RunKey& operator=(const RunKey&) = delete;

  bool ValueExists(const std::string& name) override;
  // REG_SZ and REG_EXPAND_SZ count as strings; the latter is returned as stored, unexpanded.
  bool ReadString(const std::string& name, std::wstring& value) override;
  bool WriteString(const std::string& name, const std::wstring& value) override;
  bool ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) override;
  bool WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) override;
  bool DeleteValue(const std::string& name) override;

 private:
  HKEY key_;
};

class RunKeyRegistry : public platform::Registry {
 public:
  std::unique_ptr<platform::RegistryKey> OpenRunKey(platform::RegistryRoot root) override;
  std::unique_ptr<platform::RegistryKey> OpenRunKeyForReading(platform::RegistryRoot root) override;
  std::unique_ptr<platform::RegistryKey> OpenApprovalKey(platform::RegistryRoot root) override;
  std::unique_ptr<platform::RegistryKey> OpenApprovalKeyForReading(
      platform::RegistryRoot root) override;
};

}  // namespace win32
