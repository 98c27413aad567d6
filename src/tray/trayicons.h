#pragma once
// The two notification-area icons: the options icon showing the level of the line under control,
// the adjustment icon with its signs, and the volume ramp while a mouse button is held on it.

#include <cstdint>

#include "line/linemodel.h"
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

// Whole notches out of the wheel's reports. A high-resolution wheel reports parts of a notch; what
// is left over waits for the next report in the same direction. A turn the other way starts from
// nothing, as does a turn after the pointer has left the icons: a half notch left from an earlier
// visit must not complete with the slightest touch.
class TWheelNotches {
 public:
  // delta in ui::WheelNotch units, positive away from the user: the whole notches it completes,
  // signed likewise.
  int Add(int delta);
  void Forget() { rest_ = 0; }
  int Rest() const { return rest_; }

 private:
  int rest_ = 0;  // always less than a notch, with the sign of the turn it came from
};

// The icons show what the line reports; the ramp and the wheel move its volume.
class TTrayIcons : public LineObserver {
 public:
  // The icons and the timer are components of owner, the main window. Subscribes to line for as
  // long as it lives.
  TTrayIcons(ui::Form& owner, TrayHost& host, TLineModel& line, const TSkinSet& skins,
             platform::KeyState& keys);
  ~TTrayIcons();
  TTrayIcons(const TTrayIcons&) = delete;
  TTrayIcons& operator=(const TTrayIcons&) = delete;

  ui::TrayIcon OptionsIcon;  // options
  ui::TrayIcon AdjustIcon;   // adjustment
  // Steps the ramp every 100 ms; rests while no ramp runs.
  ui::Timer Timer;
  // Added to the volume on each timer tick while a button is held on the adjustment icon.
  std::int32_t MouseStep = 0;

  // Shows the icons of mode, each added anew so that the shell keeps them in order.
  void SetMode(TrayIconMode mode);
  // The level picture and the signs, as the line and the skin stand.
  void UpdateTrayIcons();
  // A read of the line redraws the pictures; a write waits for the line's report.
  void LineChanged(const TLineState& state, LineSource source) override;
  void AdjustIconMouseDown(ui::MouseButton button);
  void AdjustIconMouseUp(ui::MouseButton button);
  // A click of button made with the keyboard (Enter or Space the left, the context-menu key the
  // right): what a short click does, the press, one step of the ramp it starts, the release.
  void AdjustIconKeyClick(ui::MouseButton button);
  // One step of the ramp; a button no longer held ends it as its release would.
  void RampTick();
  // The wheel over either icon: the volume hot keys' step per whole notch, up for a turn away from
  // the user whatever the button swap, and no test sound.
  void TrayWheel(int delta);
  // The pointer left an icon: a part notch is forgotten.
  void TrayMouseLeave();
  TWheelNotches Wheel;
  // The wheel goes to target (which picks the program in front, where asked for) instead of the
  // line under control.
  void SetWheelTarget(LineControl* target) { target_ = target; }

 private:
  TrayHost& host_;
  TLineModel& line_;
  const TSkinSet& skins_;
  platform::KeyState& keys_;
  LineControl* target_ = nullptr;
  // The button whose press set the ramp going.
  ui::MouseButton held_ = ui::MouseButton::Left;
  // A tick found the button let go and ended the ramp: the late release message, if the shell
  // sends one, has nothing left to do.
  bool endedByTick_ = false;
};
