#pragma once

#include <functional>

#include "ui/component.h"

namespace ui {

// Fires OnTimer every Interval milliseconds while enabled. Natively a window timer; headless,
// a test calls Tick().
class Timer : public Component {
 public:
  Timer(Form& owner, std::string name, unsigned interval = 1000)
      : Component(&owner, std::move(name)), interval_(interval) {}

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned interval);

  // One period has passed.
  void Tick();

  std::function<void()> OnTimer;

 private:
  bool enabled_ = true;
  unsigned interval_;
};

}  // namespace ui
