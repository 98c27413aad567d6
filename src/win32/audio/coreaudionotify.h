#pragma once
// The hop from the audio service's threads to the user-interface thread: the callbacks only post
// to the driver's hidden window, and a post waiting there stands for the reports after it.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "mixer/endpoints.h"
#include "win32/audio/lock.h"
#include "win32/audio/processendwatch.h"

namespace win32 {

// To the driver's hidden window: a watched volume changed (wParam: the watch), and the devices
// or sessions changed.
constexpr UINT ChangedMessage = WM_APP + 0x1D1;
constexpr UINT DevicesMessage = WM_APP + 0x1D2;

// The context every write of this process passes (CoreAudioEndpoints::EventContext).
const GUID& CoreAudioEventContext();

// Where the COM callbacks post to: the driver's hidden window while it exists.
class CoreAudioNotifyTarget {
 public:
  // A device or session notification that could not be posted (the driver's first reading of
  // the list follows sessions before its window exists) is posted once the window is there.
  void Attach(HWND window) {
    std::lock_guard<Lock> guard(lock_);
    window_ = window;
    if (window_ && devicesMissed_) PostDevices();
  }
  void Detach() { Attach(nullptr); }
  // Any thread. Once detached, nothing is posted, so a window handle reused later is never hit.
  // False when nothing was posted: the caller's report is not waiting anywhere.
  bool Post(WPARAM watch) {
    std::lock_guard<Lock> guard(lock_);
    return window_ && PostMessageW(window_, ChangedMessage, watch, 0);
  }
  // Any thread. One post stands for every device notification until the list is read again;
  // only a post that went out is waited for.
  void PostDevicesChanged() {
    std::lock_guard<Lock> guard(lock_);
    news_.Devices = true;
    PostOnce();
  }
  // Any thread: the programs of one endpoint (its id) changed. Merged into the same post, and
  // read alone unless the devices changed too.
  void PostSessionsChanged(const std::string& endpoint) {
    std::lock_guard<Lock> guard(lock_);
    auto& named = news_.Sessions;
    if (std::find(named.begin(), named.end(), endpoint) == named.end()) {
      // No exception may leave a COM call: news that cannot be kept reads everything.
      try {
        if (named.size() < MaxNamedEndpoints) {
          named.push_back(endpoint);
        } else {
          news_.Devices = true;
        }
      } catch (const std::bad_alloc&) {
        news_.Devices = true;
      }
    }
    PostOnce();
  }
  // User-interface thread, just before the list is read: later notifications post again. What
  // the news since the last call asks to be read.
  mixer::Endpoints::News DevicesTaken() {
    std::lock_guard<Lock> guard(lock_);
    devicesPending_ = false;
    return std::exchange(news_, {});
  }
  // Any thread: the next reading of the list takes every endpoint afresh (the system resumed,
  // the audio service restarted). Asked for as device news is, so that it settles with them.
  void PostRenewal() {
    {
      std::lock_guard<Lock> guard(lock_);
      renewal_ = true;
    }
    PostDevicesChanged();
  }
  // User-interface thread, as the list is read: whether it is to take every endpoint afresh.
  bool TakeRenewal() {
    std::lock_guard<Lock> guard(lock_);
    return std::exchange(renewal_, false);
  }
  // User-interface thread only.
  WPARAM NewWatch() { return ++lastWatch_; }
  // The ends of the programs' processes, told as device news is: one watch, and so one thread,
  // for all of the driver's endpoints.
  ProcessEndWatch& ProcessEnds() { return processEnds_; }

 private:
  // More endpoints than this named at once read the whole list.
  static constexpr std::size_t MaxNamedEndpoints = 64;

  // With the lock held.
  void PostOnce() {
    if (devicesPending_) return;
    devicesMissed_ = true;
    if (window_) PostDevices();
  }
  void PostDevices() {
    devicesPending_ = PostMessageW(window_, DevicesMessage, 0, 0) != FALSE;
    devicesMissed_ = !devicesPending_;
  }

  Lock lock_;
  HWND window_ = nullptr;
  WPARAM lastWatch_ = 0;
  bool devicesPending_ = false;
  mixer::Endpoints::News news_;
  // A notification came that no post stands for yet.
  bool devicesMissed_ = false;
  bool renewal_ = false;
  // Last: its thread has ended before anything it calls goes.
  ProcessEndWatch processEnds_{[this] { PostDevicesChanged(); }};
};

// Reports of one watch, made by the audio service on threads of its own: they only post, naming
// the watch, so the model is touched on the user-interface thread alone and a late report after
// the watch ended matches nothing. A post waiting to be handled stands for every later report: a
// write to N channels reports N times, and is read once.
class MergedReports {
 public:
  MergedReports(std::shared_ptr<CoreAudioNotifyTarget> target, WPARAM watch)
      : target_(std::move(target)), watch_(watch) {}

  // Any thread; context is the one the change was made with, if told.
  void Report(const GUID* context) {
    if (!context || *context != CoreAudioEventContext()) foreign_ = true;
    // A post that could not go out is waited for by nobody: the next report tries again.
    if (!pending_.exchange(true) && !target_->Post(watch_)) pending_ = false;
  }

  // User-interface thread, before the values are read: reports from now on post again. True
  // when some report merged into the post came from another program's change.
  bool Take() {
    pending_ = false;
    return foreign_.exchange(false);
  }

 private:
  std::atomic<bool> pending_{false};
  std::atomic<bool> foreign_{false};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const WPARAM watch_;
};

}  // namespace win32
