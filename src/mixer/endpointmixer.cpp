#include "mixer/endpointmixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mixer {

namespace {

constexpr std::uint32_t MaxValue = 65535;

std::uint32_t LevelToValue(float level) {
  // NaN fails both comparisons and reads as silence.
  if (!(level > 0.0f)) return 0;
  if (level >= 1.0f) return MaxValue;
  return static_cast<std::uint32_t>(std::lround(static_cast<double>(level) * MaxValue));
}

float ValueToLevel(std::uint32_t value) {
  return static_cast<float>(static_cast<double>(std::min(value, MaxValue)) / MaxValue);
}

MixerControl MakeControl(std::uint32_t id, std::uint32_t type, std::uint32_t flags,
                         std::uint32_t maximum, const char* name) {
  MixerControl control;
  control.dwControlID = id;
  control.dwControlType = type;
  control.fdwControl = flags;
  control.lMinimum = 0;
  control.lMaximum = static_cast<std::int32_t>(maximum);
  control.cSteps = maximum == MaxValue ? MaxValue : 0;
  SetText(control.szShortName, name);
  SetText(control.szName, name);
  return control;
}

}  // namespace

EndpointMixerDriver::EndpointMixerDriver(std::vector<std::unique_ptr<AudioEndpoint>> endpoints) {
  std::vector<std::unique_ptr<AudioEndpoint>> capture;
  for (auto& endpoint : endpoints) {
    if (!endpoint || !IsUsable(*endpoint)) continue;
    if (endpoint->Flow() == EndpointFlow::Render) {
      endpoints_.push_back(std::move(endpoint));
    } else {
      capture.push_back(std::move(endpoint));
    }
  }
  for (auto& endpoint : capture) endpoints_.push_back(std::move(endpoint));
  watchers_.assign(endpoints_.size(), 0);
  lastMute_.assign(endpoints_.size(), MuteState::Unknown);
}

EndpointMixerDriver::~EndpointMixerDriver() {
  StopWatchingAll();
}

bool EndpointMixerDriver::IsUsable(AudioEndpoint& endpoint) {
  std::uint32_t channels = 0;
  float level = 0.0f;
  return endpoint.GetChannelCount(channels) && channels >= 1 && endpoint.GetMasterLevel(level);
}

void EndpointMixerDriver::StopWatchingAll() {
  for (std::size_t i = 0; i < endpoints_.size(); ++i) {
    if (watchers_[i] == 0) continue;
    watchers_[i] = 0;
    endpoints_[i]->StopWatching();
  }
  for (auto& [handle, device] : open_) device.Notify = false;
}

AudioEndpoint* EndpointMixerDriver::Find(MixerHandle handle) const {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : endpoints_[it->second.Endpoint].get();
}

EndpointMixerDriver::MuteState EndpointMixerDriver::ReadMute(AudioEndpoint& endpoint) {
  bool muted = false;
  if (!endpoint.GetMute(muted)) return MuteState::Unknown;
  return muted ? MuteState::On : MuteState::Off;
}

void EndpointMixerDriver::EndpointChanged(std::size_t endpointIndex) {
  if (endpointIndex >= endpoints_.size() || watchers_[endpointIndex] == 0) return;
  const MuteState before = lastMute_[endpointIndex];
  const MuteState now = ReadMute(*endpoints_[endpointIndex]);
  if (now != MuteState::Unknown) lastMute_[endpointIndex] = now;
  const bool muteChanged =
      before != MuteState::Unknown && now != MuteState::Unknown && now != before;
  const std::uint32_t id = muteChanged ? MuteControlId : VolumeControlId;

  std::vector<MixerHandle> targets;
  for (const auto& [handle, device] : open_) {
    if (device.Endpoint == endpointIndex && device.Notify) targets.push_back(handle);
  }
  // The sink may close or open handles while it is told.
  for (const MixerHandle handle : targets) {
    const auto it = open_.find(handle);
    if (it == open_.end() || !it->second.Notify) continue;
    Notify(MM_MIXM_CONTROL_CHANGE, handle, id);
  }
}

std::uint32_t EndpointMixerDriver::GetNumDevs() {
  return static_cast<std::uint32_t>(endpoints_.size());
}

MMResult EndpointMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  if (device >= endpoints_.size()) return MMSYSERR_BADDEVICEID;
  if (notify) {
    if (watchers_[device] == 0) {
      if (!endpoints_[device]->StartWatching()) return MMSYSERR_ERROR;
      lastMute_[device] = ReadMute(*endpoints_[device]);
    }
    ++watchers_[device];
  }
  handle = nextHandle_++;
  open_[handle] = OpenDevice{device, notify};
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::Close(MixerHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return MMSYSERR_INVALHANDLE;
  const OpenDevice device = it->second;
  open_.erase(it);
  if (device.Notify && --watchers_[device.Endpoint] == 0) {
    endpoints_[device.Endpoint]->StopWatching();
  }
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetDevCaps(std::uint32_t device, MixerCaps& caps) {
  if (device >= endpoints_.size()) return MMSYSERR_BADDEVICEID;
  caps = MixerCaps{};
  // The system's audio engine, whoever made the hardware.
  caps.wMid = 1;
  SetText(caps.szPname, endpoints_[device]->Name());
  caps.cDestinations = 1;
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                                 MixerLine& line) {
  AudioEndpoint* endpoint = Find(handle);
  if (!endpoint) return MMSYSERR_INVALHANDLE;
  if (destination != 0) return MIXERR_INVALLINE;
  std::uint32_t channels = 0;
  if (!endpoint->GetChannelCount(channels)) return MMSYSERR_ERROR;
  const bool render = endpoint->Flow() == EndpointFlow::Render;
  const char* name = render ? "Master Volume" : "Recording Volume";
  line = MixerLine{};
  line.dwLineID = DestinationLineId;
  line.dwComponentType = render ? ComponentTypeSpeakers : ComponentTypeWaveIn;
  // A line of no channels would leave callers nothing to ask for; the master level remains.
  line.cChannels = std::clamp<std::uint32_t>(channels, 1, MaxChannels);
  line.cControls = 2;
  SetText(line.szShortName, name);
  SetText(line.szName, name);
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t, std::uint32_t,
                                            MixerLine&) {
  return Find(handle) ? MIXERR_INVALLINE : MMSYSERR_INVALHANDLE;
}

MMResult EndpointMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                              std::uint32_t count, MixerControl* controls) {
  if (!Find(handle)) return MMSYSERR_INVALHANDLE;
  if (lineId != DestinationLineId) return MIXERR_INVALLINE;
  if (count != 2 || !controls) return MMSYSERR_INVALPARAM;
  // Volume per channel, so that the balance can be set.
  controls[0] =
      MakeControl(VolumeControlId, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, MaxValue, "Volume");
  controls[1] = MakeControl(MuteControlId, MIXERCONTROL_CONTROLTYPE_MUTE,
                            MIXERCONTROL_CONTROLF_UNIFORM, 1, "Mute");
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::CheckRequest(AudioEndpoint& endpoint, const ControlDetails& details) {
  if (details.dwControlID != VolumeControlId && details.dwControlID != MuteControlId) {
    return MIXERR_INVALCONTROL;
  }
  if (details.cMultipleItems != 0 || details.cChannels == 0) return MMSYSERR_INVALPARAM;
  if (details.cChannels == 1) return MMSYSERR_NOERROR;
  std::uint32_t channels = 0;
  if (!endpoint.GetChannelCount(channels)) return MMSYSERR_ERROR;
  if (details.cChannels > std::min(channels, MaxChannels)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                        std::uint32_t* values) {
  AudioEndpoint* endpoint = Find(handle);
  if (!endpoint) return MMSYSERR_INVALHANDLE;
  const MMResult check = CheckRequest(*endpoint, details);
  if (check != MMSYSERR_NOERROR) return check;
  if (!values) return MMSYSERR_INVALPARAM;

  if (details.dwControlID == MuteControlId) {
    bool muted = false;
    if (!endpoint->GetMute(muted)) return MMSYSERR_ERROR;
    std::fill_n(values, details.cChannels, muted ? 1u : 0u);
    return MMSYSERR_NOERROR;
  }
  float level = 0.0f;
  if (details.cChannels == 1) {
    if (!endpoint->GetMasterLevel(level)) return MMSYSERR_ERROR;
    values[0] = LevelToValue(level);
    return MMSYSERR_NOERROR;
  }
  for (std::uint32_t channel = 0; channel < details.cChannels; ++channel) {
    if (!endpoint->GetChannelLevel(channel, level)) return MMSYSERR_ERROR;
    values[channel] = LevelToValue(level);
  }
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails&,
                                           MixerListText*) {
  return Find(handle) ? MIXERR_INVALCONTROL : MMSYSERR_INVALHANDLE;
}

MMResult EndpointMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                        const std::uint32_t* values) {
  AudioEndpoint* endpoint = Find(handle);
  if (!endpoint) return MMSYSERR_INVALHANDLE;
  const MMResult check = CheckRequest(*endpoint, details);
  if (check != MMSYSERR_NOERROR) return check;
  if (!values) return MMSYSERR_INVALPARAM;

  if (details.dwControlID == MuteControlId) {
    return endpoint->SetMute(values[0] != 0) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }
  if (details.cChannels == 1) {
    return endpoint->SetMasterLevel(ValueToLevel(values[0])) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }
  for (std::uint32_t channel = 0; channel < details.cChannels; ++channel) {
    if (!endpoint->SetChannelLevel(channel, ValueToLevel(values[channel]))) return MMSYSERR_ERROR;
  }
  return MMSYSERR_NOERROR;
}

}  // namespace mixer
