#pragma once
// A program's volume on one endpoint: every session of the program, taken as one volume.

#include <windows.h>

#include <audiopolicy.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mixer/endpoints.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudionotify.h"

namespace win32 {

// Which session an object stands for: the audio service may hand out another object for a
// session than the one it told of; the session's instance identifier names it either way.
struct SessionIdentity {
  ComRef<IUnknown> Unknown;
  std::wstring Instance;
};
SessionIdentity IdentifySession(IAudioSessionControl2& session);
bool SameSession(const SessionIdentity& a, const SessionIdentity& b);

class CoreAudioSessionVolume;
class SessionVolumeSink;
// The program volumes one endpoint opened: each follows its program's sessions as the list is
// read, and a watched one is found by its watch number. Shared by the endpoint and the volumes
// it opened, so that either may go first. User-interface thread only.
struct SessionVolumes {
  std::vector<CoreAudioSessionVolume*> Open;
  std::vector<std::pair<WPARAM, CoreAudioSessionVolume*>> Watched;
};

// Every session of one program on one endpoint, taken as one volume: read from the first that
// answers, written to each. A session's own levels are two factors, its master level and a level
// per channel (each channel sounds at their product); this volume shows the products, as the
// endpoint's channels are shown, so the loudest channel gives the master level. A write keeps
// the loudness in the master factor and the balance in the channel factors. The sessions follow
// the program's as they come and go (Follow): one that joins is brought to the program's level
// and mute and watched with the rest, one that ended is let go of.
class CoreAudioSessionVolume final : public mixer::AudioVolume {
 public:
  struct Member {
    ComRef<IAudioSessionControl2> Session;
    SessionIdentity Identity;
    ComRef<ISimpleAudioVolume> Simple;
    // Null where the session has no channel levels: then it is one channel, its master level.
    ComRef<IChannelAudioVolume> Channels;
    // The volume's sink is registered on the session.
    bool Watched = false;

    // The session's volume objects; false when it has no simple volume.
    static bool Reach(IAudioSessionControl2& session, Member& member);
  };

  CoreAudioSessionVolume(std::string program, std::vector<Member> members,
                         std::shared_ptr<CoreAudioNotifyTarget> target,
                         std::shared_ptr<SessionVolumes> volumes);
  ~CoreAudioSessionVolume() override;

  CoreAudioSessionVolume(const CoreAudioSessionVolume&) = delete;
  CoreAudioSessionVolume& operator=(const CoreAudioSessionVolume&) = delete;

  bool GetChannelCount(std::uint32_t& count) override;
  bool GetMasterLevel(float& level) override;
  bool GetChannelLevel(std::uint32_t channel, float& level) override;
  bool SetMasterLevel(float level) override;
  bool SetChannelLevel(std::uint32_t channel, float level) override;
  bool GetMute(bool& muted) override;
  bool SetMute(bool muted) override;

  // Every session or none at the start; sessions that join later are watched as they come.
  bool StartWatching() override;
  void StopWatching() override;
  // Every session's volume objects taken again (a program that opened its stream again may
  // have other channels); the watch stays on the sessions themselves. Sessions that no longer
  // give them are let go of; false, with nothing changed, when none does.
  bool Reopen() override;

  // The program whose sessions these are.
  const std::string& Program() const { return program_; }
  // The program's sessions as listed now: those new join at the program's level and mute,
  // those no longer listed are let go of.
  void Follow(const std::vector<ComRef<IAudioSessionControl2>>& sessions);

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
  // The levels of the first session that answers; false when none does.
  bool ReadAny(Levels& levels);
  // Brings every session to the factors worked out from the one read, with as few calls as the
  // differences take: each call is reported back. True when the first session that answers
  // took them.
  bool Write(const Levels& wanted);
  // One session; false when a call failed. known: its levels could be read first.
  static bool WriteMember(Member& member, const Levels& wanted, bool& known);
  void Unwatch(Member& member);

  const std::string program_;
  std::vector<Member> members_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const std::shared_ptr<SessionVolumes> volumes_;
  SessionVolumeSink* sink_ = nullptr;
  WPARAM watch_ = 0;
};

}  // namespace win32
