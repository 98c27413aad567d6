// The two dialogs the window opens, and what the Preferences dialog asks of the window.
#include <algorithm>

#include "about/aboutform.h"
#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "prefs/preferencesdialog.h"
#include "rules/ruledlines.h"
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

std::vector<KnownDevice> TMainWindow::PresentDevices() {
  std::vector<KnownDevice> devices;
  for (const sound::ListedDevice& device : Lines.List()) {
    const std::string behind = Lines.DeviceBehind(device.Id);
    // Windows' default devices stand for an endpoint listed on its own; with none behind them
    // they stand for nothing, and show only the name the window gave them.
    if (behind != device.Id.Device) continue;
    if (Lines.IdentifiesDevices() && (device.Name == LangStrings[TextId::DefaultOutput] ||
                                      device.Name == LangStrings[TextId::DefaultInput]))
      continue;
    const std::string key = rules::DeviceKey(behind, device.Id.DeviceNumber);
    const auto same = [&](const KnownDevice& known) { return known.Key == key; };
    if (std::none_of(devices.begin(), devices.end(), same)) devices.push_back({key, device.Name});
  }
  return devices;
}

void TMainWindow::ApplyDeviceRules() {
  if (auto* ruled = dynamic_cast<rules::RuledLines*>(&Lines)) ruled->HoldCaps();
}
