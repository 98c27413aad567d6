// Windows' default output and input device, chosen from the tray menu or by the hot keys.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "ui/application.h"

namespace {

// A device's name as a menu shows it: "&" would underline the next letter, and "-" alone is a
// separator.
std::string MenuCaption(const std::string& name) {
  if (name == "-") return " -";
  std::string caption;
  for (char c : name) {
    caption += c;
    if (c == '&') caption += '&';
  }
  return caption;
}

}  // namespace

bool TMainWindow::CanSwitchDevices() {
  return Lines.CanSwitchDevices();
}

void TMainWindow::BuildDeviceMenus() {
  const bool available = Lines.CanSwitchDevices();
  for (ui::MenuItem* item : {&pmnOutputDevice, &pmnInputDevice, &pmnDevicesSeparator})
    item->SetVisible(available);
  for (auto [menu, flow] : {std::pair{&pmnOutputDevice, sound::Flow::Render},
                            std::pair{&pmnInputDevice, sound::Flow::Capture}}) {
    menu->Clear();
    for (const sound::DeviceEntry& entry : Lines.Devices(flow)) {
      ui::MenuItem& item = menu->Add(entry.Id, MenuCaption(entry.Name));
      item.SetChecked(entry.Default);
      // The id as the menu was opened: the endpoint may be gone by the click.
      item.OnClick = [this, id = entry.Id, flow = flow] { ChooseDevice(id, flow); };
    }
    // Without sub-items the entry would be a command of its own.
    menu->SetEnabled(!menu->Items().empty());
  }
}

bool TMainWindow::ChooseDevice(const std::string& id, sound::Flow flow) {
  std::string name;
  for (const sound::DeviceEntry& entry : Lines.Devices(flow))
    if (entry.Id == id) name = entry.Name;
  switch (Lines.MakeDefault(id, flow)) {
    case sound::SwitchOutcome::Switched:
      return true;
    case sound::SwitchOutcome::Gone:
      break;
    case sound::SwitchOutcome::Unavailable:
      ui::App().ShowError(LangStrings[TextId::CanNotSwitchDevices]);
      break;
    case sound::SwitchOutcome::Refused:
      ui::App().ShowError(LangStrings[TextId::DeviceNotSwitched] + " " + name);
      break;
  }
  return false;
}

void TMainWindow::NextDevice(bool capture) {
  const sound::Flow flow = capture ? sound::Flow::Capture : sound::Flow::Render;
  const std::optional<sound::DeviceEntry> next = Lines.NextDevice(flow);
  if (!next) return;
  // The only device is the default already: named, but nothing to switch.
  if (next->Default || ChooseDevice(next->Id, flow)) Display.ShowDevice(next->Name);
}
