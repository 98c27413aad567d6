/*
 * Keeps a native drop-down list in step with its component.
 */
#pragma once
// The peer of a drop-down list.

#include <windows.h>

#include <string>
#include <vector>

#include "ui/combobox.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class ComboBoxPeer : public ControlPeer {
 public:
  ComboBoxPeer(ui::ComboBox& combo, FormPeer& form);
  void Command(WORD code) override;

 private:
  RECT Placement() const override;
  void ApplyState() override;
  ui::ComboBox& combo_;
  // What the native list holds now; it is refilled only when the component's items differ.
  std::vector<std::string> shownItems_;
};

}  // namespace win32
