// The Run key of the registry, against Wine's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win32/system/registry.h"
#include "win32/text/text.h"
#include "wine/standinrunkeys.h"

namespace {

using platform::RegistryRoot;

constexpr wchar_t RunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring PathOutsideAnsi = L"C:\\Lautst\u00e4rke \u97f3\u91cf\\lorvanquil.exe";

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Each test works on one value of its own, removed afterwards through a handle of the test's
// own, so that a failing test leaves nothing behind in the shared prefix.
class RunKeyRegistry : public testing::TestWithParam<RegistryRoot> {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegOpenKeyExW(RootKey(GetParam()), RunKeyPath, 0, KEY_ALL_ACCESS, &raw_),
              ERROR_SUCCESS);
    key_ = registry_.OpenRunKey(GetParam());
    ASSERT_NE(key_, nullptr);
  }

  void TearDown() override {
    key_.reset();
    if (raw_) {
      RegDeleteValueW(raw_, AnsiToWide(name_).c_str());
      RegCloseKey(raw_);
    }
  }

  // Stores the first bytes of text as they are: no terminating NUL is added and none is
  // required.
  void SetRaw(DWORD type, std::wstring_view text, DWORD bytes) {
    const std::wstring wideName = AnsiToWide(name_);
    ASSERT_EQ(RegSetValueExW(raw_, wideName.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(text.data()), bytes),
              ERROR_SUCCESS);
    DWORD stored = 0;
    ASSERT_EQ(RegQueryValueExW(raw_, wideName.c_str(), nullptr, nullptr, nullptr, &stored),
              ERROR_SUCCESS);
    ASSERT_EQ(stored, bytes);
  }

  const std::string name_ = "LorvanquilTest" + std::to_string(GetCurrentProcessId());
  HKEY raw_ = nullptr;
  win32::RunKeyRegistry registry_;
  std::unique_ptr<platform::RegistryKey> key_;
};

TEST_P(RunKeyRegistry, PathOutsideTheAnsiCodePageRoundTrips) {
  EXPECT_FALSE(key_->ValueExists(name_));
  ASSERT_TRUE(key_->WriteString(name_, PathOutsideAnsi));
  EXPECT_TRUE(key_->ValueExists(name_));
  std::wstring value;
  ASSERT_TRUE(key_->ReadString(name_, value));
  EXPECT_EQ(value, PathOutsideAnsi);

  // Stored as any other program would read it: REG_SZ with its terminating NUL.
  DWORD type = 0;
  DWORD bytes = 0;
  ASSERT_EQ(RegQueryValueExW(raw_, AnsiToWide(name_).c_str(), nullptr, &type, nullptr, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(bytes, (PathOutsideAnsi.size() + 1) * sizeof(wchar_t));
}

TEST_P(RunKeyRegistry, LongValueReadsBackWhole) {
  std::wstring text;
  for (int i = 0; i < 10000; ++i) text += static_cast<wchar_t>(L'A' + i % 26);
  ASSERT_TRUE(key_->WriteString(name_, text));
  std::wstring value;
  ASSERT_TRUE(key_->ReadString(name_, value));
  EXPECT_EQ(value, text);
}

TEST_P(RunKeyRegistry, DeleteRemovesTheValueAndIgnoresAMissingOne) {
  ASSERT_TRUE(key_->WriteString(name_, L"x"));
  EXPECT_TRUE(key_->DeleteValue(name_));
  EXPECT_FALSE(key_->ValueExists(name_));
  EXPECT_TRUE(key_->DeleteValue(name_));  // gone already
  std::wstring value = L"untouched";
  EXPECT_FALSE(key_->ReadString(name_, value));
  EXPECT_EQ(value, L"untouched");
}

struct StoredValue {
  const char* what;
  DWORD type;
  std::wstring_view data;
  DWORD bytes;  // how much of data is stored
  bool reads;
  std::wstring_view text;
};

TEST_P(RunKeyRegistry, ReadsWhatOthersStored) {
  using namespace std::string_view_literals;
  // A character after the stored bytes keeps the system from counting a NUL that is not there
  // as part of the value.
  const StoredValue cases[] = {
      {"terminated", REG_SZ, L"a.exe\0"sv, 12, true, L"a.exe"},
      {"no terminating NUL", REG_SZ, L"a.exe!", 10, true, L"a.exe"},
      {"odd size", REG_SZ, L"a.exe!", 11, true, L"a.exe"},
      {"empty", REG_SZ, L"!", 0, true, L""},
      {"single byte", REG_SZ, L"!!", 1, true, L""},
      {"NUL inside", REG_SZ, L"a.exe\0b.exe\0"sv, 24, true, L"a.exe"},
      {"expandable, kept as stored", REG_EXPAND_SZ, L"%SystemRoot%\\a.exe\0"sv, 38, true,
       L"%SystemRoot%\\a.exe"},
      {"DWORD", REG_DWORD, L"\x0001\0"sv, 4, false, L""},
      {"list of strings", REG_MULTI_SZ, L"a.exe\0b.exe\0\0"sv, 26, false, L""},
      {"binary", REG_BINARY, L"a.exe\0"sv, 12, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetRaw(c.type, c.data, c.bytes);
    EXPECT_TRUE(key_->ValueExists(name_));
    std::wstring value = L"untouched";
    EXPECT_EQ(key_->ReadString(name_, value), c.reads);
    EXPECT_EQ(value, c.reads ? c.text : L"untouched");
  }
}

// Opened for reading, the key reads but neither writes nor deletes, whatever the rights.
TEST_P(RunKeyRegistry, KeyForReadingOnlyReads) {
  ASSERT_TRUE(key_->WriteString(name_, L"\"C:\\a b\\x.exe\""));
  auto reading = registry_.OpenRunKeyForReading(GetParam());
  ASSERT_NE(reading, nullptr);
  std::wstring value;
  ASSERT_TRUE(reading->ReadString(name_, value));
  EXPECT_EQ(value, L"\"C:\\a b\\x.exe\"");
  EXPECT_FALSE(reading->WriteString(name_, L"y"));
  EXPECT_FALSE(reading->DeleteValue(name_));
  ASSERT_TRUE(key_->ReadString(name_, value));
  EXPECT_EQ(value, L"\"C:\\a b\\x.exe\"");
}

INSTANTIATE_TEST_SUITE_P(RunKey, RunKeyRegistry,
                         testing::Values(RegistryRoot::LocalMachine, RegistryRoot::CurrentUser),
                         [](const testing::TestParamInfo<RegistryRoot>& info) {
                           return info.param == RegistryRoot::LocalMachine ? "LocalMachine"
                                                                           : "CurrentUser";
                         });

// A root without the Run key: HKEY_CURRENT_USER is pointed at an empty key of our own.
TEST(RunKeyRegistryMissing, OpenFailsAndCreatesNothing) {
  const std::wstring scratch = L"Software\\LorvanquilTest" + std::to_wstring(GetCurrentProcessId());
  HKEY empty = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &empty, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, empty), ERROR_SUCCESS);
  win32::RunKeyRegistry registry;
  const bool opened = registry.OpenRunKey(RegistryRoot::CurrentUser) != nullptr;
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  DWORD subkeys = 1;
  RegQueryInfoKeyW(empty, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(empty);
  RegDeleteTreeW(HKEY_CURRENT_USER, scratch.c_str());
  EXPECT_FALSE(opened);
  EXPECT_EQ(subkeys, 0u);
}

// A standard user's view of the machine-wide key: readable, but full access refused.
TEST(ReadOnlyMachineKey, FullAccessIsRefusedAndReadingWorks) {
  StandInRunKeys keys(L"\"C:\\x.exe\"", std::nullopt, true);
  ASSERT_TRUE(keys.Ready());
  win32::RunKeyRegistry registry;
  EXPECT_EQ(registry.OpenRunKey(RegistryRoot::LocalMachine), nullptr);
  auto key = registry.OpenRunKeyForReading(RegistryRoot::LocalMachine);
  ASSERT_NE(key, nullptr);
  std::wstring value;
  ASSERT_TRUE(key->ReadString("Lorvanquil", value));
  EXPECT_EQ(value, L"\"C:\\x.exe\"");
  EXPECT_FALSE(key->DeleteValue("Lorvanquil"));
  EXPECT_TRUE(key->ValueExists("Lorvanquil"));
}

// The StartupApproved key through the real layer: Windows' records read as stored, anything
// that is not REG_BINARY of a sensible size refused, never read beyond its buffer.
TEST(StartupApprovedKey, ReadsBinaryRecordsAndRefusesAnythingElse) {
  StandInRunKeys keys(std::nullopt, std::nullopt, false, std::nullopt, StandInRunKeys::Bytes{2});
  ASSERT_TRUE(keys.Ready());
  win32::RunKeyRegistry registry;
  auto key = registry.OpenApprovalKey(RegistryRoot::CurrentUser);
  ASSERT_NE(key, nullptr);
  HKEY raw = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CURRENT_USER, StandInRunKeys::ApprovalKeyPath, 0, KEY_ALL_ACCESS, &raw),
      ERROR_SUCCESS);
  struct Case {
    const char* what;
    DWORD type;
    std::size_t bytes;
    bool reads;
  };
  const Case cases[] = {
      {"Windows' record", REG_BINARY, 12, true},
      {"no bytes", REG_BINARY, 0, true},
      {"one byte", REG_BINARY, 1, true},
      {"the largest taken", REG_BINARY, platform::MaxBinaryBytes, true},
      {"one byte more", REG_BINARY, platform::MaxBinaryBytes + 1, false},
      {"huge", REG_BINARY, 1 << 20, false},
      {"a string", REG_SZ, 8, false},
      {"a DWORD", REG_DWORD, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> stored(c.bytes);
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<BYTE>(i * 7 + 3);
    ASSERT_EQ(RegSetValueExW(raw, L"Lorvanquil", 0, c.type, stored.data(),
                             static_cast<DWORD>(stored.size())),
              ERROR_SUCCESS);
    EXPECT_TRUE(key->ValueExists("Lorvanquil"));
    std::vector<std::uint8_t> value = {42};
    EXPECT_EQ(key->ReadBinary("Lorvanquil", value), c.reads);
    EXPECT_EQ(value, c.reads ? std::vector<std::uint8_t>(stored.begin(), stored.end())
                             : std::vector<std::uint8_t>{42});
  }
  RegCloseKey(raw);

  const std::vector<std::uint8_t> enabled = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(key->WriteBinary("Lorvanquil", enabled));
  EXPECT_EQ(keys.UserApproval(), StandInRunKeys::Bytes(enabled.begin(), enabled.end()));
  DWORD type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, StandInRunKeys::ApprovalKeyPath, L"Lorvanquil",
                         RRF_RT_ANY, &type, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
}

// Without the key (a profile in which nothing was ever switched) there is nothing to open, and
// opening makes nothing; a standard user's machine-wide key reads but does not write.
TEST(StartupApprovedKey, MissingOrReadOnly) {
  StandInRunKeys keys(std::nullopt, std::nullopt, true, StandInRunKeys::Bytes{3});
  ASSERT_TRUE(keys.Ready());
  win32::RunKeyRegistry registry;
  EXPECT_EQ(registry.OpenApprovalKey(RegistryRoot::CurrentUser), nullptr);
  EXPECT_EQ(registry.OpenApprovalKeyForReading(RegistryRoot::CurrentUser), nullptr);
  EXPECT_EQ(keys.UserApproval(), std::nullopt);
  HKEY created = nullptr;
  EXPECT_NE(
      RegOpenKeyExW(HKEY_CURRENT_USER, StandInRunKeys::ApprovalKeyPath, 0, KEY_READ, &created),
      ERROR_SUCCESS);

  EXPECT_EQ(registry.OpenApprovalKey(RegistryRoot::LocalMachine), nullptr);
  auto reading = registry.OpenApprovalKeyForReading(RegistryRoot::LocalMachine);
  ASSERT_NE(reading, nullptr);
  std::vector<std::uint8_t> value;
  ASSERT_TRUE(reading->ReadBinary("Lorvanquil", value));
  EXPECT_EQ(value, std::vector<std::uint8_t>{3});
  EXPECT_FALSE(reading->WriteBinary("Lorvanquil", {2}));
  EXPECT_EQ(keys.MachineApproval(), StandInRunKeys::Bytes{3});
}

}  // namespace
