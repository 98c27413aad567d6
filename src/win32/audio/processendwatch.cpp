/*
 * Runs one thread that waits on an event of its own together with the watched process handles. Add
 * and Remove change the list under the lock and set the event, which makes the thread copy the
 * list again. Two counters tell which version of the list the thread has taken, and Remove relies
 * on them to return only when its handle is out of the wait. The callback runs without the lock.
 */
#include "win32/audio/processendwatch.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace win32 {

namespace {

// The thread does little but wait: a small stack is room enough.
constexpr SIZE_T StackReserve = 64 * 1024;

using Held = std::lock_guard<Lock>;

}  // namespace

ProcessEndWatch::ProcessEndWatch(std::function<void()> ended)
    : ended_(std::move(ended)), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

ProcessEndWatch::~ProcessEndWatch() {
  if (thread_) {
    {
      const Held guard(lock_);
      stopping_ = true;
    }
    // Set after stopping_, so that the thread, once woken, finds the flag and leaves its loop. The
    // event is closed only when the thread is gone.
    SetEvent(wake_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (wake_) CloseHandle(wake_);
}

bool ProcessEndWatch::Add(HANDLE process) {
  if (!process || !wake_) return false;
  const Held guard(lock_);
  // A handle twice in one wait would make the whole wait fail.
  if (std::find(watched_.begin(), watched_.end(), process) != watched_.end()) return true;
  if (watched_.size() >= MostWatched) return false;
  if (!thread_) {
    // The lock is held here, so the new thread cannot read the list until the process below is in
    // it.
    thread_ = CreateThread(nullptr, StackReserve, &ProcessEndWatch::Run, this,
                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread_) return false;
  }
  watched_.push_back(process);
  Changed();
  return true;
}

void ProcessEndWatch::Remove(HANDLE process) {
  const Held guard(lock_);
  const auto found = std::find(watched_.begin(), watched_.end(), process);
  if (found == watched_.end()) return;
  watched_.erase(found);
  Changed();
  const unsigned long long wanted = changes_;
  // If this removal raised changes_ from 4 to 5, the wait lasts until the thread has taken list 5.
  // Called from the callback it would never end, as only the thread that runs the callback can
  // take the list.
  while (taken_changes_ < wanted && !stopping_) {
    lock_.Wait(taken_);
  }
}

std::size_t ProcessEndWatch::Count() {
  const Held guard(lock_);
  return watched_.size();
}

void ProcessEndWatch::Changed() {
  ++changes_;
  SetEvent(wake_);
}

DWORD WINAPI ProcessEndWatch::Run(void* self) {
  static_cast<ProcessEndWatch*>(self)->Serve();
  return 0;
}

void ProcessEndWatch::Serve() {
  HANDLE handles[MAXIMUM_WAIT_OBJECTS];
  // After a wait that failed (a handle closed while watched), only the next change is waited
  // for: the thread never spins.
  bool failed = false;
  for (;;) {
    DWORD count = 1;
    handles[0] = wake_;
    {
      const Held guard(lock_);
      if (stopping_) break;
      if (!failed) {
        // Slot 0 is the event, so 63 processes fill the 64 slots exactly.
        for (HANDLE process : watched_) handles[count++] = process;
      }
      taken_changes_ = changes_;
      WakeAllConditionVariable(&taken_);
    }
    const DWORD waited = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    if (waited == WAIT_OBJECT_0) {
      failed = false;
      continue;
    }
    if (waited > WAIT_OBJECT_0 && waited < WAIT_OBJECT_0 + count) {
      // A result of WAIT_OBJECT_0 + 2 is the second process copied. If several have ended, the
      // lowest slot is reported and the others, still signalled, come in the next rounds.
      HANDLE ended = handles[waited - WAIT_OBJECT_0];
      bool watched = false;
      {
        const Held guard(lock_);
        const auto found = std::find(watched_.begin(), watched_.end(), ended);
        // Remove may have taken the handle out between the wait's return and this lock; then no
        // call is made.
        if (found != watched_.end()) {
          watched_.erase(found);
          // No event is needed: this same thread takes the new list on its next round.
          ++changes_;
          watched = true;
        }
      }
      if (watched && ended_) ended_();
      continue;
    }
    failed = true;
  }
  const Held guard(lock_);
  // Wakes a Remove still waiting, which then sees stopping_ and returns.
  WakeAllConditionVariable(&taken_);
}

}  // namespace win32
