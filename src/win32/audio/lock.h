#pragma once
// The lock of state that the audio service's threads share with the user-interface thread: a
// slim reader/writer lock. It holds no kernel object and cannot fail, so no exception can leave a
// COM callback, and an object that ends leaves nothing behind (the C++ runtime's mutex here
// makes a kernel event at its first use and never closes it).

#include <windows.h>

namespace win32 {

// For std::lock_guard and std::unique_lock.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  // Held: waits until the condition is woken, the lock let go meanwhile and held again after.
  void Wait(CONDITION_VARIABLE& condition) {
    SleepConditionVariableSRW(&condition, &lock_, INFINITE, 0);
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace win32
