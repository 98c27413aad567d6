/*
 * Opens one mixer device and reads its whole tree in one pass: each constructor queries the driver
 * for its own level and builds the level beneath it. The driver, handle and capabilities are
 * reached through the TAudioMixer passed down, so they must be set before the tree is built.
 * Notifications arrive through the driver's sink and go on to the callbacks; a changed device list
 * first closes, recounts and reopens.
 */
#include "mixer/audiomixer.h"

#include <algorithm>

namespace mixer {

TMixerControls::TMixerControls(TAudioMixer& owner, const MixerLine& line) {
  // A count above the limit leaves the list empty, whereas the lists of lines are cut at their
  // limit.
  if (line.cControls == 0 || line.cControls > MaxLineControls) return;
  ControlBlock.resize(line.cControls);
  const MMResult result = owner.Driver().GetLineControls(owner.Handle(), line.dwLineID,
                                                         line.cControls, ControlBlock.data());
  if (result != MMSYSERR_NOERROR) return;
  // The list points into ControlBlock, so the block must not be resized from here on. It gets no
  // OnFreeItem, as the block owns the controls.
  for (MixerControl& control : ControlBlock) ControlList.Add(&control);
}

TMixerConnection::TMixerConnection(TAudioMixer& owner, const MixerLine& line)
    : LineInfo(line), LineControls(std::make_unique<TMixerControls>(owner, line)) {}

TMixerConnections::TMixerConnections(TAudioMixer& owner, const MixerLine& destination) {
  ConnectionList.OnFreeItem = [](void* item) { delete static_cast<TMixerConnection*>(item); };
  MixerLine line;
  line.dwDestination = destination.dwDestination;
  const std::uint32_t count = std::min(destination.cConnections, MaxListedLines);
  for (std::uint32_t j = 0; j < count; ++j) {
    line.dwSource = j;
    // A list position need not equal dwSource: if source 1 of 0, 1 and 2 fails, source 2 stands at
    // position 1.
    if (owner.Driver().GetSourceInfo(owner.Handle(), destination.dwDestination, j, line) ==
        MMSYSERR_NOERROR) {
      ConnectionList.Add(new TMixerConnection(owner, line));
    }
  }
}

// The connections are built before the destination's own controls.
TMixerDestination::TMixerDestination(TAudioMixer& owner, const MixerLine& line)
    : LineInfo(line), LineConnections(std::make_unique<TMixerConnections>(owner, LineInfo)) {
  LineControls = std::make_unique<TMixerControls>(owner, line);
}

TMixerDestination::~TMixerDestination() {
  // Explicit, because the members' own destruction would run in reverse order of declaration and
  // free the connections first.
  LineControls.reset();
  LineConnections.reset();
}

TMixerDestinations::TMixerDestinations(TAudioMixer* owner) {
  DestinationList.OnFreeItem = [](void* item) { delete static_cast<TMixerDestination*>(item); };
  if (!owner) return;
  const std::uint32_t count = std::min(owner->Caps().cDestinations, MaxListedLines);
  for (std::uint32_t i = 0; i < count; ++i) {
    MixerLine line;
    line.dwDestination = i;
    if (owner->Driver().GetDestinationInfo(owner->Handle(), i, line) == MMSYSERR_NOERROR) {
      DestinationList.Add(new TMixerDestination(*owner, line));
    }
  }
}

TAudioMixer::TAudioMixer(ui::Form* owner, std::string name, MixerDriver& driver)
    : ui::Component(owner, std::move(name)), driver_(driver) {
  driver_.SetNotifySink([this](std::uint32_t message, MixerHandle handle, std::uint32_t id) {
    NotifyWndProc(message, handle, id);
  });
  CountDevices();
  mixerId_ = -1;
  if (deviceCount_ == 0) {
    mixerDestinations_ = std::make_unique<TMixerDestinations>(nullptr);
  } else {
    SetMixerId(0);
  }
}

TAudioMixer::~TAudioMixer() {
  CloseMixer();
  // The sink captures this object, so it must be gone before the object is.
  driver_.SetNotifySink(nullptr);
}

void TAudioMixer::CountDevices() {
  const std::uint32_t count = driver_.GetNumDevs();
  // Capped so that the cast cannot turn negative: 0xFFFFFFFF would become -1.
  deviceCount_ = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(count);
}

void TAudioMixer::DevicesChanged() {
  // Kept first, since CloseMixer sets mixerId_ to -1.
  const std::int32_t open = mixerId_;
  CloseMixer();
  CountDevices();
  if (deviceCount_ == 0) {
    mixerDestinations_ = std::make_unique<TMixerDestinations>(nullptr);
  } else {
    // With device 3 open and two devices left, device 1 is opened; with none open, -1 becomes 0.
    SetMixerId(std::clamp(open, 0, deviceCount_ - 1));
  }
  if (OnDevicesChange) OnDevicesChange(*this);
}

// Leaves mixerDestinations_ null, so a caller that carries on must put a new list there. mixerId_,
// not the handle, tells whether a device is open.
void TAudioMixer::CloseMixer() {
  if (mixerId_ >= 0) {
    driver_.Close(mixerHandle_);
    mixerId_ = -1;
  }
  mixerDestinations_.reset();
}

void TAudioMixer::SetMixerId(std::int32_t id) {
  if (id < 0 || id >= deviceCount_) return;
  CloseMixer();
  const auto device = static_cast<std::uint32_t>(id);
  MixerHandle handle = 0;
  // The notification window is asked for twice before the device is taken without it.
  MMResult result = driver_.Open(device, true, handle);
  if (result != MMSYSERR_NOERROR) result = driver_.Open(device, true, handle);
  if (result != MMSYSERR_NOERROR) result = driver_.Open(device, false, handle);
  if (result != MMSYSERR_NOERROR) {
    mixerId_ = -1;
    mixerDestinations_ = std::make_unique<TMixerDestinations>(nullptr);
    return;
  }
  mixerHandle_ = handle;
  mixerId_ = id;
  driver_.GetDevCaps(device, mixerCaps_);
  productName_ = GetText(mixerCaps_.szPname);
  // Last, because building the tree reads the handle and mixerCaps_ set above.
  mixerDestinations_ = std::make_unique<TMixerDestinations>(this);
}

bool TAudioMixer::NotifyWndProc(std::uint32_t message, MixerHandle wParam, std::uint32_t lParam) {
  // The callbacks take a 32-bit handle, so only the low 32 bits are passed on.
  const auto mixerH = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
  const auto id = static_cast<std::int32_t>(lParam);
  switch (message) {
    case MM_MIXM_LINE_CHANGE:
      if (OnLineChange) OnLineChange(*this, mixerH, id);
      return true;
    case MM_MIXM_CONTROL_CHANGE:
      if (OnControlChange) OnControlChange(*this, mixerH, id);
      return true;
    case MixerDevicesChanged:
      DevicesChanged();
      return true;
    default:
      return false;
  }
}

}  // namespace mixer
