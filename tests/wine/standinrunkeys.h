#pragma once
// Run keys of the test's own standing in for HKEY_LOCAL_MACHINE's and HKEY_CURRENT_USER's in this
// process (RegOverridePredefKey), so that a test may play a standard user, who may read the
// machine-wide key but not write it, without touching the prefix's real keys. Beside each, when
// asked for, the StartupApproved key in which Windows switches Run values off and on.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class StandInRunKeys {
 public:
  static constexpr wchar_t RunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr wchar_t ApprovalKeyPath[] =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

  using Bytes = std::vector<BYTE>;

  // The value "Lorvanquil" each key starts with, if any; with an approval, the StartupApproved
  // key of that root is made holding it as REG_BINARY (read-only with the machine-wide Run key).
  StandInRunKeys(const std::optional<std::wstring>& machine,
                 const std::optional<std::wstring>& user, bool machineReadOnly,
                 const std::optional<Bytes>& machineApproval = std::nullopt,
                 const std::optional<Bytes>& userApproval = std::nullopt) {
    const std::wstring base = L"Software\\LorvanquilTest" + std::to_wstring(GetCurrentProcessId());
    ready_ = Make(machineRoot_, base + L"Machine", machine, machineReadOnly) &&
             Make(userRoot_, base + L"User", user, false) &&
             (!machineApproval || MakeApproval(machineRoot_, *machineApproval, machineReadOnly)) &&
             (!userApproval || MakeApproval(userRoot_, *userApproval, false)) &&
             RegOverridePredefKey(HKEY_LOCAL_MACHINE, machineRoot_) == ERROR_SUCCESS &&
             RegOverridePredefKey(HKEY_CURRENT_USER, userRoot_) == ERROR_SUCCESS;
  }

  ~StandInRunKeys() {
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    Drop(machineRoot_, L"Machine");
    Drop(userRoot_, L"User");
  }

  StandInRunKeys(const StandInRunKeys&) = delete;
  StandInRunKeys& operator=(const StandInRunKeys&) = delete;

  bool Ready() const { return ready_; }
  std::optional<std::wstring> MachineValue() const { return ValueOf(machineRoot_); }
  std::optional<std::wstring> UserValue() const { return ValueOf(userRoot_); }
  // The StartupApproved value "Lorvanquil" as stored, whatever its type; nothing when missing.
  std::optional<Bytes> MachineApproval() const { return ApprovalOf(machineRoot_); }
  std::optional<Bytes> UserApproval() const { return ApprovalOf(userRoot_); }

 private:
  static bool Make(HKEY& root, const std::wstring& path, const std::optional<std::wstring>& value,
                   bool readOnly) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &root, nullptr) != ERROR_SUCCESS)
      return false;
    HKEY run = nullptr;
    if (RegCreateKeyExW(root, RunKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr) !=
        ERROR_SUCCESS)
      return false;
    bool ok = true;
    if (value) {
      ok = RegSetValueExW(
               run, L"Lorvanquil", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
               static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    if (ok && readOnly) ok = GrantOnly(run, KEY_READ);
    RegCloseKey(run);
    return ok;
  }

  static bool MakeApproval(HKEY root, const Bytes& value, bool readOnly) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, ApprovalKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    bool ok = RegSetValueExW(key, L"Lorvanquil", 0, REG_BINARY, value.data(),
                             static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
    if (ok && readOnly) ok = GrantOnly(key, KEY_READ);
    RegCloseKey(key);
    return ok;
  }

  static std::optional<Bytes> ApprovalOf(HKEY root) {
    Bytes buffer(8192);
    DWORD bytes = static_cast<DWORD>(buffer.size());
    if (!root || RegGetValueW(root, ApprovalKeyPath, L"Lorvanquil", RRF_RT_ANY, nullptr,
                              buffer.data(), &bytes) != ERROR_SUCCESS)
      return std::nullopt;
    buffer.resize(bytes);
    return buffer;
  }

  // Everyone gets access, and nothing more; the owner may still rewrite the descriptor.
  static bool GrantOnly(HKEY key, REGSAM access) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
      return false;
    alignas(DWORD) BYTE aclBytes[256];
    auto* acl = reinterpret_cast<ACL*>(aclBytes);
    InitializeAcl(acl, sizeof aclBytes, ACL_REVISION);
    AddAccessAllowedAce(acl, ACL_REVISION, access, everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    const LSTATUS set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    FreeSid(everyone);
    return set == ERROR_SUCCESS;
  }

  static std::optional<std::wstring> ValueOf(HKEY root) {
    wchar_t buffer[1024];
    DWORD bytes = sizeof buffer;
    if (!root || RegGetValueW(root, RunKeyPath, L"Lorvanquil", RRF_RT_REG_SZ, nullptr, buffer,
                              &bytes) != ERROR_SUCCESS)
      return std::nullopt;
    return std::wstring(buffer);
  }

  static void Drop(HKEY& root, const wchar_t* suffix) {
    if (!root) return;
    // Full access back first, or the read-only keys could not be removed.
    for (const wchar_t* path : {RunKeyPath, ApprovalKeyPath}) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(root, path, 0, WRITE_DAC, &key) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR open;
        InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &open);
        RegCloseKey(key);
      }
    }
    RegCloseKey(root);
    root = nullptr;
    const std::wstring path =
        L"Software\\LorvanquilTest" + std::to_wstring(GetCurrentProcessId()) + suffix;
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  }

  HKEY machineRoot_ = nullptr;
  HKEY userRoot_ = nullptr;
  bool ready_ = false;
};
