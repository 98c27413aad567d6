// The two dialogs the window opens, and what the Preferences dialog asks of the window.
#include "about/aboutform.h"
#include "mainwindow/mainwindow.h"
#include "prefs/preferencesdialog.h"
#include "settings/settings.h"
#include "ui/application.h"

namespace {

// Made anew for each opening, centred over the main window, shown modally, destroyed on return.
template <class Dialog>
void ShowDialog(TMainWindow& owner, Dialog& dialog) {
  ui::App().CreateForm(dialog);
  dialog.CentreOver(owner);
  dialog.ShowModal();
}

}  // namespace

void TMainWindow::OpenPreferences() {
  TPreferencesDialog dialog(*this);
  ShowDialog(*this, dialog);
}

void TMainWindow::OpenAbout() {
  TAboutForm dialog(*Services.Shell);
  ShowDialog(*this, dialog);
}

void TMainWindow::ApplyTrayMode(TrayIconMode mode) {
  Settings.SetIconMode(mode);
  Tray.SetMode(mode);
}

void TMainWindow::RedrawTray() {
  Tray.UpdateTrayIcons();
}

bool TMainWindow::RegisterHotKeyEntry(int id) {
  return HotKeys.RegisterHotKeyEntry(id);
}

void TMainWindow::UnregisterHotKeyEntry(int id) {
  HotKeys.UnregisterHotKeyEntry(id);
}
