#pragma once
// The ends of processes, told without polling: one thread of the program's own waits for the
// watched processes at once and calls back when one ends. The system's thread pool would do it
// too, but its threads come and go as they idle (under Wine each one that goes leaves its stack
// behind); this thread is made at the first watch and lasts as long as the watch.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "win32/audio/lock.h"

namespace win32 {

class ProcessEndWatch {
 public:
  // How many processes one watch waits for: a wait takes 64 handles, one of them its own.
  static constexpr std::size_t MostWatched = MAXIMUM_WAIT_OBJECTS - 1;

  // ended runs on the watch's thread, once for each watched process that ends; it must not call
  // the watch back.
  explicit ProcessEndWatch(std::function<void()> ended);
  ~ProcessEndWatch();
  ProcessEndWatch(const ProcessEndWatch&) = delete;
  ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

  // Watches a process (any handle with the right to wait: a process stays signalled once it
  // ended). False when no more can be watched or the thread cannot be made: its end is then
  // seen otherwise.
  bool Add(HANDLE process);
  // Stops watching. Once it returns the thread no longer waits on the handle, which may then be
  // closed; a call back already under way for it may still finish, as it uses nothing of it.
  void Remove(HANDLE process);
  std::size_t Count();

 private:
  static DWORD WINAPI Run(void* self);
  void Serve();
  // Under the lock: the watched handles changed; the thread takes the new list.
  void Changed();

  const std::function<void()> ended_;
  HANDLE wake_ = nullptr;
  HANDLE thread_ = nullptr;
  Lock lock_;
  CONDITION_VARIABLE taken_ = CONDITION_VARIABLE_INIT;
  std::vector<HANDLE> watched_;
  // Each change of the list counts one; the thread notes the count of the list it waits on.
  unsigned long long changes_ = 0;
  unsigned long long taken_changes_ = 0;
  bool stopping_ = false;
};

}  // namespace win32
