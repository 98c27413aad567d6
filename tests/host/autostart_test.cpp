// Launch at Startup's registry rules on their own, over the fake registry: which Run value counts
// as this program's, what Windows will start at logon, and where enabling and disabling succeed.
// The main window's menu over the same rules is in mainwindow_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "autostart/autostart.h"
#include "support/fakes.h"
#include "support/fakeservices.h"

namespace {

using Binary = std::vector<std::uint8_t>;
using Value = std::optional<fakes::FakeValue>;

// Windows' own switch of a Run value: the first byte of the StartupApproved record, odd when off.
const Binary SwitchedOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Binary SwitchedOff = {3, 0, 0, 0, 0xd4, 0x0d, 0x43, 0x8d, 0xc8, 0x3b, 0xd9, 0x01};

class Autostart : public testing::Test {
 protected:
  // A blank in the path, which is why the value is quoted.
  const std::wstring exe = L"C:\\Program Files\\Lorvanquil\\lorvanquil.exe";
  const std::wstring quoted = L'"' + exe + L'"';

  fakes::FakeRegistry registry;
  fakes::FakeLocation location{exe};
  TAutostart autostart{registry, location};

  static Value ValueIn(const fakes::FakeRunKey& key) {
    const auto found = key.values.find("Lorvanquil");
    if (found == key.values.end()) return std::nullopt;
    return found->second;
  }
  static void Put(fakes::FakeRunKey& key, const Value& value) {
    if (value) key.values["Lorvanquil"] = *value;
  }
};

// A standard user, who may only read the machine-wide key, needs no value of the own when the
// machine-wide one already names this executable; any other value there leaves the user's key to
// start it.
TEST_F(Autostart, AMachineWideValueIsThisProgramsInTheFormsItWasWritten) {
  std::wstring otherCase = exe;
  for (auto& ch : otherCase)
    if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
  struct Case {
    const char* label;
    fakes::FakeValue machine;
    bool ours;
  };
  const Case cases[] = {
      {"quoted", quoted, true},
      {"unquoted, as written before", exe, true},
      {"quoted, letters in the other case", L'"' + otherCase + L'"', true},
      {"unquoted, letters in the other case", otherCase, true},
      {"empty", std::wstring(), false},
      {"one quote", std::wstring(L"\""), false},
      {"two quotes around nothing", std::wstring(L"\"\""), false},
      {"opening quote only", L'"' + exe, false},
      {"opening quote, a blank and no closing quote", L'"' + exe + L' ', false},
      {"closing quote only", exe + L'"', false},
      {"a blank after the closing quote", quoted + L' ', false},
      {"the path cut short", exe.substr(0, exe.size() - 1), false},
      {"another file in the same folder",
       std::wstring(L"\"C:\\Program Files\\Lorvanquil\\uninstall.exe\""), false},
      {"not a string", std::uint32_t{1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry = fakes::FakeRegistry{};
    registry.localMachine.readOnly = true;
    registry.localMachine.values["Lorvanquil"] = c.machine;

    EXPECT_TRUE(autostart.Enable(true));
    EXPECT_EQ(ValueIn(registry.localMachine), Value(c.machine));  // read, never written
    EXPECT_EQ(ValueIn(registry.currentUser), c.ours ? Value() : Value(quoted));
    EXPECT_TRUE(autostart.InForce());
  }
}

// What Windows starts at logon: a Run value in either root that the switch of its own root does
// not hold off, whatever the other root's switch says.
TEST_F(Autostart, InForceIsAValueThatItsOwnRootsSwitchLetsStart) {
  struct Case {
    const char* label;
    Value machine, user;                    // Run values
    Value machineApproval, userApproval;    // StartupApproved records
    bool machineRefused, approvalsRefused;  // keys that cannot be opened even for reading
    bool inForce;
  };
  const Case cases[] = {
      {"no value", {}, {}, {}, {}, false, false, false},
      {"no value, records switched on", {}, {}, SwitchedOn, SwitchedOn, false, false, false},
      {"machine-wide", quoted, {}, {}, {}, false, false, true},
      {"the user's", {}, quoted, {}, {}, false, false, true},
      {"the user's, held off", {}, quoted, {}, SwitchedOff, false, false, false},
      {"the user's; the machine-wide switch is not its own",
       {},
       quoted,
       SwitchedOff,
       {},
       false,
       false,
       true},
      {"machine-wide held off, the user's starts",
       quoted,
       quoted,
       SwitchedOff,
       {},
       false,
       false,
       true},
      {"both held off", quoted, quoted, SwitchedOff, SwitchedOff, false, false, false},
      {"machine-wide key unreadable", quoted, {}, {}, {}, true, false, false},
      {"switches unreadable: nothing holds it off", quoted, quoted, SwitchedOff, SwitchedOff, false,
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry = fakes::FakeRegistry{};
    Put(registry.localMachine, c.machine);
    Put(registry.currentUser, c.user);
    Put(registry.localMachineApproval, c.machineApproval);
    Put(registry.currentUserApproval, c.userApproval);
    registry.localMachine.refused = c.machineRefused;
    registry.localMachineApproval.refused = registry.currentUserApproval.refused =
        c.approvalsRefused;
    EXPECT_EQ(autostart.InForce(), c.inForce);
  }
}

// Enabling with and without switching the entry on in Windows, where the keys let it and where
// they do not. Without approve (at start) Windows' switch is never touched.
TEST_F(Autostart, EnableWritesOneValueAndSwitchesItOnOnlyWhenAsked) {
  struct Case {
    const char* label;
    bool standardUser;  // the machine-wide Run and StartupApproved keys read-only
    bool userRefused;   // the user's Run key cannot be opened
    Value machine, user, machineApproval, userApproval;
    bool approvalRefused;  // both StartupApproved keys missing
    bool approve;
    bool ok;
    Value machineAfter, userAfter, machineApprovalAfter, userApprovalAfter;
    bool inForce;
  };
  const Value none;
  const Case cases[] = {
      {"elevated: written machine-wide", false, false, none, none, none, none, false, true, true,
       quoted, none, none, none, true},
      {"elevated, at start: held off stays off", false, false, quoted, none, SwitchedOff, none,
       false, false, true, quoted, none, SwitchedOff, none, false},
      {"elevated: no StartupApproved key, none made", false, false, none, none, none, none, true,
       true, true, quoted, none, none, none, true},
      {"standard, at start: machine-wide held off stays so, the user's key untouched", true, false,
       quoted, none, SwitchedOff, none, false, false, true, quoted, none, SwitchedOff, none, false},
      {"standard: machine-wide held off may not be switched on", true, false, quoted, none,
       SwitchedOff, none, false, true, true, quoted, quoted, SwitchedOff, none, true},
      {"standard: the user's value as it is, no write", true, false, none, quoted, none, none,
       false, true, true, none, quoted, none, none, true},
      {"standard: no key of the user's", true, true, none, none, none, none, false, true, false,
       none, none, none, none, false},
      {"standard: another program's value machine-wide, no key of the user's", true, true,
       std::wstring(L"\"C:\\Other\\lorvanquil.exe\""), none, none, none, false, true, false,
       std::wstring(L"\"C:\\Other\\lorvanquil.exe\""), none, none, none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry = fakes::FakeRegistry{};
    registry.localMachine.readOnly = registry.localMachineApproval.readOnly = c.standardUser;
    registry.currentUser.refused = c.userRefused;
    registry.localMachineApproval.refused = registry.currentUserApproval.refused =
        c.approvalRefused;
    Put(registry.localMachine, c.machine);
    Put(registry.currentUser, c.user);
    Put(registry.localMachineApproval, c.machineApproval);
    Put(registry.currentUserApproval, c.userApproval);

    EXPECT_EQ(autostart.Enable(c.approve), c.ok);
    EXPECT_EQ(ValueIn(registry.localMachine), c.machineAfter);
    EXPECT_EQ(ValueIn(registry.currentUser), c.userAfter);
    EXPECT_EQ(ValueIn(registry.localMachineApproval), c.machineApprovalAfter);
    EXPECT_EQ(ValueIn(registry.currentUserApproval), c.userApprovalAfter);
    if (c.userAfter == c.user) {
      EXPECT_TRUE(registry.currentUser.written.empty());
    }
    if (!c.approve) {
      EXPECT_TRUE(registry.localMachineApproval.written.empty());
      EXPECT_TRUE(registry.currentUserApproval.written.empty());
    }
    EXPECT_EQ(autostart.InForce(), c.inForce);
  }
}

// A record that Windows holds off and that cannot be written back: enabling from the menu fails,
// as a Run value that cannot be written does, and the record stays as it was.
TEST_F(Autostart, AHeldOffRecordThatCannotBeWrittenFailsTheEnable) {
  struct Case {
    const char* label;
    bool machineWide;  // the value and its record in the machine-wide keys, else the user's
    bool readOnly;     // the StartupApproved key opens for reading only, else its writes fail
  };
  const Case cases[] = {
      {"machine-wide, read-only", true, true},
      {"machine-wide, writes fail", true, false},
      {"the user's, read-only", false, true},
      {"the user's, writes fail", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry = fakes::FakeRegistry{};
    // A standard user writes the user's key; an elevated run the machine-wide one.
    registry.localMachine.readOnly = !c.machineWide;
    fakes::FakeRunKey& run = c.machineWide ? registry.localMachine : registry.currentUser;
    fakes::FakeRunKey& approval =
        c.machineWide ? registry.localMachineApproval : registry.currentUserApproval;
    run.values["Lorvanquil"] = quoted;
    approval.values["Lorvanquil"] = SwitchedOff;
    approval.readOnly = c.readOnly;
    approval.writesFail = !c.readOnly;

    EXPECT_FALSE(autostart.Enable(true));
    EXPECT_EQ(ValueIn(approval), Value(SwitchedOff));
    EXPECT_FALSE(autostart.InForce());
    EXPECT_TRUE(autostart.Enable(false));  // at start the switch is not asked to change
  }
}

// Disabling removes what it may; it fails only while a value stays that Windows would start.
// Windows' records are left to Windows.
TEST_F(Autostart, DisableSucceedsWhenNothingLeftWouldStart) {
  struct Case {
    const char* label;
    bool machineReadOnly, userReadOnly, keysRefused;
    Value machine, user, machineApproval;
    bool ok;
    Value machineAfter, userAfter;
  };
  const Value none;
  const Case cases[] = {
      {"nothing there", false, false, false, none, none, none, true, none, none},
      {"elevated: both go", false, false, false, quoted, quoted, SwitchedOn, true, none, none},
      {"another program's value of the name goes too", false, false, false,
       std::wstring(L"C:\\Other\\lorvanquil.exe"), none, none, true, none, none},
      {"standard: machine-wide stays and starts it", true, false, false, quoted, quoted, none,
       false, quoted, none},
      {"standard: machine-wide stays, held off", true, false, false, quoted, none, SwitchedOff,
       true, quoted, none},
      {"the user's key read-only", false, true, false, none, quoted, none, false, none, quoted},
      {"no Run key can be opened", false, false, true, none, none, none, true, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry = fakes::FakeRegistry{};
    registry.localMachine.readOnly = c.machineReadOnly;
    registry.currentUser.readOnly = c.userReadOnly;
    registry.localMachine.refused = registry.currentUser.refused = c.keysRefused;
    Put(registry.localMachine, c.machine);
    Put(registry.currentUser, c.user);
    Put(registry.localMachineApproval, c.machineApproval);

    EXPECT_EQ(autostart.Disable(), c.ok);
    EXPECT_EQ(ValueIn(registry.localMachine), c.machineAfter);
    EXPECT_EQ(ValueIn(registry.currentUser), c.userAfter);
    EXPECT_EQ(ValueIn(registry.localMachineApproval), c.machineApproval);
    EXPECT_TRUE(registry.localMachineApproval.written.empty());
    EXPECT_EQ(autostart.InForce(), !c.ok);
  }
}

}  // namespace
