#pragma once
// A program's volume on one endpoint: every session of the program, taken as one volume.

#include <windows.h>

#include <audiopolicy.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "mixer/endpointmixer.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudionotify.h"

namespace win32 {

class CoreAudioSessionVolume;
class SessionVolumeSink;
// The session volumes of one endpoint that are watched, by watch number; shared by the endpoint
// and the volumes it opened, so that either may go first. User-interface thread only.
using SessionWatches = std::vector<std::pair<WPARAM, CoreAudioSessionVolume*>>;

// Every session of one program on one endpoint, taken as one volume: read from the first,
// written to each. A session's own levels are two factors, its master level and a level per
// channel (each channel sounds at their product); this volume shows the products, as the
// endpoint's channels are shown, so the loudest channel gives the master level. A write keeps
// the loudness in the master factor and the balance in the channel factors.
class CoreAudioSessionVolume final : public mixer::AudioVolume {
 public:
  struct Member {
    ComRef<IAudioSessionControl2> Session;
    ComRef<ISimpleAudioVolume> Simple;
    // Null where the session has no channel levels: then it is one channel, its master level.
    ComRef<IChannelAudioVolume> Channels;

    // The session's volume objects; false when it has no simple volume.
    static bool Reach(IAudioSessionControl2& session, Member& member);
  };

  CoreAudioSessionVolume(std::vector<Member> members, std::shared_ptr<CoreAudioNotifyTarget> target,
                         std::shared_ptr<SessionWatches> watches)
      : members_(std::move(members)), target_(std::move(target)), watches_(std::move(watches)) {}
  ~CoreAudioSessionVolume() override { StopWatching(); }

  CoreAudioSessionVolume(const CoreAudioSessionVolume&) = delete;
  CoreAudioSessionVolume& operator=(const CoreAudioSessionVolume&) = delete;

  bool GetChannelCount(std::uint32_t& count) override;
  bool GetMasterLevel(float& level) override;
  bool GetChannelLevel(std::uint32_t channel, float& level) override;
  bool SetMasterLevel(float level) override;
  bool SetChannelLevel(std::uint32_t channel, float level) override;
  bool GetMute(bool& muted) override;
  bool SetMute(bool muted) override;

  bool StartWatching() override;
  void StopWatching() override;
  // Every session's volume objects taken again (a program that opened its stream again may
  // have other channels); the watch stays on the sessions themselves.
  bool Reopen() override;

  // See MergedReports::Take.
  bool TakeReport();

 private:
  struct Levels {
    float Master = 0.0f;
    // The factor of each channel; empty for a session of the master level alone.
    std::vector<float> Channels;
    float Loudest() const;
  };

  static const GUID& Context() { return CoreAudioEventContext(); }

  static bool Read(Member& member, Levels& levels);
  // Brings every session to the factors worked out from the first, with as few calls as the
  // differences take: each call is reported back.
  bool Write(const Levels& wanted);

  std::vector<Member> members_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const std::shared_ptr<SessionWatches> watches_;
  SessionVolumeSink* sink_ = nullptr;
  WPARAM watch_ = 0;
};

}  // namespace win32
