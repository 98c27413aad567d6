/*
 * Holds a notification-area icon's state and turns mouse and keyboard input into callbacks, menu
 * popups and default-item clicks. State changes end in Changed(), and two growing counters mark a
 * new picture and a dismissed keyboard-opened menu. A separate counter spaces out retries after
 * refusals.
 */
#include "ui/trayicon.h"

#include <algorithm>

#include "ui/menu.h"

namespace ui {

unsigned TrayRetries::Refused() {
  if (refusals_ >= Attempts) return 0;
  unsigned delay = FirstDelay;
  // Doubles once per earlier refusal up to the ceiling: 1000, 2000, 4000, 8000, then 16000 for the
  // 5th to 15th refusal; the 16th returns 0.
  for (int i = 0; i < refusals_ && delay < LongestDelay; ++i) delay *= 2;
  ++refusals_;
  return std::min(delay, LongestDelay);
}

void TrayIcon::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  Changed();
}

void TrayIcon::SetIcon(const Icon& icon) {
  icon_ = icon;
  ++generation_;
  Changed();
}

void TrayIcon::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Changed();
}

void TrayIcon::MouseDown(MouseButton button) {
  if (OnMouseDown) OnMouseDown(button);
}

void TrayIcon::MouseUp(MouseButton button, int screenX, int screenY) {
  if (OnMouseUp) OnMouseUp(button);
  if (button == MouseButton::Right && Menu) {
    // KeyContextMenu leaves its handler on the menu; if it stayed, dismissing a menu opened by
    // mouse would count as a focus return.
    Menu->OnDismiss = nullptr;
    Menu->Popup(screenX, screenY);
  }
}

void TrayIcon::RunDefaultItem() {
  if (!Menu) return;
  for (MenuItem* item : Menu->Items()) {
    if (item->Default() && item->Enabled()) {
      item->Click();
      return;
    }
  }
}

void TrayIcon::LeftDoubleClick() {
  RunDefaultItem();
  MouseDown(MouseButton::Left);
}

void TrayIcon::KeySelect() {
  if (OnKeyClick) {
    OnKeyClick(MouseButton::Left);
    return;
  }
  RunDefaultItem();
}

void TrayIcon::KeyContextMenu(int screenX, int screenY) {
  if (Menu) {
    Menu->OnDismiss = [this] {
      ++focusReturns_;
      Changed();
    };
    Menu->Popup(screenX, screenY);
    return;
  }
  if (OnKeyClick) OnKeyClick(MouseButton::Right);
}

void TrayIcon::Wheel(int delta) {
  if (OnWheel) OnWheel(delta);
}

void TrayIcon::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave();
}

}  // namespace ui
