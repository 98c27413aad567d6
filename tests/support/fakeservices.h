#pragma once
// Stand-ins for the registry, the shell and the sound system, for the host tests.

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/services.h"

namespace fakes {

// A string, binary data, or a value of another type (a DWORD stands for all of them).
using FakeValue = std::variant<std::wstring, std::uint32_t, std::vector<std::uint8_t>>;

// One Run or StartupApproved key: its values, its switches and what was done to it.
struct FakeRunKey {
  std::map<std::string, FakeValue> values;
  bool refused = false;              // opening fails, as for a missing key or refused access
  bool readOnly = false;             // only reading is allowed, as for a standard user in HKLM
  bool writesFail = false;           // writes report false and change nothing
  std::vector<std::string> written;  // names passed to the writes, failed calls included
  std::vector<std::string> deleted;  // names passed to DeleteValue, missing and refused included
};

class FakeRegistry : public platform::Registry {
 public:
  std::unique_ptr<platform::RegistryKey> OpenRunKey(platform::RegistryRoot root) override;
  std::unique_ptr<platform::RegistryKey> OpenRunKeyForReading(platform::RegistryRoot root) override;
  std::unique_ptr<platform::RegistryKey> OpenApprovalKey(platform::RegistryRoot root) override;
  std::unique_ptr<platform::RegistryKey> OpenApprovalKeyForReading(
      platform::RegistryRoot root) override;
  FakeRunKey& Key(platform::RegistryRoot root) {
    return root == platform::RegistryRoot::LocalMachine ? localMachine : currentUser;
  }
  FakeRunKey& Approval(platform::RegistryRoot root) {
    return root == platform::RegistryRoot::LocalMachine ? localMachineApproval
                                                        : currentUserApproval;
  }

  FakeRunKey localMachine;
  FakeRunKey currentUser;
  // The StartupApproved keys beside them.
  FakeRunKey localMachineApproval;
  FakeRunKey currentUserApproval;
  std::vector<platform::RegistryRoot> opened;  // every attempt, refused ones included
  std::vector<platform::RegistryRoot> openedForReading;
};

struct ShellCall {
  std::string file;
  std::string parameters;
  bool quiet = false;  // through OpenQuietly
  bool operator==(const ShellCall&) const = default;
  friend void PrintTo(const ShellCall& call, std::ostream* out) {
    *out << '"' << call.file << "\" \"" << call.parameters << '"' << (call.quiet ? " quiet" : "");
  }
};

class FakeShell : public platform::Shell {
 public:
  std::intptr_t Open(const std::string& file, const std::string& parameters) override;
  std::intptr_t OpenQuietly(const std::string& file, const std::string& parameters) override;

  std::intptr_t result = 42;                     // above 32: success
  std::map<std::string, std::intptr_t> results;  // by file; takes precedence over result
  std::vector<ShellCall> calls;
};

class FakeSound : public platform::Sound {
 public:
  bool IsFile(const std::string& name) override { return files.count(name) > 0; }
  void PlayAsync(const std::string& name) override { played.push_back(name); }
  void Beep() override { ++beeps; }

  std::set<std::string> files;
  std::vector<std::string> played;
  int beeps = 0;
};

// One combination: modifier bits and virtual-key code.
using KeyCombination = std::pair<unsigned, unsigned>;

struct HotKeyCall {
  bool registered;  // false: an unregistration
  int id;
  unsigned modifiers;  // 0 for an unregistration
  unsigned virtualKey;
  bool operator==(const HotKeyCall&) const = default;
  friend void PrintTo(const HotKeyCall& call, std::ostream* out) {
    *out << (call.registered ? "register " : "unregister ") << call.id << ' ' << call.modifiers
         << ' ' << call.virtualKey;
  }
};

// The system's table of hot keys: a combination belongs to one registration at a time, and
// combinations held by other programs are refused.
class FakeHotKeys : public platform::HotKeys {
 public:
  bool Register(ui::Form& window, int id, unsigned modifiers, unsigned virtualKey) override;
  void Unregister(ui::Form& window, int id) override;

  std::set<KeyCombination> heldElsewhere;
  // By identifier. As with the system, registering an identifier again keeps the old
  // combination too, until it is unregistered.
  std::multimap<int, KeyCombination> registered;
  std::vector<HotKeyCall> calls;
};

// The program in front as a test sets it: the identities the system would give for the window's
// own process and for the processes it hosts (both empty: the desktop, this program's own window,
// no window). Counts the questions.
class FakeForeground : public platform::Foreground {
 public:
  platform::FrontPrograms ProgramIdentities() override {
    ++asked;
    return programs;
  }

  platform::FrontPrograms programs;
  int asked = 0;
};

}  // namespace fakes
