#include "win32/system/registry.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/diaglog.h"
#include "win32/text/text.h"

namespace win32 {

namespace {

constexpr wchar_t RunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t ApprovalKeyPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Another process may keep enlarging the value between the size query and the read; give up
// rather than chase it forever.
constexpr int MaxReadAttempts = 8;

// A command line holds at most 32767 characters; anything far larger is no entry of ours, and
// reading it whole could exhaust memory.
constexpr DWORD MaxValueBytes = 1 << 20;

bool IsString(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

}  // namespace

RunKey::~RunKey() {
  RegCloseKey(key_);
}

bool RunKey::ValueExists(const std::string& name) {
  return RegQueryValueExW(key_, AnsiToWide(name).c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

bool RunKey::ReadString(const std::string& name, std::wstring& value) {
  const std::wstring wideName = AnsiToWide(name);
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, nullptr, &size);
  std::wstring buffer;
  for (int attempt = 0; status == ERROR_SUCCESS || status == ERROR_MORE_DATA; ++attempt) {
    if (!IsString(type) || size > MaxValueBytes || attempt == MaxReadAttempts) return false;
    // Rounded up to whole characters, plus one spare so that the text always ends in a NUL even
    // when the stored value has none.
    buffer.assign(size / sizeof(wchar_t) + 2, L'\0');
    size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    status = RegQueryValueExW(key_, wideName.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status == ERROR_SUCCESS) {
      if (!IsString(type)) return false;
      // An odd trailing byte is no character; the text ends at its first NUL, as for any
      // reader of REG_SZ.
      buffer.resize(size / sizeof(wchar_t));
      value.assign(buffer.c_str());
      return true;
    }
  }
  return false;
}

bool RunKey::WriteString(const std::string& name, const std::wstring& value) {
  const std::size_t bytes = (value.size() + 1) * sizeof(wchar_t);
  if (bytes > std::numeric_limits<DWORD>::max()) return false;
  const LSTATUS status =
      RegSetValueExW(key_, AnsiToWide(name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(bytes));
  if (status != ERROR_SUCCESS)
    diag::Log(
        [&] { return "registry: writing Run value failed, error " + std::to_string(status); });
  return status == ERROR_SUCCESS;
}

bool RunKey::ReadBinary(const std::string& name, std::vector<std::uint8_t>& value) {
  const std::wstring wideName = AnsiToWide(name);
  // One spare byte: a value that grew past the limit between the calls fails with
  // ERROR_MORE_DATA or reads as too large, never beyond the buffer.
  std::vector<std::uint8_t> buffer(platform::MaxBinaryBytes + 1);
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(buffer.size());
  const LSTATUS status =
      RegQueryValueExW(key_, wideName.c_str(), nullptr, &type, buffer.data(), &size);
  if (status != ERROR_SUCCESS || type != REG_BINARY || size > platform::MaxBinaryBytes)
    return false;
  buffer.resize(size);
  value = std::move(buffer);
  return true;
}

bool RunKey::WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) {
  if (value.size() > platform::MaxBinaryBytes) return false;
  const LSTATUS status = RegSetValueExW(key_, AnsiToWide(name).c_str(), 0, REG_BINARY, value.data(),
                                        static_cast<DWORD>(value.size()));
  if (status != ERROR_SUCCESS)
    diag::Log([&] {
      return "registry: writing StartupApproved value failed, error " + std::to_string(status);
    });
  return status == ERROR_SUCCESS;
}

bool RunKey::DeleteValue(const std::string& name) {
  const LSTATUS status = RegDeleteValueW(key_, AnsiToWide(name).c_str());
  const bool gone = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  if (!gone)
    diag::Log(
        [&] { return "registry: deleting Run value failed, error " + std::to_string(status); });
  return gone;
}

namespace {

std::unique_ptr<platform::RegistryKey> Open(platform::RegistryRoot root, const wchar_t* path,
                                            REGSAM access) {
  HKEY rootKey =
      root == platform::RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(rootKey, path, 0, access, &key);
  if (status != ERROR_SUCCESS) {
    diag::Log([&] {
      return std::string("registry: opening the ") +
             (path == RunKeyPath ? "Run" : "StartupApproved") + " key of " +
             (root == platform::RegistryRoot::LocalMachine ? "HKLM" : "HKCU") +
             (access == KEY_READ ? " for reading" : " for writing") + " failed, error " +
             std::to_string(status);
    });
    return nullptr;
  }
  return std::make_unique<RunKey>(key);
}

}  // namespace

std::unique_ptr<platform::RegistryKey> RunKeyRegistry::OpenRunKey(platform::RegistryRoot root) {
  return Open(root, RunKeyPath, KEY_ALL_ACCESS);
}

std::unique_ptr<platform::RegistryKey> RunKeyRegistry::OpenRunKeyForReading(
    platform::RegistryRoot root) {
  return Open(root, RunKeyPath, KEY_READ);
}

// Only its values are written: the least access that does it.
std::unique_ptr<platform::RegistryKey> RunKeyRegistry::OpenApprovalKey(
    platform::RegistryRoot root) {
  return Open(root, ApprovalKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE);
}

std::unique_ptr<platform::RegistryKey> RunKeyRegistry::OpenApprovalKeyForReading(
    platform::RegistryRoot root) {
  return Open(root, ApprovalKeyPath, KEY_READ);
}

}  // namespace win32
