#pragma once
// What the audio service tells of the programs' sessions, and what each sink passes on. The
// service calls them on threads of its own and they must not block, so they only post.

#include <windows.h>

#include <audiopolicy.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "win32/audio/comcallback.h"
#include "win32/audio/coreaudionotify.h"
#include "win32/audio/lock.h"

namespace win32 {

// The events of one audio session, each answered S_OK; a derived sink picks what it needs.
class SessionEventsSink : public ComCallback<IAudioSessionEvents> {
 public:
  HRESULT STDMETHODCALLTYPE OnDisplayNameChanged(LPCWSTR, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnIconPathChanged(LPCWSTR, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSimpleVolumeChanged(float, BOOL, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnChannelVolumeChanged(DWORD, float*, DWORD, LPCGUID) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnGroupingParamChanged(LPCGUID, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChanged(AudioSessionState) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSessionDisconnected(AudioSessionDisconnectReason) override {
    return S_OK;
  }
};

// What ends a listed session or renames it: the programs of its endpoint (named by id) are read
// again, in the same coalesced reading as a device change. A session that only turns active or
// inactive keeps its line.
class SessionListSink final : public SessionEventsSink {
 public:
  SessionListSink(std::shared_ptr<CoreAudioNotifyTarget> target, std::string endpoint)
      : target_(std::move(target)), endpoint_(std::move(endpoint)) {}

  HRESULT STDMETHODCALLTYPE OnDisplayNameChanged(LPCWSTR, LPCGUID) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnStateChanged(AudioSessionState state) override {
    return state == AudioSessionStateExpired ? Changed() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnSessionDisconnected(AudioSessionDisconnectReason reason) override {
    // The audio service is going: every object taken from it dies with it, the callbacks
    // registered with it too, so everything is taken afresh once it answers again.
    if (reason == DisconnectReasonServerShutdown) {
      if (!ended_) target_->PostRenewal();
      return S_OK;
    }
    return Changed();
  }

  // User-interface thread, once unregistered: a call still under way tells nothing.
  void End() { ended_ = true; }

 private:
  HRESULT Changed() {
    if (!ended_) target_->PostSessionsChanged(endpoint_);
    return S_OK;
  }

  std::atomic<bool> ended_{false};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const std::string endpoint_;
};

// A program's volume changed, by this program or another: merged into the watch's post.
class SessionVolumeSink final : public SessionEventsSink {
 public:
  SessionVolumeSink(std::shared_ptr<CoreAudioNotifyTarget> target, WPARAM watch)
      : reports_(std::move(target), watch) {}

  HRESULT STDMETHODCALLTYPE OnSimpleVolumeChanged(float, BOOL, LPCGUID context) override {
    reports_.Report(context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnChannelVolumeChanged(DWORD, float*, DWORD, LPCGUID context) override {
    reports_.Report(context);
    return S_OK;
  }

  bool Take() { return reports_.Take(); }

 private:
  MergedReports reports_;
};

// A session started on the endpoint (named by id): kept, since an enumeration made soon after
// may not list it yet, and the endpoint's programs are read again.
class SessionCreatedSink final : public ComCallback<IAudioSessionNotification> {
 public:
  SessionCreatedSink(std::shared_ptr<CoreAudioNotifyTarget> target, std::string endpoint)
      : target_(std::move(target)), endpoint_(std::move(endpoint)) {}

  // Any thread of the audio service.
  HRESULT STDMETHODCALLTYPE OnSessionCreated(IAudioSessionControl* session) override {
    {
      std::lock_guard<Lock> guard(lock_);
      if (ended_) return S_OK;
      if (session && created_.size() < MaxKept) {
        // No exception may leave a COM call; a session that cannot be kept is listed when it is.
        try {
          created_.push_back(session);
          session->AddRef();
        } catch (const std::bad_alloc&) {
        }
      }
    }
    target_->PostSessionsChanged(endpoint_);
    return S_OK;
  }

  // User-interface thread: the sessions told since the last call, each with the reference taken
  // for it, which the caller now holds.
  std::vector<IAudioSessionControl*> Take() {
    std::lock_guard<Lock> guard(lock_);
    return std::exchange(created_, {});
  }

  // User-interface thread, once unregistered: a call still under way keeps nothing.
  void End() {
    for (IAudioSessionControl* session : Ended()) session->Release();
  }

 protected:
  ~SessionCreatedSink() override { End(); }

 private:
  // More sessions than this waiting to be read are not believed.
  static constexpr std::size_t MaxKept = 512;

  std::vector<IAudioSessionControl*> Ended() {
    std::lock_guard<Lock> guard(lock_);
    ended_ = true;
    return std::exchange(created_, {});
  }

  Lock lock_;
  bool ended_ = false;
  std::vector<IAudioSessionControl*> created_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const std::string endpoint_;
};

}  // namespace win32
