// The two dialogs the window opens, and what the Preferences dialog asks of the window.
#include "about/aboutform.h"
#include "mainwindow/form1.h"
#include "prefs/form2.h"
#include "settings/settings.h"
#include "ui/application.h"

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
