#pragma once
// One audio endpoint's volume (IAudioEndpointVolume), and on a render endpoint its programs'
// sessions.

#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mixer/endpoints.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudioenumerator.h"
#include "win32/audio/coreaudionotify.h"
#include "win32/audio/coreaudiosessions.h"

namespace win32 {

class VolumeCallback;

class CoreAudioEndpoint final : public mixer::AudioEndpoint {
 public:
  // Takes over the caller's reference to the volume, activated from the device. A render
  // endpoint's device gives its programs' sessions; a capture endpoint has none. The device is
  // asked of the enumerator by its id again when its objects are gone.
  CoreAudioEndpoint(IAudioEndpointVolume* volume, IMMDevice& device, bool render,
                    std::shared_ptr<CoreAudioNotifyTarget> target, std::wstring id,
                    std::shared_ptr<CoreAudioEnumerator> enumerator);
  ~CoreAudioEndpoint() override;

  CoreAudioEndpoint(const CoreAudioEndpoint&) = delete;
  CoreAudioEndpoint& operator=(const CoreAudioEndpoint&) = delete;

  bool GetChannelCount(std::uint32_t& count) override;
  bool GetMasterLevel(float& level) override;
  bool SetMasterLevel(float level) override;
  bool GetChannelLevel(std::uint32_t channel, float& level) override;
  bool SetChannelLevel(std::uint32_t channel, float level) override;
  bool GetMute(bool& muted) override;
  bool SetMute(bool muted) override;

  bool StartWatching() override;
  void StopWatching() override;
  // The volume activated again from the device; the watch moves to it.
  bool Reopen() override;
  // The device asked of the enumerator again once the objects answered that they are gone, its
  // volume and sessions taken from it; the watch moves along.
  bool Recover() override;

  // The watch under way, 0 if none; a post naming another is stale.
  WPARAM Watch() const { return watch_; }
  // See MergedReports::Take.
  bool TakeReport();
  // The watched program volume opened here under this watch; null if none.
  CoreAudioSessionVolume* SessionWatched(WPARAM watch) const { return sessions_.Watched(watch); }

  bool ListSessions(std::vector<mixer::SessionListing>& sessions) override {
    return sessions_.List(sessions);
  }
  std::unique_ptr<mixer::AudioVolume> OpenSession(const mixer::SessionListing& listing) override {
    return sessions_.OpenProgram(listing);
  }

 private:
  static const GUID& Context() { return CoreAudioEventContext(); }
  // Whether the call succeeded; notes an answer that the objects are gone.
  bool Answered(HRESULT answer);

  ComRef<IMMDevice> device_;
  ComRef<IAudioEndpointVolume> volume_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const std::wstring id_;
  const std::shared_ptr<CoreAudioEnumerator> enumerator_;
  const bool render_;
  // A call answered that the objects are gone: only new ones will serve.
  bool gone_ = false;
  VolumeCallback* callback_ = nullptr;
  WPARAM watch_ = 0;

  CoreAudioSessions sessions_{target_};
};

}  // namespace win32
