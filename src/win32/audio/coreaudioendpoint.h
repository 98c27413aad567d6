#pragma once
// One audio endpoint's volume (IAudioEndpointVolume), and on a render endpoint its programs'
// sessions.

#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "mixer/endpointmixer.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudionotify.h"
#include "win32/audio/coreaudiosessions.h"

namespace win32 {

class VolumeCallback;

class CoreAudioEndpoint final : public mixer::AudioEndpoint {
 public:
  // Takes over the caller's reference to the volume, activated from the device. A render
  // endpoint's device gives its programs' sessions; a capture endpoint has none.
  CoreAudioEndpoint(IAudioEndpointVolume* volume, IMMDevice& device, bool render,
                    std::shared_ptr<CoreAudioNotifyTarget> target);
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

  const ComRef<IMMDevice> device_;
  ComRef<IAudioEndpointVolume> volume_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  VolumeCallback* callback_ = nullptr;
  WPARAM watch_ = 0;

  CoreAudioSessions sessions_{target_};
};

}  // namespace win32
