#include "autostart/autostart.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::RegistryRoot;

constexpr const char* AutostartValue = "Lorvanquil";

// The path in quotes: unquoted, a space in it would let Windows start "C:\Program.exe" first.
std::wstring RunCommand(const std::wstring& exe) {
  return L'"' + exe + L'"';
}

// Paths compare as Windows compares file names; only "A" to "Z" are folded here, which is what
// the program's paths differ by in practice.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  const auto fold = [](wchar_t ch) { return ch >= L'A' && ch <= L'Z' ? ch - L'A' + L'a' : ch; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](wchar_t x, wchar_t y) { return fold(x) == fold(y); });
}

// A value from this program, quoted as written now or unquoted as written before.
bool NamesExecutable(const std::wstring& value, const std::wstring& exe) {
  if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
    return SamePath(value.substr(1, value.size() - 2), exe);
  return SamePath(value, exe);
}

bool HoldsOwnValue(platform::RegistryKey& key, const std::wstring& exe) {
  std::wstring current;
  return key.ValueExists(AutostartValue) && key.ReadString(AutostartValue, current) &&
         NamesExecutable(current, exe);
}

// Task Manager and Settings switch a Run value off and on in the StartupApproved key of its root,
// by the first byte of a REG_BINARY value of the same name: odd holds it off. Data that Windows
// does not write (another type, no bytes, more than it ever writes) counts as no switch, like a
// missing value: only Windows' own record of a switched-off entry holds the program off.
bool HeldOffByWindows(platform::Registry& registry, platform::RegistryRoot root) {
  auto key = registry.OpenApprovalKeyForReading(root);
  if (!key || !key->ValueExists(AutostartValue)) return false;
  std::vector<std::uint8_t> data;
  return key->ReadBinary(AutostartValue, data) && !data.empty() && (data[0] & 1) != 0;
}

// What Task Manager writes when an entry is switched on: 02, then eleven zero bytes where a
// switched-off record holds the time it was switched off. Written rather than the value
// deleted, so that Windows' list reads the entry as it reads one it switched on itself.
const std::vector<std::uint8_t> EnabledRecord = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Lets Windows start the Run value of root again: the enabled record over any value that is not
// already an enabled one (a bad value too, whatever Windows would make of it). False when the
// value stays switched off.
bool Approve(platform::Registry& registry, platform::RegistryRoot root) {
  {
    auto key = registry.OpenApprovalKeyForReading(root);
    if (!key || !key->ValueExists(AutostartValue)) return true;
    std::vector<std::uint8_t> data;
    if (key->ReadBinary(AutostartValue, data) && !data.empty() && (data[0] & 1) == 0) return true;
  }
  auto key = registry.OpenApprovalKey(root);
  return key && key->WriteBinary(AutostartValue, EnabledRecord);
}

// Makes the value in this Run key the quoted command; false when it cannot. A value that is not
// a string is left alone.
bool EnableIn(platform::RegistryKey& key, const std::wstring& command) {
  if (key.ValueExists(AutostartValue)) {
    std::wstring current;
    if (!key.ReadString(AutostartValue, current)) return false;
    if (current == command) return true;
  }
  return key.WriteString(AutostartValue, command);
}

// Removes the value from a Run key where that is allowed; true when nothing left there starts
// the program (a value that stays is switched off in Windows).
bool RemoveFrom(platform::Registry& registry, platform::RegistryRoot root) {
  if (auto key = registry.OpenRunKey(root))
    return !key->ValueExists(AutostartValue) || key->DeleteValue(AutostartValue) ||
           HeldOffByWindows(registry, root);
  if (auto key = registry.OpenRunKeyForReading(root))
    return !key->ValueExists(AutostartValue) || HeldOffByWindows(registry, root);
  return true;
}

}  // namespace

TAutostart::TAutostart(platform::Registry& registry, platform::ProgramLocation& location)
    : registry_(registry), location_(location) {}

// The machine-wide Run key first; a standard user may not open it with full access, and then
// the user's own Run key serves, so that autostart works without administrator rights. One value
// only, or two copies would start at each logon: the other key's value goes where it may.
// With approve, a value that Windows holds off is switched on again; without (at start), Windows'
// switch stays as the user set it there.
bool TAutostart::Enable(bool approve) {
  const std::wstring exe = location_.ExecutablePath().wstring();
  if (auto key = registry_.OpenRunKey(RegistryRoot::LocalMachine)) {
    if (!EnableIn(*key, RunCommand(exe))) return false;
    if (approve && !Approve(registry_, RegistryRoot::LocalMachine)) return false;
    RemoveFrom(registry_, RegistryRoot::CurrentUser);
    return true;
  }
  // A machine-wide value of this program, written by an elevated run, already starts it, unless
  // Windows holds it off: a standard user may not switch that on, but the user's own key serves.
  if (auto key = registry_.OpenRunKeyForReading(RegistryRoot::LocalMachine)) {
    if (HoldsOwnValue(*key, exe)) {
      if (!HeldOffByWindows(registry_, RegistryRoot::LocalMachine)) {
        RemoveFrom(registry_, RegistryRoot::CurrentUser);
        return true;
      }
      if (!approve) return true;
    }
  }
  if (auto key = registry_.OpenRunKey(RegistryRoot::CurrentUser))
    return EnableIn(*key, RunCommand(exe)) &&
           (!approve || Approve(registry_, RegistryRoot::CurrentUser));
  return false;
}

bool TAutostart::InForce() const {
  for (const auto root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
    auto key = registry_.OpenRunKeyForReading(root);
    if (key && key->ValueExists(AutostartValue) && !HeldOffByWindows(registry_, root)) return true;
  }
  return false;
}

bool TAutostart::Disable() {
  const bool machineClear = RemoveFrom(registry_, RegistryRoot::LocalMachine);
  const bool userClear = RemoveFrom(registry_, RegistryRoot::CurrentUser);
  return machineClear && userClear;
}
