// The commands of the menus and buttons that no other part of the window owns.
#include <string>

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "ui/application.h"

namespace {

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
    if (!Autostart.Enable(true) || !Autostart.InForce()) {
      mnLaunch.SetChecked(false);
      Settings.LaunchAtStartup = false;
      ui::App().ShowError(LangStrings[TextId::CanNotWriteRegistry]);
    }
  } else if (!Autostart.Disable()) {
    // A value the user may not remove still starts the program: the check mark stays true.
    mnLaunch.SetChecked(true);
    Settings.LaunchAtStartup = true;
    ui::App().ShowError(LangStrings[TextId::CanNotWriteRegistry]);
  }
}

void TMainWindow::ExitProgram() {
  Close();
}
