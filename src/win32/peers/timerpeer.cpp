#include "win32/peers/timerpeer.h"

namespace win32 {

TimerPeer::TimerPeer(ui::Timer& timer, FormPeer& form) : timer_(timer), form_(form) {
  Changed();
}

TimerPeer::~TimerPeer() {
  Stop();
}

void TimerPeer::Stop() {
  if (id_) form_.StopTimer(id_);
  id_ = 0;
}

void TimerPeer::Changed() {
  const bool enabled = timer_.Enabled() && timer_.Interval() > 0;
  if (!enabled) {
    Stop();
    origin_ = 0;
    return;
  }
  if (!origin_ || interval_ != timer_.Interval()) {
    // A new period or a fresh start: the grid starts now.
    Stop();
    interval_ = timer_.Interval();
    origin_ = GetTickCount64();
  }
  if (timer_.Resting()) {
    Stop();  // nothing to do until the owner needs ticks again: no wake-ups
    return;
  }
  if (id_) return;
  // Back on the grid: the next tick comes when it would have come had the timer never rested.
  const ULONGLONG elapsed = GetTickCount64() - origin_;
  const UINT due = ui::NextTickDue(elapsed, interval_);
  aligning_ = due != interval_;
  id_ = form_.StartTimer(due, [this] { Ticked(); });
}

void TimerPeer::Ticked() {
  if (aligning_) {
    aligning_ = false;
    form_.RetimeTimer(id_, interval_);
  }
  timer_.Tick();
}

}  // namespace win32
