#pragma once
// The peer of a slider: a horizontal trackbar with about ten ticks over its range.

#include <windows.h>

#include "ui/slider.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class SliderPeer : public ControlPeer {
 public:
  SliderPeer(ui::Slider& slider, FormPeer& form);
  void Changed() override;
  void Scroll(WORD code) override;

 private:
  void ApplyState() override;
  ui::Slider& slider_;
  // Set while the user's own move is handed to the slider: its echo needs no native update.
  bool fromUser_ = false;
  int tickFrequency_ = 0;
};

}  // namespace win32
