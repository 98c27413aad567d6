// What the command tests assume of the registry and shell fakes.
#include <gtest/gtest.h>

#include "support/fakeservices.h"

namespace {

using platform::RegistryRoot;

// Each root carries its own settings, so refusing one leaves the other usable. The refused request
// still lands in opened, which lists what was asked for, in call order, not what was obtained.
TEST(FakeRegistry, RefusedRootGivesNoKeyWhileTheOtherOpens) {
  fakes::FakeRegistry registry;
  registry.localMachine.refused = true;
  EXPECT_EQ(registry.OpenRunKey(RegistryRoot::LocalMachine), nullptr);
  EXPECT_NE(registry.OpenRunKey(RegistryRoot::CurrentUser), nullptr);
  EXPECT_EQ(registry.opened,
            (std::vector<RegistryRoot>{RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}));
}

TEST(FakeRegistry, NonStringValueExistsButDoesNotRead) {
  fakes::FakeRegistry registry;
  registry.currentUser.values["Lorvanquil"] = std::uint32_t{1};
  auto key = registry.OpenRunKey(RegistryRoot::CurrentUser);
  ASSERT_NE(key, nullptr);
  // A failed read must leave the output alone, so the variable starts with a marker that both
  // failing reads below have to preserve.
  std::wstring value = L"untouched";
  EXPECT_TRUE(key->ValueExists("Lorvanquil"));
  EXPECT_FALSE(key->ReadString("Lorvanquil", value));
  EXPECT_FALSE(key->ReadString("Missing", value));
  EXPECT_EQ(value, L"untouched");
}

TEST(FakeRegistry, FailingWriteReportsFalseAndKeepsTheOldValue) {
  fakes::FakeRegistry registry;
  registry.localMachine.values["Lorvanquil"] = L"C:\\old.exe";
  // The failure is set on the root and the key still opens, so a command gets as far as the write
  // itself before anything goes wrong.
  registry.localMachine.writesFail = true;
  auto key = registry.OpenRunKey(RegistryRoot::LocalMachine);
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(key->WriteString("Lorvanquil", L"C:\\new.exe"));
  std::wstring value;
  ASSERT_TRUE(key->ReadString("Lorvanquil", value));
  EXPECT_EQ(value, L"C:\\old.exe");
  // The written list holds the names of attempted writes, so a test can tell "tried and failed"
  // from "did not try".
  EXPECT_EQ(registry.localMachine.written, std::vector<std::string>{"Lorvanquil"});
  EXPECT_TRUE(registry.currentUser.written.empty());
}

TEST(FakeRegistry, ReadOnlyKeyReadsButKeepsItsValues) {
  fakes::FakeRegistry registry;
  registry.localMachine.values["Lorvanquil"] = L"C:\\old.exe";
  registry.localMachine.readOnly = true;
  // The ordinary open wants write access and gets no key from a read-only root; only the opening
  // for reading succeeds.
  EXPECT_EQ(registry.OpenRunKey(RegistryRoot::LocalMachine), nullptr);
  auto key = registry.OpenRunKeyForReading(RegistryRoot::LocalMachine);
  ASSERT_NE(key, nullptr);
  std::wstring value;
  ASSERT_TRUE(key->ReadString("Lorvanquil", value));
  EXPECT_EQ(value, L"C:\\old.exe");
  EXPECT_FALSE(key->WriteString("Lorvanquil", L"C:\\new.exe"));
  EXPECT_FALSE(key->DeleteValue("Lorvanquil"));
  EXPECT_TRUE(key->DeleteValue("Missing"));  // nothing to remove: gone already
  EXPECT_EQ(std::get<std::wstring>(registry.localMachine.values.at("Lorvanquil")), L"C:\\old.exe");

  registry.localMachine.refused = true;  // refused reads too
  EXPECT_EQ(registry.OpenRunKeyForReading(RegistryRoot::LocalMachine), nullptr);
}

// Results are looked up by file name, and a file without an entry gets 42. The calls list keeps
// the order of both kinds of opening, the quiet one marked by a third field of true.
TEST(FakeShell, ResultForAFileOverridesTheDefault) {
  fakes::FakeShell shell;
  shell.results["sndvol32.exe"] = 2;
  EXPECT_EQ(shell.Open("sndvol32.exe", ""), 2);
  EXPECT_EQ(shell.Open("control.exe", "mmsys.cpl"), 42);
  EXPECT_EQ(shell.OpenQuietly("SndVol.exe", ""), 42);
  EXPECT_EQ(shell.calls,
            (std::vector<fakes::ShellCall>{
                {"sndvol32.exe", ""}, {"control.exe", "mmsys.cpl"}, {"SndVol.exe", "", true}}));
}

}  // namespace
