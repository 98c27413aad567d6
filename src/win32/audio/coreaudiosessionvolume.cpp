/*
 * Presents the sessions of one program as a single volume with a master level, channel levels and
 * a mute. A reading comes from the first member that answers; a setter works out one set of levels
 * from it and brings every member to that set as far as it can. A channel sounds at the session's
 * master volume times its channel factor, and the setters divide the wanted level between the two.
 * Follow exchanges members as sessions come and go, and one sink serves all of them while the
 * volume is watched.
 */
#include "win32/audio/coreaudiosessionvolume.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "base/diaglog.h"
#include "win32/audio/coreaudiosessionsinks.h"

namespace win32 {

namespace {

// An instance identifier holds the endpoint's id and the program's path; longer is not believed.
constexpr std::size_t MaxIdentifierScan = 4096;

// A level from the system, as a level: NaN and values outside 0..1 are not believed.
float Level(float value) {
  // NaN fails the comparison and becomes 0, as a negative value does; 1.5 becomes 1.
  return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

}  // namespace

SessionIdentity IdentifySession(IAudioSessionControl2& session) {
  SessionIdentity identity;
  // The object's identity by COM's rules: its IUnknown.
  if (FAILED(session.QueryInterface(__uuidof(IUnknown), identity.Unknown.PutVoid()))) {
    // The control's own pointer stands in, so that Unknown is not left null and two failed queries
    // do not look like one session.
    identity.Unknown = Share(static_cast<IUnknown*>(&session));
  }
  LPWSTR instance = nullptr;
  if (SUCCEEDED(session.GetSessionInstanceIdentifier(&instance)) && instance) {
    // The scan stops at the limit, so a longer identifier is cut there.
    identity.Instance.assign(instance, wcsnlen(instance, MaxIdentifierScan));
    CoTaskMemFree(instance);
  }
  return identity;
}

bool SameSession(const SessionIdentity& a, const SessionIdentity& b) {
  if (a.Unknown.Get() == b.Unknown.Get()) return true;
  // Two control objects may stand for one session, and then the instance identifier tells. Empty
  // identifiers prove nothing and never match.
  return !a.Instance.empty() && a.Instance == b.Instance;
}

bool CoreAudioSessionVolume::Member::Reach(IAudioSessionControl2& session, Member& member) {
  if (FAILED(session.QueryInterface(__uuidof(ISimpleAudioVolume), member.Simple.PutVoid())) ||
      !member.Simple) {
    return false;
  }
  // Channel volumes are optional: without them Read leaves Channels empty and the session counts
  // as having one channel.
  if (FAILED(session.QueryInterface(__uuidof(IChannelAudioVolume), member.Channels.PutVoid()))) {
    member.Channels.Reset();
  }
  member.Session = Share(&session);
  member.Identity = IdentifySession(session);
  return true;
}

CoreAudioSessionVolume::CoreAudioSessionVolume(std::string program, std::vector<Member> members,
                                               std::shared_ptr<CoreAudioNotifyTarget> target,
                                               std::shared_ptr<SessionVolumes> volumes)
    : program_(std::move(program)),
      members_(std::move(members)),
      target_(std::move(target)),
      volumes_(std::move(volumes)) {
  // The list holds a bare pointer, which the destructor takes out again.
  volumes_->Open.push_back(this);
}

CoreAudioSessionVolume::~CoreAudioSessionVolume() {
  StopWatching();
  std::erase(volumes_->Open, this);
}

// Asks each member's control for its interfaces anew. If one of three fails, the volume goes on
// with two; if all fail, it returns false and members_ stays untouched.
bool CoreAudioSessionVolume::Reopen() {
  std::vector<Member> fresh;
  std::vector<std::size_t> lost;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    Member again;
    if (!Member::Reach(*members_[i].Session.Get(), again)) {
      lost.push_back(i);
      continue;
    }
    // The control is the same object, so its registration with sink_ still holds and only the flag
    // is carried over.
    again.Watched = members_[i].Watched;
    fresh.push_back(std::move(again));
  }
  if (fresh.empty()) return false;
  // Left until some member is known to answer, since a failed Reopen must leave the watching as it
  // was.
  for (const std::size_t i : lost) Unwatch(members_[i]);
  members_ = std::move(fresh);
  return true;
}

void CoreAudioSessionVolume::Follow(const std::vector<ComRef<IAudioSessionControl2>>& sessions) {
  std::vector<SessionIdentity> listed;
  // listed[i] is the identity of sessions[i]; the second loop relies on the equal order.
  for (const auto& session : sessions) listed.push_back(IdentifySession(*session.Get()));
  std::erase_if(members_, [&](Member& member) {
    const bool stays = std::any_of(listed.begin(), listed.end(), [&](const auto& identity) {
      return SameSession(member.Identity, identity);
    });
    if (!stays) Unwatch(member);
    return !stays;
  });
  // What the program's line is at now, taken by the sessions that join.
  Levels levels;
  bool leveled = false;
  bool muted = false;
  bool known = false;
  bool read = false;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const bool member = std::any_of(members_.begin(), members_.end(), [&](const Member& m) {
      return SameSession(m.Identity, listed[i]);
    });
    if (member) continue;
    Member joining;
    if (!Member::Reach(*sessions[i].Get(), joining)) continue;
    // Read once, after the leavers are gone and before the first newcomer is added. With no member
    // left to answer, both reads fail and the newcomers keep their own level and mute.
    if (!read) {
      read = true;
      leveled = ReadAny(levels);
      known = GetMute(muted);
    }
    // The program's line is one level: the new session takes it, unless nothing told it.
    bool answered = false;
    if (leveled) WriteMember(joining, levels, answered);
    BOOL now = FALSE;
    if (known && SUCCEEDED(joining.Simple->GetMute(&now)) && (now != FALSE) != muted) {
      joining.Simple->SetMute(muted ? TRUE : FALSE, &Context());
    }
    if (sink_) {
      // Registered only after level and mute were set, so those writes do not come back through
      // sink_. If it fails, the session still joins, and Watched keeps Unwatch from unregistering
      // it.
      joining.Watched = SUCCEEDED(joining.Session->RegisterAudioSessionNotification(sink_));
      if (!joining.Watched) {
        diag::Log([] { return std::string("Core Audio: a program's new session is not watched"); });
      }
    }
    members_.push_back(std::move(joining));
  }
}

bool CoreAudioSessionVolume::GetChannelCount(std::uint32_t& count) {
  Levels levels;
  if (!ReadAny(levels)) return false;
  // No channel volumes count as one channel, which GetChannelLevel answers with the master alone.
  count = levels.Channels.empty() ? 1 : static_cast<std::uint32_t>(levels.Channels.size());
  return true;
}

bool CoreAudioSessionVolume::GetMasterLevel(float& level) {
  Levels levels;
  if (!ReadAny(levels)) return false;
  // The program is as loud as its loudest channel: master 0.5 with factors 0.8 and 0.4 gives 0.4.
  level = levels.Master * levels.Loudest();
  return true;
}

bool CoreAudioSessionVolume::GetChannelLevel(std::uint32_t channel, float& level) {
  Levels levels;
  if (!ReadAny(levels)) return false;
  if (levels.Channels.empty()) {
    if (channel != 0) return false;
    level = levels.Master;
    return true;
  }
  if (channel >= levels.Channels.size()) return false;
  level = levels.Master * levels.Channels[channel];
  return true;
}

bool CoreAudioSessionVolume::SetMasterLevel(float level) {
  // Written as a negation so that NaN is refused too.
  if (!(level >= 0.0f && level <= 1.0f)) return false;
  Levels levels;
  if (!ReadAny(levels)) return false;
  const float loudest = levels.Loudest();
  if (loudest > 0.0f && level <= loudest) {
    // With factors 0.8 and 0.4, a level of 0.4 sets the master to 0.5 and leaves the factors
    // alone. A level of 0 only zeroes the master, so the balance survives it.
    levels.Master = level / loudest;
  } else {
    // The channels cannot reach the level below a full master: the loudest goes to full.
    for (float& factor : levels.Channels) factor = loudest > 0.0f ? factor / loudest : 1.0f;
    levels.Master = level;
  }
  return Write(levels);
}

bool CoreAudioSessionVolume::SetChannelLevel(std::uint32_t channel, float level) {
  if (!(level >= 0.0f && level <= 1.0f)) return false;
  Levels levels;
  if (!ReadAny(levels)) return false;
  if (levels.Channels.empty()) return channel == 0 && SetMasterLevel(level);
  if (channel >= levels.Channels.size()) return false;
  // Taken apart from the next case, which would divide 0 by 0 when the master is 0 as well.
  if (level == 0.0f) {
    levels.Channels[channel] = 0.0f;
  } else if (level <= levels.Master) {
    // With the master at 0.8, a level of 0.2 gives the factor 0.25; the other channels are not
    // touched.
    levels.Channels[channel] = level / levels.Master;
  } else {
    // Louder than the master lets the channel be: the master rises, the other channels keep
    // what they sound at.
    for (float& factor : levels.Channels) factor = factor * levels.Master / level;
    levels.Channels[channel] = 1.0f;
    levels.Master = level;
  }
  return Write(levels);
}

// The first member that answers speaks for the program, even if another differs.
bool CoreAudioSessionVolume::GetMute(bool& muted) {
  for (Member& member : members_) {
    BOOL value = FALSE;
    if (FAILED(member.Simple->GetMute(&value))) continue;  // a session that ended
    muted = value != FALSE;
    return true;
  }
  return false;
}

bool CoreAudioSessionVolume::SetMute(bool muted) {
  bool answered = false;
  bool written = false;
  for (Member& member : members_) {
    BOOL now = FALSE;
    ISimpleAudioVolume& simple = *member.Simple.Get();
    const bool known = SUCCEEDED(simple.GetMute(&now));
    if (known && (now != FALSE) == muted) {
      // A session that is already as wanted counts as a success, but only the first one that
      // answers decides the result.
      if (!answered) written = true;
      answered = true;
      continue;
    }
    // Tried even when the mute could not be read; the outcome then has no say. If no member
    // answers, the result is false.
    const bool done = SUCCEEDED(simple.SetMute(muted ? TRUE : FALSE, &Context()));
    // The session read back decides; one that no longer answers does not fail the program.
    if (known && !answered) written = done;
    answered = answered || known;
  }
  return written;
}

bool CoreAudioSessionVolume::StartWatching() {
  if (sink_) return true;
  const WPARAM watch = target_->NewWatch();
  auto* sink = new (std::nothrow) SessionVolumeSink(target_, watch);
  if (!sink) return false;
  // Every session or none: a program half watched would miss changes made elsewhere.
  std::size_t registered = 0;
  for (; registered < members_.size(); ++registered) {
    if (FAILED(members_[registered].Session->RegisterAudioSessionNotification(sink))) break;
  }
  if (registered < members_.size()) {
    for (std::size_t i = 0; i < registered; ++i) {
      // Only the first registered members hold the sink, so only those are unregistered.
      members_[i].Session->UnregisterAudioSessionNotification(sink);
    }
    sink->Release();
    return false;
  }
  for (Member& member : members_) member.Watched = true;
  // Set once every member is registered, since a non-null sink_ means watched to the other
  // methods. It holds the reference from new, which StopWatching releases.
  sink_ = sink;
  watch_ = watch;
  volumes_->Watched.emplace_back(watch, this);
  return true;
}

void CoreAudioSessionVolume::StopWatching() {
  if (!sink_) return;
  // Unwatch needs sink_, so the members are let go before it is nulled and released.
  for (Member& member : members_) Unwatch(member);
  std::exchange(sink_, nullptr)->Release();
  std::erase_if(volumes_->Watched, [&](const auto& entry) { return entry.second == this; });
  watch_ = 0;
}

void CoreAudioSessionVolume::Unwatch(Member& member) {
  // Watched is set only on members registered with sink_, so past this check sink_ is not null.
  if (!member.Watched) return;
  member.Session->UnregisterAudioSessionNotification(sink_);
  member.Watched = false;
}

bool CoreAudioSessionVolume::TakeReport() {
  return sink_ && sink_->Take();
}

float CoreAudioSessionVolume::Levels::Loudest() const {
  // Full, so that master times loudest is just the master for a session without channel volumes.
  if (Channels.empty()) return 1.0f;
  return *std::max_element(Channels.begin(), Channels.end());
}

// On false, levels may be half filled and must not be used.
bool CoreAudioSessionVolume::Read(Member& member, Levels& levels) {
  float master = 0.0f;
  if (FAILED(member.Simple->GetMasterVolume(&master))) return false;
  levels.Master = Level(master);
  levels.Channels.clear();
  UINT count = 0;
  if (!member.Channels || FAILED(member.Channels->GetChannelCount(&count)) || count == 0) {
    return true;
  }
  count = std::min<UINT>(count, mixer::Endpoints::MaxChannels);
  levels.Channels.resize(count);
  for (UINT channel = 0; channel < count; ++channel) {
    float factor = 0.0f;
    // One channel that cannot be read fails the whole reading, as a partial set would mislead the
    // setters.
    if (FAILED(member.Channels->GetChannelVolume(channel, &factor))) return false;
    levels.Channels[channel] = Level(factor);
  }
  return true;
}

bool CoreAudioSessionVolume::ReadAny(Levels& levels) {
  // A session that ended answers nothing until the list read again lets go of it.
  return std::any_of(members_.begin(), members_.end(),
                     [&](Member& member) { return Read(member, levels); });
}

// Writes only what differs from the member's present levels. known tells the caller whether the
// member answered; with nothing to write, the result is true.
bool CoreAudioSessionVolume::WriteMember(Member& member, const Levels& wanted, bool& known) {
  Levels now;
  known = Read(member, now);
  bool done = true;
  for (std::size_t channel = 0; channel < wanted.Channels.size() && member.Channels; ++channel) {
    // With six wanted channels and a member that has two, only the first two are written, and that
    // is no failure.
    if (known && channel >= now.Channels.size()) break;
    if (known && now.Channels[channel] == wanted.Channels[channel]) continue;
    // The call stands before done, so an earlier failure does not keep the remaining channels from
    // being written.
    done = SUCCEEDED(member.Channels->SetChannelVolume(static_cast<UINT>(channel),
                                                       wanted.Channels[channel], &Context())) &&
           done;
  }
  if (!known || now.Master != wanted.Master) {
    done = SUCCEEDED(member.Simple->SetMasterVolume(wanted.Master, &Context())) && done;
  }
  return done;
}

bool CoreAudioSessionVolume::Write(const Levels& wanted) {
  bool answered = false;
  bool written = false;
  for (Member& member : members_) {
    bool known = false;
    const bool done = WriteMember(member, wanted, known);
    // The session read back decides; the others follow as far as they can, and one that no
    // longer answers does not fail the program.
    if (known && !answered) written = done;
    answered = answered || known;
  }
  return written;
}

}  // namespace win32
