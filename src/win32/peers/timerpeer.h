#pragma once
// The peer of a timer: a timer on the form's window, stopped while the component rests.

#include <windows.h>

#include "ui/timer.h"
#include "win32/peers/formpeer.h"

namespace win32 {

class TimerPeer : public NativePeer {
 public:
  TimerPeer(ui::Timer& timer, FormPeer& form);
  ~TimerPeer() override;
  void Changed() override;
  HWND Handle() const override { return form_.Handle(); }
  // Whether a window timer runs now: a resting or disabled timer wakes nothing.
  bool Running() const { return id_ != 0; }

 private:
  void Stop();
  void Ticked();
  ui::Timer& timer_;
  FormPeer& form_;
  UINT_PTR id_ = 0;
  unsigned interval_ = 0;
  // When the period grid started (0: not started); a resting timer keeps it.
  ULONGLONG origin_ = 0;
  // The first tick after a rest comes after less than a period; the ones after it do not.
  bool aligning_ = false;
};

}  // namespace win32
