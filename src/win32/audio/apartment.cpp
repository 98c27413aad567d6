/*
 * Keeps the process's multithreaded apartment alive either through a usage cookie from ole32 or,
 * when that is not wanted or fails, through a helper thread that joins the apartment and sleeps.
 * The constructor waits until the helper has tried to join; the destructor undoes whichever way
 * was taken.
 */
#include "win32/audio/apartment.h"

#include <objbase.h>

namespace win32 {

namespace {

using Increment = HRESULT(WINAPI*)(void**);
using Decrement = HRESULT(WINAPI*)(void*);

// Looked up, so that the program still starts on Windows 7.
template <class F>
F Ole32Function(const char* name) {
  const HMODULE ole = GetModuleHandleW(L"ole32.dll");
  return ole ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ole, name))) : nullptr;
}

struct Start {
  HANDLE Release;
  HANDLE Ready;
};

}  // namespace

MultithreadedApartment::MultithreadedApartment(Way way) {
  if (way == Way::Best) {
    const auto increment = Ole32Function<Increment>("CoIncrementMTAUsage");
    if (increment && SUCCEEDED(increment(&cookie_))) return;
    // Null tells the destructor that there is no usage count to give back.
    cookie_ = nullptr;
  }
  release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!release_) return;
  const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ready) return;
  Start start{release_, ready};
  thread_ = CreateThread(nullptr, 0, Hold, &start, 0, nullptr);
  // The thread reads its start before it tells that it is in the apartment.
  if (thread_) WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
}

MultithreadedApartment::~MultithreadedApartment() {
  if (cookie_) {
    const auto decrement = Ole32Function<Decrement>("CoDecrementMTAUsage");
    if (decrement) decrement(cookie_);
  }
  if (thread_) {
    SetEvent(release_);
    // The helper still waits on release_ and has to leave the apartment, so the handle is closed
    // only after it has ended.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (release_) CloseHandle(release_);
}

DWORD WINAPI MultithreadedApartment::Hold(void* parameter) {
  // Copied because the original lives on the constructor's stack and is gone soon after Ready is
  // set.
  const Start start = *static_cast<Start*>(parameter);
  const bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  // Set even when joining failed, or the constructor would wait for ever.
  SetEvent(start.Ready);
  WaitForSingleObject(start.Release, INFINITE);
  if (joined) CoUninitialize();
  return 0;
}

}  // namespace win32
