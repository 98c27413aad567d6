#pragma once
// The two notification-area icons: the options icon showing the level of the line under control,
// the adjustment icon with its signs, and the volume ramp while a mouse button is held on it.

#include <cstdint>

#include "platform/services.h"
#include "settings/settings.h"
#include "skins/skinset.h"
#include "tray/trayhost.h"
#include "ui/form.h"
#include "ui/timer.h"
#include "ui/trayicon.h"

// Which icons a mode shows.
bool ShowsOptionsIcon(TrayIconMode mode);
bool ShowsAdjustIcon(TrayIconMode mode);

class TTrayIcons {
 public:
  // The icons and the timer are components of owner, the main window.
  TTrayIcons(ui::Form& owner, TrayHost& host, const TSkinSet& skins, platform::KeyState& keys);

  ui::TrayIcon Tray1;  // options
  ui::TrayIcon Tray2;  // adjustment
  // Steps the ramp every 100 ms; rests while no ramp runs.
  ui::Timer Timer;
  // Added to the volume on each timer tick while a button is held on the adjustment icon.
  std::int32_t MouseStep = 0;

  // Shows the icons of mode, each added anew so that the shell keeps them in order.
  void SetMode(TrayIconMode mode);
  // The level picture and the signs, as the panel and the skin stand.
  void UpdateTrayIcons();
  void Tray2MouseDown(ui::MouseButton button);
  void Tray2MouseUp(ui::MouseButton button);
  // One step of the ramp; a button no longer held ends it as its release would.
  void TimerTimer();

 private:
  TrayHost& host_;
  const TSkinSet& skins_;
  platform::KeyState& keys_;
  // The button whose press set the ramp going.
  ui::MouseButton held_ = ui::MouseButton::Left;
  // A tick found the button let go and ended the ramp: the late release message, if the shell
  // sends one, has nothing left to do.
  bool endedByTick_ = false;
};
