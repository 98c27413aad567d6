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
  return Devices.Available();
}

void TMainWindow::BuildDeviceMenus() {
  const bool available = Devices.Available();
  for (ui::MenuItem* item : {&pmnOutputDevice, &pmnInputDevice, &N5}) item->SetVisible(available);
  for (auto [menu, flow] : {std::pair{&pmnOutputDevice, mixer::EndpointFlow::Render},
                            std::pair{&pmnInputDevice, mixer::EndpointFlow::Capture}}) {
    menu->Clear();
    for (const mixer::DeviceEntry& entry : Devices.Entries(flow)) {
      ui::MenuItem& item = menu->Add(entry.Id, MenuCaption(entry.Name));
      item.SetChecked(entry.Default);
      // The id as the menu was opened: the endpoint may be gone by the click.
      item.OnClick = [this, id = entry.Id, flow = flow] { ChooseDevice(id, flow); };
    }
    // Without sub-items the entry would be a command of its own.
    menu->SetEnabled(!menu->Items().empty());
  }
}

bool TMainWindow::ChooseDevice(const std::string& id, mixer::EndpointFlow flow) {
  std::string name;
  for (const mixer::DeviceEntry& entry : Devices.Entries(flow))
    if (entry.Id == id) name = entry.Name;
  switch (Devices.MakeDefault(id, flow)) {
    case mixer::DeviceSwitch::Outcome::Switched:
      return true;
    case mixer::DeviceSwitch::Outcome::Gone:
      break;
    case mixer::DeviceSwitch::Outcome::Unavailable:
      ui::App().ShowError(LangStrings[TextId::CanNotSwitchDevices]);
      break;
    case mixer::DeviceSwitch::Outcome::Refused:
      ui::App().ShowError(LangStrings[TextId::DeviceNotSwitched] + " " + name);
      break;
  }
  return false;
}

void TMainWindow::NextDevice(bool capture) {
  const mixer::EndpointFlow flow =
      capture ? mixer::EndpointFlow::Capture : mixer::EndpointFlow::Render;
  const std::optional<mixer::DeviceEntry> next = Devices.Next(flow);
  if (!next) return;
  // The only device is the default already: named, but nothing to switch.
  if (next->Default || ChooseDevice(next->Id, flow)) Display.ShowDevice(next->Name);
}
