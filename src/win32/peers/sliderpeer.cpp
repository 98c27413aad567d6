#include "win32/peers/sliderpeer.h"

#include <commctrl.h>

#include <algorithm>

#include "win32/peers/annotations.h"
#include "win32/text/text.h"

namespace win32 {

SliderPeer::SliderPeer(ui::Slider& slider, FormPeer& form)
    : ControlPeer(slider, form, TRACKBAR_CLASSW, WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS),
      slider_(slider) {
  Changed();
}

SliderPeer::~SliderPeer() {
  if (!described_ || refused_) return;
  const GUID properties[] = {PROPID_ACC_NAME, PROPID_ACC_VALUE};
  Annotations::Clear(Handle(), properties, 2);
}

void SliderPeer::Changed() {
  const bool shown = fromUser_ && SendMessageW(Handle(), TBM_GETPOS, 0, 0) ==
                                      static_cast<LRESULT>(slider_.Value());
  fromUser_ = false;
  if (!shown) ControlPeer::Changed();
  if (described_) Describe();
}

// Until its form is first shown no reader can reach the slider: a program that stays in the
// tray loads nothing for the annotations.
void SliderPeer::FormShown() {
  Describe();
}

void SliderPeer::Describe() {
  if (refused_) return;
  described_ = true;
  const std::wstring name = AnsiToWide(slider_.Caption());
  // Without a caption the system's own name stands (a label before the slider).
  if (!name.empty() && name != name_) {
    if (!Annotations::SetText(Handle(), PROPID_ACC_NAME, name)) {
      refused_ = true;
      return;
    }
    name_ = name;
  }
  const std::wstring value = AnsiToWide(slider_.ValueInWords());
  if (value != value_) {
    if (!Annotations::SetText(Handle(), PROPID_ACC_VALUE, value)) {
      refused_ = true;
      return;
    }
    value_ = value;
  }
}

void SliderPeer::ApplyState() {
  HWND hwnd = Handle();
  const int minValue = slider_.MinValue();
  const int maxValue = slider_.MaxValue();
  if (SendMessageW(hwnd, TBM_GETRANGEMIN, 0, 0) != minValue ||
      SendMessageW(hwnd, TBM_GETRANGEMAX, 0, 0) != maxValue) {
    SendMessageW(hwnd, TBM_SETRANGEMIN, FALSE, minValue);
    SendMessageW(hwnd, TBM_SETRANGEMAX, FALSE, maxValue);
  }
  // About ten ticks, whatever the range.
  const long long span = static_cast<long long>(maxValue) - minValue;
  const int tickFrequency = static_cast<int>(std::clamp(span / 10, 1LL, 1LL << 30));
  if (tickFrequency != tickFrequency_) {
    SendMessageW(hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(tickFrequency), 0);
    tickFrequency_ = tickFrequency;
  }
  if (SendMessageW(hwnd, TBM_GETPOS, 0, 0) != slider_.Value()) {
    SendMessageW(hwnd, TBM_SETPOS, TRUE, slider_.Value());
  }
}

// Every scroll code, the thumb's tracking included, ends in the position the control now shows.
void SliderPeer::Scroll(WORD /*code*/) {
  const int position = static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0));
  const int minValue = slider_.MinValue();
  const int maxValue = slider_.MaxValue();
  const int value = minValue <= maxValue ? std::clamp(position, minValue, maxValue) : position;
  if (value == slider_.Value()) return;
  // The change's own Changed comes before OnChange, which may free this peer.
  fromUser_ = true;
  slider_.SetValue(value);
}

}  // namespace win32
