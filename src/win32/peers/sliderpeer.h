#pragma once
// The peer of a slider: a horizontal trackbar with about ten ticks over its range. Its window
// text is the slider's caption, the name a screen reader gives it; from the first time its form is
// shown, it is also annotated with that name and with its position in words (a trackbar's own
// value is the bare number, which for a balance says nothing).

#include <windows.h>

#include <string>

#include "ui/slider.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class SliderPeer : public ControlPeer {
 public:
  SliderPeer(ui::Slider& slider, FormPeer& form);
  ~SliderPeer() override;
  void Changed() override;
  void Scroll(WORD code) override;
  void FormShown() override;

 private:
  void ApplyState() override;
  // Brings the annotations in line with the name and the words of the position.
  void Describe();
  ui::Slider& slider_;
  // Annotated once: from then on, every change is.
  bool described_ = false;
  // The service refused (Wine has none): not asked again.
  bool refused_ = false;
  std::wstring name_;
  std::wstring value_;
  // Set while the user's own move is handed to the slider: its echo needs no native update.
  bool fromUser_ = false;
  int tickFrequency_ = 0;
};

}  // namespace win32
