#include "win32/audio/coreaudiosessionvolume.h"

#include <algorithm>
#include <new>

#include "win32/audio/coreaudiosessionsinks.h"

namespace win32 {

namespace {

// A level from the system, as a level: NaN and values outside 0..1 are not believed.
float Level(float value) {
  return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

}  // namespace

bool CoreAudioSessionVolume::Member::Reach(IAudioSessionControl2& session, Member& member) {
  if (FAILED(session.QueryInterface(__uuidof(ISimpleAudioVolume), member.Simple.PutVoid())) ||
      !member.Simple) {
    return false;
  }
  if (FAILED(session.QueryInterface(__uuidof(IChannelAudioVolume), member.Channels.PutVoid()))) {
    member.Channels.Reset();
  }
  member.Session = Share(&session);
  return true;
}

bool CoreAudioSessionVolume::Reopen() {
  std::vector<Member> fresh(members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) {
    if (!Member::Reach(*members_[i].Session.Get(), fresh[i])) return false;
  }
  members_ = std::move(fresh);
  return true;
}

bool CoreAudioSessionVolume::GetChannelCount(std::uint32_t& count) {
  Levels levels;
  if (!Read(members_.front(), levels)) return false;
  count = levels.Channels.empty() ? 1 : static_cast<std::uint32_t>(levels.Channels.size());
  return true;
}

bool CoreAudioSessionVolume::GetMasterLevel(float& level) {
  Levels levels;
  if (!Read(members_.front(), levels)) return false;
  level = levels.Master * levels.Loudest();
  return true;
}

bool CoreAudioSessionVolume::GetChannelLevel(std::uint32_t channel, float& level) {
  Levels levels;
  if (!Read(members_.front(), levels)) return false;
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
  if (!(level >= 0.0f && level <= 1.0f)) return false;
  Levels levels;
  if (!Read(members_.front(), levels)) return false;
  const float loudest = levels.Loudest();
  if (loudest > 0.0f && level <= loudest) {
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
  if (!Read(members_.front(), levels)) return false;
  if (levels.Channels.empty()) return channel == 0 && SetMasterLevel(level);
  if (channel >= levels.Channels.size()) return false;
  if (level == 0.0f) {
    levels.Channels[channel] = 0.0f;
  } else if (level <= levels.Master) {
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

bool CoreAudioSessionVolume::GetMute(bool& muted) {
  BOOL value = FALSE;
  if (FAILED(members_.front().Simple->GetMute(&value))) return false;
  muted = value != FALSE;
  return true;
}

bool CoreAudioSessionVolume::SetMute(bool muted) {
  bool written = true;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    BOOL now = FALSE;
    ISimpleAudioVolume& simple = *members_[i].Simple.Get();
    if (SUCCEEDED(simple.GetMute(&now)) && (now != FALSE) == muted) continue;
    const bool done = SUCCEEDED(simple.SetMute(muted ? TRUE : FALSE, &Context()));
    if (i == 0) written = done;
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
      members_[i].Session->UnregisterAudioSessionNotification(sink);
    }
    sink->Release();
    return false;
  }
  sink_ = sink;
  watch_ = watch;
  watches_->emplace_back(watch, this);
  return true;
}

void CoreAudioSessionVolume::StopWatching() {
  if (!sink_) return;
  for (Member& member : members_) member.Session->UnregisterAudioSessionNotification(sink_);
  std::exchange(sink_, nullptr)->Release();
  std::erase_if(*watches_, [&](const auto& entry) { return entry.second == this; });
  watch_ = 0;
}

bool CoreAudioSessionVolume::TakeReport() {
  return sink_ && sink_->Take();
}

float CoreAudioSessionVolume::Levels::Loudest() const {
  if (Channels.empty()) return 1.0f;
  return *std::max_element(Channels.begin(), Channels.end());
}

bool CoreAudioSessionVolume::Read(Member& member, Levels& levels) {
  float master = 0.0f;
  if (FAILED(member.Simple->GetMasterVolume(&master))) return false;
  levels.Master = Level(master);
  levels.Channels.clear();
  UINT count = 0;
  if (!member.Channels || FAILED(member.Channels->GetChannelCount(&count)) || count == 0) {
    return true;
  }
  count = std::min<UINT>(count, mixer::EndpointMixerDriver::MaxChannels);
  levels.Channels.resize(count);
  for (UINT channel = 0; channel < count; ++channel) {
    float factor = 0.0f;
    if (FAILED(member.Channels->GetChannelVolume(channel, &factor))) return false;
    levels.Channels[channel] = Level(factor);
  }
  return true;
}

bool CoreAudioSessionVolume::Write(const Levels& wanted) {
  bool written = true;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    Member& member = members_[i];
    Levels now;
    const bool known = Read(member, now);
    bool done = true;
    for (std::size_t channel = 0; channel < wanted.Channels.size() && member.Channels; ++channel) {
      if (known && channel >= now.Channels.size()) break;
      if (known && now.Channels[channel] == wanted.Channels[channel]) continue;
      done = SUCCEEDED(member.Channels->SetChannelVolume(static_cast<UINT>(channel),
                                                         wanted.Channels[channel], &Context())) &&
             done;
    }
    if (!known || now.Master != wanted.Master) {
      done = SUCCEEDED(member.Simple->SetMasterVolume(wanted.Master, &Context())) && done;
    }
    // The first session is the one read back; the others follow as far as they can.
    if (i == 0) written = done;
  }
  return written;
}

}  // namespace win32
