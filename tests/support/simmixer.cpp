/*
 * Plays the part of a mixer driver over plain data: the builders make devices, and the driver
 * methods answer from them with winmm's result codes. A handle maps to a device index plus a
 * notify flag, and most calls resolve it first, then search that device for the line or control by
 * id. A successful set, or a change from outside, only queues notifications; Pump hands them to
 * the sink. Plugging a device in or out renumbers the indexes held by open handles, so handles
 * survive while device numbers do not.
 */
#include "support/simmixer.h"

#include <algorithm>

namespace sim {

using namespace mixer;

// A uniform control stores one value whatever its channel count, others one per channel: Volume(1,
// 2, 49151) holds {49151, 49151}, and with the uniform flag just {49151}.
Control Volume(std::uint32_t id, std::uint32_t channels, std::uint32_t level, std::uint32_t flags) {
  Control c;
  c.Info.dwControlID = id;
  c.Info.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  c.Info.fdwControl = flags;
  c.Info.lMinimum = 0;
  c.Info.lMaximum = 65535;
  c.Info.cSteps = 65535;
  SetText(c.Info.szName, "Volume");
  const std::uint32_t stored = (flags & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : channels;
  c.Values.assign(stored, level);
  return c;
}

// One value is stored whatever the flags say, so GetValues and SetValues accept only one-channel
// requests for it.
Control Mute(std::uint32_t id, bool muted, std::uint32_t flags) {
  Control c;
  c.Info.dwControlID = id;
  c.Info.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
  c.Info.fdwControl = flags;
  c.Info.lMaximum = 1;
  SetText(c.Info.szName, "Mute");
  c.Values.assign(1, muted ? 1 : 0);
  return c;
}

// Values and texts are laid out channel by channel, with the items in order inside each: item i of
// channel ch is at ch * items + i. Two channels over three sources give six entries, and the
// second channel starts at entry 3.
Control List(std::uint32_t id, std::uint32_t type, const std::vector<std::uint32_t>& sourceLineIds,
             const std::vector<std::uint32_t>& selected, std::uint32_t channels,
             std::uint32_t flags) {
  Control c;
  c.Info.dwControlID = id;
  c.Info.dwControlType = type;
  c.Info.fdwControl = flags;
  c.Info.cMultipleItems = static_cast<std::uint32_t>(sourceLineIds.size());
  c.Info.lMaximum = 1;
  SetText(c.Info.szName, type == MIXERCONTROL_CONTROLTYPE_MUX ? "Recording Source" : "Mixer");
  const std::uint32_t stored = (flags & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : channels;
  for (std::uint32_t ch = 0; ch < stored; ++ch) {
    for (std::size_t i = 0; i < sourceLineIds.size(); ++i) {
      // A selected list shorter than the sources leaves the remaining items off.
      c.Values.push_back(i < selected.size() ? selected[i] : 0);
      MixerListText text;
      text.dwParam1 = sourceLineIds[i];
      SetText(text.szName, "Item " + std::to_string(i));
      c.Texts.push_back(text);
    }
  }
  return c;
}

Line MakeLine(std::uint32_t lineId, const std::string& name, std::uint32_t channels,
              std::vector<Control> controls) {
  Line line;
  line.Info.dwLineID = lineId;
  line.Info.cChannels = channels;
  // Counted before the vector is moved away below. GetLineControls accepts only the exact number
  // of controls, so a test that adds one later must raise cControls too.
  line.Info.cControls = static_cast<std::uint32_t>(controls.size());
  SetText(line.Info.szName, name);
  SetText(line.Info.szShortName, name);
  line.Controls = std::move(controls);
  return line;
}

namespace {

Destination MakeDestination(std::uint32_t index, Line line, std::vector<Line> sources) {
  Destination d;
  // This replaces the whole Line part, Info included, so the index and the connection count have
  // to be written after it.
  static_cast<Line&>(d) = std::move(line);
  d.Info.dwDestination = index;
  // A source's number is its position in the vector, which is also how GetSourceInfo finds it.
  for (std::uint32_t j = 0; j < sources.size(); ++j) {
    sources[j].Info.dwDestination = index;
    sources[j].Info.dwSource = j;
  }
  d.Info.cConnections = static_cast<std::uint32_t>(sources.size());
  d.Sources = std::move(sources);
  return d;
}

}  // namespace

// Control ids must be unique across the whole device, not just within a line, because FindControl
// returns the first match anywhere in it.
Device ClassicCodec(const std::string& name) {
  Device device;
  device.Caps.wMid = 2;
  device.Caps.wPid = 0x97;
  device.Caps.vDriverVersion = 0x0501;
  SetText(device.Caps.szPname, name);

  // Line ids: destinations 0xFFFF000d, sources 0x000d000s; control ids count up per device.
  std::vector<Line> playback = {
      MakeLine(0x00000000, "Wave", 2, {Volume(3, 2, 40000), Mute(4, false)}),
      MakeLine(0x00000001, "SW Synth", 2, {Volume(5, 2, 30000), Mute(6, false)}),
      MakeLine(0x00000002, "CD Audio", 2, {Volume(7, 2, 20000), Mute(8, true)}),
      MakeLine(0x00000003, "Line In", 2, {Volume(9, 2, 10000), Mute(10, true)}),
      MakeLine(0x00000004, "Microphone", 1, {Volume(11, 1, 5000), Mute(12, true)}),
  };
  device.Destinations.push_back(MakeDestination(
      0, MakeLine(0xFFFF0000, "Master Volume", 2, {Volume(1, 2, 49151), Mute(2, false)}),
      std::move(playback)));

  // Recording sources have only a volume; their selection is the multiplexer's.
  std::vector<Line> recording = {
      MakeLine(0x00010000, "CD Audio", 2, {Volume(15, 2, 30000)}),
      MakeLine(0x00010001, "Line In", 2, {Volume(16, 2, 30000)}),
      MakeLine(0x00010002, "Microphone", 1, {Volume(17, 1, 30000)}),
      MakeLine(0x00010003, "Stereo Mix", 2, {Volume(18, 2, 30000)}),
  };
  // The multiplexer's items name the recording lines by id, in the same order as the sources
  // below. The flags {0, 0, 1, 0} therefore select 0x00010002, the microphone.
  device.Destinations.push_back(MakeDestination(
      1,
      MakeLine(0xFFFF0001, "Recording Control", 2,
               {List(13, MIXERCONTROL_CONTROLTYPE_MUX,
                     {0x00010000, 0x00010001, 0x00010002, 0x00010003}, {0, 0, 1, 0}),
                Volume(14, 2, 45000)}),
      std::move(recording)));

  device.Destinations.push_back(MakeDestination(
      2, MakeLine(0xFFFF0002, "Voice Commands", 1, {Volume(19, 1, 20000), Mute(20, false)}), {}));
  device.Caps.cDestinations = static_cast<std::uint32_t>(device.Destinations.size());
  return device;
}

Device SimpleDevice(const std::string& name, std::uint32_t level) {
  Device device;
  device.Caps.wMid = 1;
  SetText(device.Caps.szPname, name);
  device.Destinations.push_back(MakeDestination(
      0, MakeLine(0xFFFF0000, "Master Volume", 2, {Volume(1, 2, level), Mute(2, false)}), {}));
  device.Caps.cDestinations = 1;
  return device;
}

// Null for a handle that was never opened, was closed, or whose device was removed. The pointer is
// good only until Devices changes.
Device* SimMixerDriver::DeviceOf(MixerHandle handle) {
  const auto it = OpenHandles.find(handle);
  return it == OpenHandles.end() ? nullptr : &Devices[it->second.first];
}

// The two failure counters run independently. With FailNotifyOpens at 1, the first open with
// notification fails, a plain open still works, and the next open with notification succeeds.
// Attempts that fail this way are logged in Opens, but an index out of range is not; handle is
// written only on success.
MMResult SimMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  if (device >= Devices.size()) return MMSYSERR_BADDEVICEID;
  int& failures = notify ? Devices[device].FailNotifyOpens : Devices[device].FailPlainOpens;
  if (failures > 0) {
    --failures;
    Opens.push_back({device, notify, false});
    return MMSYSERR_ERROR;
  }
  handle = nextHandle_++;
  OpenHandles[handle] = {device, notify};
  Opens.push_back({device, notify, true});
  return MMSYSERR_NOERROR;
}

// The call is logged even when the handle is unknown. Notifications already queued for the handle
// stay in the queue.
MMResult SimMixerDriver::Close(MixerHandle handle) {
  Closes.push_back(handle);
  return OpenHandles.erase(handle) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMResult SimMixerDriver::GetDevCaps(std::uint32_t device, MixerCaps& caps) {
  if (device >= Devices.size()) return MMSYSERR_BADDEVICEID;
  caps = Devices[device].Caps;
  return MMSYSERR_NOERROR;
}

MMResult SimMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                            MixerLine& line) {
  Device* device = DeviceOf(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (destination >= device->Destinations.size()) return MIXERR_INVALLINE;
  if (device->Destinations[destination].FailInfo) return MMSYSERR_ERROR;
  line = device->Destinations[destination].Info;
  return MMSYSERR_NOERROR;
}

MMResult SimMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                       std::uint32_t source, MixerLine& line) {
  Device* device = DeviceOf(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (destination >= device->Destinations.size()) return MIXERR_INVALLINE;
  auto& sources = device->Destinations[destination].Sources;
  if (source >= sources.size()) return MIXERR_INVALLINE;
  if (sources[source].FailInfo) return MMSYSERR_ERROR;
  line = sources[source].Info;
  return MMSYSERR_NOERROR;
}

// A destination is compared before its own sources, and the first match wins. Null means no line
// has the id.
Line* SimMixerDriver::FindLine(Device& device, std::uint32_t lineId) {
  for (Destination& d : device.Destinations) {
    if (d.Info.dwLineID == lineId) return &d;
    for (Line& s : d.Sources) {
      if (s.Info.dwLineID == lineId) return &s;
    }
  }
  return nullptr;
}

MMResult SimMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                         std::uint32_t count, MixerControl* controls) {
  Device* device = DeviceOf(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  Line* line = FindLine(*device, lineId);
  if (!line) return MIXERR_INVALLINE;
  // The count must equal the line's number of controls exactly; the caller's array needs room for
  // that many.
  if (line->FailControls || count != line->Controls.size()) return MMSYSERR_INVALPARAM;
  for (std::uint32_t i = 0; i < count; ++i) controls[i] = line->Controls[i].Info;
  return MMSYSERR_NOERROR;
}

// The device index is not checked here, so it must be in range. Null means that no control has the
// id.
Control* SimMixerDriver::FindControl(std::uint32_t device, std::uint32_t controlId) {
  for (Destination& d : Devices[device].Destinations) {
    for (Control& c : d.Controls) {
      if (c.Info.dwControlID == controlId) return &c;
    }
    for (Line& s : d.Sources) {
      for (Control& c : s.Controls) {
        if (c.Info.dwControlID == controlId) return &c;
      }
    }
  }
  return nullptr;
}

namespace {

// A control that is not a list has zero items in its Info but still holds one value per channel,
// so zero counts as one. This also keeps the division below from dividing by zero.
std::uint32_t Items(const Control& c) {
  return std::max<std::uint32_t>(1, c.Info.cMultipleItems);
}
// Derived from the data rather than from the line: eight values over four items are two channels,
// and a uniform control gives one.
std::uint32_t StoredChannels(const Control& c) {
  return static_cast<std::uint32_t>(c.Values.size()) / Items(c);
}

}  // namespace

MMResult SimMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                   std::uint32_t* values) {
  // Counted before any check, so failed requests are included.
  ++ValueRequests;
  Device* device = DeviceOf(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  // DeviceOf has already found the handle, so the lookup with [] cannot add an entry.
  Control* c = FindControl(OpenHandles[handle].first, details.dwControlID);
  if (!c) return MIXERR_INVALCONTROL;
  if (c->FailValues) return MMSYSERR_ERROR;
  const std::uint32_t items = Items(*c);
  if (std::max<std::uint32_t>(1, details.cMultipleItems) != items) return MMSYSERR_INVALPARAM;
  // One channel is accepted for any control and yields the first channel's values. Any other count
  // must match what is stored: a stereo volume answers 1 or 2, not 3.
  if (details.cChannels != 1 && details.cChannels != StoredChannels(*c)) return MMSYSERR_INVALPARAM;
  std::copy_n(c->Values.begin(), details.cChannels * items, values);
  return MMSYSERR_NOERROR;
}

MMResult SimMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails& details,
                                      MixerListText* texts) {
  Device* device = DeviceOf(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  Control* c = FindControl(OpenHandles[handle].first, details.dwControlID);
  if (!c) return MIXERR_INVALCONTROL;
  if (c->FailTexts || c->Texts.empty()) return MMSYSERR_ERROR;
  // Unlike the value calls, the item count is compared as given, with no reading of zero as one.
  if (details.cMultipleItems != c->Info.cMultipleItems) return MMSYSERR_INVALPARAM;
  const std::size_t count = std::size_t{details.cChannels} * details.cMultipleItems;
  if (count > c->Texts.size()) return MMSYSERR_INVALPARAM;
  std::copy_n(c->Texts.begin(), count, texts);
  return MMSYSERR_NOERROR;
}

MMResult SimMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                   const std::uint32_t* values) {
  Device* device = DeviceOf(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  const std::uint32_t deviceIndex = OpenHandles[handle].first;
  Control* c = FindControl(deviceIndex, details.dwControlID);
  if (!c) return MIXERR_INVALCONTROL;
  const std::uint32_t items = Items(*c);
  // Recorded before the remaining checks, so a test also sees sets that are then refused. The
  // caller's array must hold channels x items values even for those.
  Sets.push_back({details.dwControlID, details.cChannels, details.cMultipleItems,
                  std::vector<std::uint32_t>(values, values + details.cChannels * items)});
  if (c->FailSet) return MMSYSERR_ERROR;
  if (std::max<std::uint32_t>(1, details.cMultipleItems) != items) return MMSYSERR_INVALPARAM;
  const std::uint32_t stored = StoredChannels(*c);
  if (details.cChannels == stored) {
    std::copy_n(values, stored * items, c->Values.begin());
  } else if (details.cChannels == 1) {
    // One channel's values go to every stored channel: setting a stereo volume with {10000} leaves
    // {10000, 10000}.
    for (std::uint32_t ch = 0; ch < stored; ++ch)
      std::copy_n(values, items, c->Values.begin() + ch * items);
  } else {
    return MMSYSERR_INVALPARAM;
  }
  // The handle that made the change is told as well if it was opened with notification, even when
  // the values did not differ.
  QueueChange(deviceIndex, MM_MIXM_CONTROL_CHANGE, details.dwControlID);
  return MMSYSERR_NOERROR;
}

// Adds one entry per notifying handle of the device, in ascending handle order. Nothing reaches
// the sink until Pump runs.
void SimMixerDriver::QueueChange(std::uint32_t device, std::uint32_t message, std::uint32_t id) {
  for (const auto& [handle, open] : OpenHandles) {
    if (open.first == device && open.second) Queue.push_back({message, handle, id});
  }
}

// The control must exist. The vector replaces the stored one whole, so its length should stay
// channels x items, since StoredChannels is computed from it. The change is not logged in Sets,
// and FailSet does not stop it.
void SimMixerDriver::ChangeFromOutside(std::uint32_t device, std::uint32_t controlId,
                                       const std::vector<std::uint32_t>& values) {
  FindControl(device, controlId)->Values = values;
  QueueChange(device, MM_MIXM_CONTROL_CHANGE, controlId);
}

void SimMixerDriver::LineChangeFromOutside(std::uint32_t device, std::uint32_t lineId) {
  QueueChange(device, MM_MIXM_LINE_CHANGE, lineId);
}

void SimMixerDriver::RemoveDevice(std::uint32_t device) {
  if (device >= Devices.size()) return;
  Devices.erase(Devices.begin() + device);
  // With three devices and the middle one removed, handles on device 0 stay, those on 1 are
  // erased, and those on 2 now point to 1.
  for (auto it = OpenHandles.begin(); it != OpenHandles.end();) {
    if (it->second.first == device) {
      it = OpenHandles.erase(it);  // a dead handle: every call with it fails
      continue;
    }
    if (it->second.first > device) --it->second.first;
    ++it;
  }
  // Must follow the loop above, since it drops each notification whose handle is no longer open.
  std::erase_if(Queue, [this](const Notification& n) { return !OpenHandles.count(n.Handle); });
}

void SimMixerDriver::InsertDevice(std::uint32_t position, Device device) {
  // A position past the end appends the device.
  position = std::min<std::uint32_t>(position, static_cast<std::uint32_t>(Devices.size()));
  Devices.insert(Devices.begin() + position, std::move(device));
  // Handles keep following their own device: after an insert at 0, a handle on device 0 refers to
  // device 1.
  for (auto& [handle, open] : OpenHandles) {
    if (open.first >= position) ++open.first;
  }
}

int SimMixerDriver::Pump() {
  int delivered = 0;
  while (!Queue.empty()) {
    // Copied and removed before the sink runs, because the sink may call the driver and change the
    // queue. Changes it causes are delivered in this same Pump and counted too.
    const Notification n = Queue.front();
    Queue.pop_front();
    Notify(n.Message, n.Handle, n.Id);
    ++delivered;
  }
  return delivered;
}

}  // namespace sim
