#pragma once

#include <functional>
#include <string>

#include "ui/component.h"
#include "ui/icon.h"
#include "ui/mousebutton.h"

namespace ui {

class PopupMenu;

// When to ask the shell again for an icon it refused (Explorer busy, or not there yet at logon):
// soon at first, then less and less often, and not for ever. A shell that starts later says so
// with "TaskbarCreated" anyway.
class TrayRetries {
 public:
  static constexpr unsigned FirstDelay = 1000;  // milliseconds
  static constexpr unsigned LongestDelay = 16000;
  static constexpr int Attempts = 15;

  // After a refusal: the milliseconds until the next attempt, or 0 once the attempts are spent.
  unsigned Refused();
  // The shell took the icon, or the icon left the tray: the next refusal starts afresh.
  void Reset() { refusals_ = 0; }

 private:
  int refusals_ = 0;
};

// A notch of the mouse wheel, in the units a wheel reports its turns in; high-resolution wheels
// report parts of one.
inline constexpr int WheelNotch = 120;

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
  // How often the menu the keyboard opened was closed without a choice: the native side then
  // hands the keyboard back to the notification area, where the user was.
  std::uint64_t FocusReturns() const { return focusReturns_; }

  // Opened when the right button is released over the icon.
  PopupMenu* Menu = nullptr;
  std::function<void(MouseButton)> OnMouseDown;
  std::function<void(MouseButton)> OnMouseUp;
  // The wheel turned with the pointer on the icon: delta in WheelNotch units, positive away from
  // the user.
  std::function<void(int delta)> OnWheel;
  // The pointer has left the icon (or the icon the notification area).
  std::function<void()> OnMouseLeave;
  // A click made with the keyboard on an icon that does something of its own with a click: Enter
  // or Space as the left button, the context-menu key or Shift+F10 as the right one where the
  // icon has no menu.
  std::function<void(MouseButton)> OnKeyClick;

  // What the user does, from the native side or a test.
  void MouseDown(MouseButton button);
  // A right release opens the menu at the screen point.
  void MouseUp(MouseButton button, int screenX, int screenY);
  // The second press of a left double click: first the menu's enabled default item, then the
  // press itself.
  void LeftDoubleClick();
  void Wheel(int delta);
  void MouseLeave();
  // The keyboard on the icon (Win+B, then the arrows): Enter or Space, which without OnKeyClick
  // runs the menu's enabled default item, as a double click does (a single click does nothing
  // there); and the context-menu key or Shift+F10, which opens the menu at the icon's point.
  void KeySelect();
  void KeyContextMenu(int screenX, int screenY);

 private:
  void RunDefaultItem();

  bool active_ = false;
  Icon icon_;
  std::string hint_;
  std::uint64_t generation_ = 0;
  std::uint64_t focusReturns_ = 0;
};

}  // namespace ui
