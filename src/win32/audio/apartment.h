#pragma once
// Keeps COM's multithreaded apartment of the process while the object lives, for a thread that
// is itself single-threaded: some system notifications are delivered only where it exists.

#include <windows.h>

namespace win32 {

class MultithreadedApartment {
 public:
  enum class Way {
    // CoIncrementMTAUsage (Windows 8 and later), else a thread of its own.
    Best,
    // A thread of its own stays in the apartment, asleep until released: Windows 7's way.
    Thread,
  };

  explicit MultithreadedApartment(Way way = Way::Best);
  ~MultithreadedApartment();

  MultithreadedApartment(const MultithreadedApartment&) = delete;
  MultithreadedApartment& operator=(const MultithreadedApartment&) = delete;

 private:
  static DWORD WINAPI Hold(void* parameter);

  // CO_MTA_USAGE_COOKIE, which the headers declare only for Windows 8 and later.
  void* cookie_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE thread_ = nullptr;
};

}  // namespace win32
