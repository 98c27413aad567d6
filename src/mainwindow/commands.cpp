// The commands of the menus and buttons that no other part of the window owns.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "ui/application.h"

namespace {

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

void RunProgram(platform::Shell& shell, const std::string& program, const std::string& parameters,
                const std::string& shownName) {
  if (shell.Open(program, parameters) <= 32)
    ui::App().ShowError(LangStrings[TextId::CanNotRun] + " " + shownName);
}

}  // namespace

void TMainWindow::OpenVolumeControl() {
  Show();
  BringToFront();
}

void TMainWindow::TestSound() {
  PlayTestSound();
}

void TMainWindow::PlayTestSound() {
  const std::string name = Trimmed(Settings.SoundFile.View());
  if (Services.Sound->IsFile(name)) {
    Services.Sound->PlayAsync(name);
  } else {
    Services.Sound->Beep();
  }
}

void TMainWindow::ToggleMute() {
  Line.ToggleMute(LineSource::Menu);
}

void TMainWindow::WindowsVolume() {
  // Compared as stored: " default" is a program name here, unlike for the control panel.
  if (Settings.VolumeControlApp == "default") {
    // sndvol32.exe is gone since Windows Vista, whose mixer is SndVol.exe: the old one is asked
    // for first, without a box of the shell's own when it is not there.
    if (Services.Shell->OpenQuietly("sndvol32.exe", "") > 32) return;
    RunProgram(*Services.Shell, "SndVol.exe", "", "SndVol.exe");
    return;
  }
  const std::string program = Trimmed(Settings.VolumeControlApp.View());
  RunProgram(*Services.Shell, program, "", program);
}

void TMainWindow::MultimediaControl() {
  const std::string program = Trimmed(Settings.MultimediaApp.View());
  if (program == "default") {
    RunProgram(*Services.Shell, "control.exe", "mmsys.cpl", "control.exe mmsys.cpl");
  } else {
    RunProgram(*Services.Shell, program, "", program);
  }
}

void TMainWindow::ToggleAutostart() {
  mnLaunch.SetChecked(!mnLaunch.Checked());
  Settings.LaunchAtStartup = mnLaunch.Checked();
  if (mnLaunch.Checked()) {
    // Chosen here, the user's word also overrules Windows' switch.
    if (!EnableAutostart(true) || !AutostartInForce()) {
      mnLaunch.SetChecked(false);
      Settings.LaunchAtStartup = false;
      ui::App().ShowError(LangStrings[TextId::CanNotWriteRegistry]);
    }
  } else if (!DisableAutostart()) {
    // A value the user may not remove still starts the program: the check mark stays true.
    mnLaunch.SetChecked(true);
    Settings.LaunchAtStartup = true;
    ui::App().ShowError(LangStrings[TextId::CanNotWriteRegistry]);
  }
}

// The machine-wide Run key first; a standard user may not open it with full access, and then
// the user's own Run key serves, so that autostart works without administrator rights. One value
// only, or two copies would start at each logon: the other key's value goes where it may.
// With approve, a value that Windows holds off is switched on again; without (at start), Windows'
// switch stays as the user set it there.
bool TMainWindow::EnableAutostart(bool approve) {
  using platform::RegistryRoot;
  platform::Registry& registry = *Services.Registry;
  const std::wstring exe = Services.Location->ExecutablePath().wstring();
  if (auto key = registry.OpenRunKey(RegistryRoot::LocalMachine)) {
    if (!EnableIn(*key, RunCommand(exe))) return false;
    if (approve && !Approve(registry, RegistryRoot::LocalMachine)) return false;
    RemoveFrom(registry, RegistryRoot::CurrentUser);
    return true;
  }
  // A machine-wide value of this program, written by an elevated run, already starts it, unless
  // Windows holds it off: a standard user may not switch that on, but the user's own key serves.
  if (auto key = registry.OpenRunKeyForReading(RegistryRoot::LocalMachine)) {
    if (HoldsOwnValue(*key, exe)) {
      if (!HeldOffByWindows(registry, RegistryRoot::LocalMachine)) {
        RemoveFrom(registry, RegistryRoot::CurrentUser);
        return true;
      }
      if (!approve) return true;
    }
  }
  if (auto key = registry.OpenRunKey(RegistryRoot::CurrentUser))
    return EnableIn(*key, RunCommand(exe)) &&
           (!approve || Approve(registry, RegistryRoot::CurrentUser));
  return false;
}

bool TMainWindow::AutostartInForce() {
  for (const auto root :
       {platform::RegistryRoot::LocalMachine, platform::RegistryRoot::CurrentUser}) {
    auto key = Services.Registry->OpenRunKeyForReading(root);
    if (key && key->ValueExists(AutostartValue) && !HeldOffByWindows(*Services.Registry, root))
      return true;
  }
  return false;
}

bool TMainWindow::DisableAutostart() {
  const bool machineClear = RemoveFrom(*Services.Registry, platform::RegistryRoot::LocalMachine);
  const bool userClear = RemoveFrom(*Services.Registry, platform::RegistryRoot::CurrentUser);
  return machineClear && userClear;
}

void TMainWindow::ExitProgram() {
  Close();
}
