// The commands of the menus and buttons that no other part of the window owns.
#include "about/aboutform.h"
#include "base/trim.h"
#include "mainwindow/form1.h"
#include "prefs/form2.h"
#include "settings/settings.h"
#include "ui/application.h"

namespace {

constexpr const char* AutostartValue = "Lorvanquil";

// Makes sure the value in this Run key names the executable; false when it cannot.
bool EnableIn(platform::RegistryKey& key, const std::wstring& exe) {
  if (key.ValueExists(AutostartValue)) {
    std::wstring current;
    if (!key.ReadString(AutostartValue, current)) return false;
    if (current == exe) return true;
  }
  return key.WriteString(AutostartValue, exe);
}

void RunProgram(platform::Shell& shell, const std::string& program, const std::string& parameters,
                const std::string& shownName) {
  if (shell.Open(program, parameters) <= 32) ui::App().ShowError("Can not run " + shownName);
}

}  // namespace

void TForm1::pmnOpenVolumeControlClick() {
  Show();
  BringToFront();
}

void TForm1::pmnTestSoundClick() {
  PlayTestSound();
}

void TForm1::PlayTestSound() {
  const std::string name = Trimmed(Settings.SoundFile.View());
  if (Services.Sound->IsFile(name)) {
    Services.Sound->PlayAsync(name);
  } else {
    Services.Sound->Beep();
  }
}

void TForm1::pmnMuteSelectClick() {
  MuteBox.SetChecked(!MuteBox.Checked());
  WritePanelToLine();
}

void TForm1::pmnWindowsVolumeClick() {
  // Compared as stored: " default" is a program name here, unlike for the control panel.
  const std::string program = Settings.VolumeControlApp == "default"
                                  ? std::string("sndvol32.exe")
                                  : Trimmed(Settings.VolumeControlApp.View());
  RunProgram(*Services.Shell, program, "", program);
}

void TForm1::pmnMultimediaControlClick() {
  const std::string program = Trimmed(Settings.MultimediaApp.View());
  if (program == "default") {
    RunProgram(*Services.Shell, "control.exe", "mmsys.cpl", "control.exe mmsys.cpl");
  } else {
    RunProgram(*Services.Shell, program, "", program);
  }
}

void TForm1::mnLaunchClick() {
  mnLaunch.SetChecked(!mnLaunch.Checked());
  Settings.LaunchAtStartup = mnLaunch.Checked();
  if (mnLaunch.Checked()) {
    if (!EnableAutostart()) {
      mnLaunch.SetChecked(false);
      Settings.LaunchAtStartup = false;
      ui::App().ShowError("Lorvanquil - Can not write registry entry!");
    }
  } else {
    DisableAutostart();
  }
}

// The machine-wide Run key first; a standard user may not open it with full access, and then
// the user's own Run key serves, so that autostart works without administrator rights.
bool TForm1::EnableAutostart() {
  const std::wstring exe = Services.Location->ExecutablePath().wstring();
  if (auto key = Services.Registry->OpenRunKey(platform::RegistryRoot::LocalMachine))
    return EnableIn(*key, exe);
  if (auto key = Services.Registry->OpenRunKey(platform::RegistryRoot::CurrentUser))
    return EnableIn(*key, exe);
  return false;
}

void TForm1::DisableAutostart() {
  for (const auto root :
       {platform::RegistryRoot::LocalMachine, platform::RegistryRoot::CurrentUser}) {
    if (auto key = Services.Registry->OpenRunKey(root)) {
      if (key->ValueExists(AutostartValue)) key->DeleteValue(AutostartValue);
    }
  }
}

void TForm1::pmnExitClick() {
  Close();
}

namespace {

// Made anew for each opening, centred over the main window, shown modally, destroyed on return.
template <class Dialog>
void ShowDialog(TForm1& owner, Dialog& dialog) {
  ui::App().CreateForm(dialog);
  dialog.CentreOver(owner);
  dialog.ShowModal();
}

}  // namespace

void TForm1::mnPreferencesClick() {
  TForm2 dialog(*this);
  ShowDialog(*this, dialog);
}

void TForm1::mnAboutClick() {
  TAboutForm dialog(*Services.Shell);
  ShowDialog(*this, dialog);
}

void TForm1::ApplyTrayMode(TrayIconMode mode) {
  Settings.SetIconMode(mode);
  Tray.SetMode(mode);
}

void TForm1::RedrawTray() {
  Tray.UpdateTrayIcons();
}

bool TForm1::RegisterHotKeyEntry(int id) {
  return HotKeys.RegisterHotKeyEntry(id);
}

void TForm1::UnregisterHotKeyEntry(int id) {
  HotKeys.UnregisterHotKeyEntry(id);
}
