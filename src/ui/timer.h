#pragma once

#include <functional>

#include "ui/component.h"

namespace ui {

// Fires OnTimer every Interval milliseconds while enabled. Natively a window timer; headless,
// a test calls Tick(). A resting timer keeps its period and its phase (the ticks stay on the
// grid counted from its start) but need not wake the process: its owner says so while OnTimer
// would do nothing. When it stops resting the next tick lands where it would have anyway.
// How long after a rest the next tick is due, elapsed milliseconds after the grid started: at
// the next multiple of the interval, so in (0, interval].
inline unsigned NextTickDue(unsigned long long elapsed, unsigned interval) {
  return static_cast<unsigned>(interval - elapsed % interval);
}

class Timer : public Component {
 public:
  Timer(Form& owner, std::string name, unsigned interval = 1000)
      : Component(&owner, std::move(name)), interval_(interval) {}

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }

  bool Resting() const { return resting_; }
  void SetResting(bool resting);

  // One period has passed (resting or not: resting is only a hint to the native side).
  void Tick();

  std::function<void()> OnTimer;

 private:
  bool enabled_ = true;
  bool resting_ = false;
  unsigned interval_;
};

}  // namespace ui
