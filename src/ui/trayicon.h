#pragma once

#include <string>

#include "ui/component.h"

namespace ui {

class PopupMenu;

// An icon in the notification area.
class TrayIcon : public Component {
 public:
  TrayIcon(Form& owner, std::string name) : Component(&owner, std::move(name)) {}

  bool Active() const { return active_; }
  void SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    Changed();
  }
  // The tool tip; the notification area shows at most its first 63 characters.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    Changed();
  }

  PopupMenu* Menu = nullptr;

 private:
  bool active_ = false;
  std::string hint_;
};

}  // namespace ui
