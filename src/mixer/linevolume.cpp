// Reading and writing one line's levels and mute (or, for a recording source without a mute
// of its own, its selected state in the destination's source selector).
#include <algorithm>
#include <array>
#include <vector>

#include "mixer/audiomixer.h"

namespace mixer {

namespace {

// Every value request and write goes through one buffer of this many values. A control that
// would need more (channels times items) is passed over as if it were not there.
constexpr std::uint32_t ValueBufferSize = 101;
using ValueBuffer = std::array<std::uint32_t, ValueBufferSize>;

bool Has(const MixerControl& control, std::uint32_t flag) {
  return (control.fdwControl & flag) != 0;
}

// The channels of a request: one for a uniform control, otherwise the searched line's own.
std::uint32_t Channels(const MixerControl& control, const MixerLine& line) {
  return Has(control, MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : line.cChannels;
}

std::uint32_t ListItems(const MixerControl& control) {
  return Has(control, MIXERCONTROL_CONTROLF_MULTIPLE) ? control.cMultipleItems : 0;
}

// Whether a request of this shape fits the value buffer (an empty one asks for nothing).
bool Fits(const ControlDetails& details) {
  const std::uint64_t count =
      std::uint64_t{details.cChannels} * std::max<std::uint32_t>(1, details.cMultipleItems);
  return count >= 1 && count <= ValueBufferSize;
}

bool IsList(const MixerControl& control) {
  return (control.dwControlType & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST;
}

struct Line {
  const MixerLine* Info;
  const TMixerControls* Controls;
  const TMixerDestination* Destination;
};

bool FindLine(const TMixerDestinations* destinations, std::int32_t destination,
              std::int32_t connection, Line& line) {
  if (!destinations) return false;
  const TMixerDestination* d = destinations->Get(destination);
  if (!d) return false;
  if (connection == -1) {
    line = {&d->LineInfo, d->LineControls.get(), d};
    return true;
  }
  const TMixerConnection* c = d->LineConnections->Get(connection);
  if (!c) return false;
  line = {&c->LineInfo, c->LineControls.get(), d};
  return true;
}

// Position of the source's item in a list control's texts, or -1: items are searched from the
// last channel's entry of the first item, one item (cChannels entries) at a time.
std::int64_t FindItem(MixerDriver& driver, MixerHandle handle, const ControlDetails& details,
                      std::uint32_t lineId) {
  const std::uint64_t count = std::uint64_t{details.cChannels} * details.cMultipleItems;
  if (count == 0) return -1;
  std::vector<MixerListText> texts(count);
  if (driver.GetListTexts(handle, details, texts.data()) != MMSYSERR_NOERROR) return -1;
  for (std::int64_t k = std::int64_t{details.cChannels} - 1; k < details.cMultipleItems;
       k += details.cChannels) {
    if (texts[static_cast<std::size_t>(k)].dwParam1 == lineId) return k;
  }
  return -1;
}

}  // namespace

bool TAudioMixer::ReadLineVolume(std::int32_t destination, std::int32_t connection,
                                 LineVolume& out) {
  if (!mixerDestinations_) return false;
  out = LineVolume{};
  Line line;
  if (!FindLine(mixerDestinations_.get(), destination, connection, line)) return false;

  ValueBuffer values{};
  for (int i = 0; i < line.Controls->Count() && (out.LeftLevel == -1 || out.MuteValue == -1); ++i) {
    const MixerControl& control = *line.Controls->Get(i);
    const bool isVolume = control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME;
    const bool isMute = control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE;
    if (!(isVolume || isMute) || Has(control, MIXERCONTROL_CONTROLF_MULTIPLE)) continue;
    const ControlDetails details{control.dwControlID, Channels(control, *line.Info), 0};
    if (!Fits(details) ||
        driver_.GetValues(mixerHandle_, details, values.data()) != MMSYSERR_NOERROR)
      continue;
    if (isVolume && out.LeftLevel == -1) {
      out.VolumeDisabled = Has(control, MIXERCONTROL_CONTROLF_DISABLED);
      out.LeftLevel = static_cast<std::int32_t>(values[0]);
      if (details.cChannels > 1) {
        out.RightLevel = static_cast<std::int32_t>(values[1]);
        out.Stereo = true;
      } else {
        out.RightLevel = out.LeftLevel;
      }
    } else if (isMute && out.MuteValue == -1) {
      out.MuteDisabled = Has(control, MIXERCONTROL_CONTROLF_DISABLED);
      out.MuteValue = values[0] != 0 ? 1 : 0;
    }
  }
  // The destination line itself never stands for a selector item.
  if (out.MuteValue != -1 || connection == -1) return true;

  const MixerLine& destInfo = line.Destination->LineInfo;
  const TMixerControls& destControls = *line.Destination->LineControls;
  for (int i = 0; i < destControls.Count() && out.MuteValue == -1; ++i) {
    const MixerControl& control = *destControls.Get(i);
    if (!IsList(control)) continue;
    const ControlDetails details{control.dwControlID, Channels(control, destInfo),
                                 ListItems(control)};
    if (!Fits(details) ||
        driver_.GetValues(mixerHandle_, details, values.data()) != MMSYSERR_NOERROR)
      continue;
    const std::int64_t k = FindItem(driver_, mixerHandle_, details, line.Info->dwLineID);
    if (k >= 0) {
      out.MuteValue = static_cast<std::int32_t>(values[static_cast<std::size_t>(k)]);
      out.MuteDisabled = Has(control, MIXERCONTROL_CONTROLF_DISABLED);
      out.IsSelect = true;
      return true;
    }
  }
  return true;
}

bool TAudioMixer::WriteLineVolume(std::int32_t destination, std::int32_t connection,
                                  std::int32_t leftLevel, std::int32_t rightLevel,
                                  std::int32_t muteValue) {
  Line line;
  if (!FindLine(mixerDestinations_.get(), destination, connection, line)) return false;
  bool volumeDone = leftLevel == -1;
  bool muteDone = muteValue == -1;

  ValueBuffer values{};
  for (int i = 0; i < line.Controls->Count() && (!volumeDone || !muteDone); ++i) {
    const MixerControl& control = *line.Controls->Get(i);
    const bool isVolume = !volumeDone && control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME;
    const bool isMute = !muteDone && control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE;
    if (!(isVolume || isMute) || Has(control, MIXERCONTROL_CONTROLF_MULTIPLE)) continue;
    const ControlDetails details{control.dwControlID, Channels(control, *line.Info), 0};
    if (!Fits(details)) continue;
    if (isVolume) {
      const auto left = static_cast<std::uint32_t>(leftLevel);
      const auto right = static_cast<std::uint32_t>(rightLevel == -1 ? leftLevel : rightLevel);
      values[0] = left;
      if (details.cChannels > 1) values[1] = right;
      // Channels past the first two (surround speakers) follow the louder side, so the volume
      // moves every speaker while the balance moves left and right.
      for (std::uint32_t c = 2; c < details.cChannels; ++c) values[c] = std::max(left, right);
      volumeDone = true;
    } else {
      std::fill_n(values.begin(), details.cChannels, static_cast<std::uint32_t>(muteValue));
      muteDone = true;
    }
    driver_.SetValues(mixerHandle_, details, values.data());
  }
  if (muteDone || connection == -1) return true;

  // Only the first multiplexer or mixer list of the destination is tried.
  const MixerLine& destInfo = line.Destination->LineInfo;
  const TMixerControls& destControls = *line.Destination->LineControls;
  for (int i = 0; i < destControls.Count(); ++i) {
    const MixerControl& control = *destControls.Get(i);
    const bool isMux = control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX;
    if (!isMux && control.dwControlType != MIXERCONTROL_CONTROLTYPE_MIXER) continue;
    const ControlDetails details{control.dwControlID, Channels(control, destInfo),
                                 ListItems(control)};
    // Values that were not read are never written back, nor texts searched that did not come.
    if (!Fits(details) ||
        driver_.GetValues(mixerHandle_, details, values.data()) != MMSYSERR_NOERROR)
      break;
    if (isMux) std::fill_n(values.begin(), std::min(details.cMultipleItems, ValueBufferSize), 0u);
    const std::int64_t k = FindItem(driver_, mixerHandle_, details, line.Info->dwLineID);
    if (k >= 0) {
      values[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(muteValue);
      driver_.SetValues(mixerHandle_, details, values.data());
    }
    break;
  }
  return true;
}

}  // namespace mixer
