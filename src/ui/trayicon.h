#pragma once

#include <functional>
#include <string>

#include "ui/component.h"
#include "ui/icon.h"

namespace ui {

class PopupMenu;

enum class MouseButton { Left, Right, Middle };

// An icon in the notification area.
class TrayIcon : public Component {
 public:
  TrayIcon(Form& owner, std::string name) : Component(&owner, std::move(name)) {}

  // Active and with a picture: the icon is in the notification area.
  bool Active() const { return active_; }
  void SetActive(bool active);
  const Icon& GetIcon() const { return icon_; }
  // The shown picture changes at once; the native side compares Generation().
  void SetIcon(const Icon& icon);
  // The tool tip; the notification area shows at most its first 63 characters.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  std::uint64_t Generation() const { return generation_; }

  // Opened when the right button is released over the icon.
  PopupMenu* Menu = nullptr;
  std::function<void(MouseButton)> OnMouseDown;
  std::function<void(MouseButton)> OnMouseUp;

  // What the user does, from the native side or a test.
  void MouseDown(MouseButton button);
  // A right release opens the menu at the screen point.
  void MouseUp(MouseButton button, int screenX, int screenY);
  // The second press of a left double click: first the menu's enabled default item, then the
  // press itself.
  void LeftDoubleClick();

 private:
  bool active_ = false;
  Icon icon_;
  std::string hint_;
  std::uint64_t generation_ = 0;
};

}  // namespace ui
