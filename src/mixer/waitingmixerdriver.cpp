/*
 * Hands out handles of its own and keeps, for each, the inner driver's handle and the generation
 * it was opened in. Calls go inward through Translate, notifications come outward through Relay,
 * which searches the same map the other way. When an attempt succeeds, Try puts the new driver in
 * place and raises generation_, which makes the older handles stale at once without touching the
 * map. Start, Tick and ScheduleNext keep the attempts going until then.
 */
#include "mixer/waitingmixerdriver.h"

#include <utility>

#include "ui/trayicon.h"

namespace mixer {

WaitingMixerDriver::WaitingMixerDriver(std::unique_ptr<MixerDriver> standIn, Attempt attempt)
    : ForwardingMixerDriver(std::move(standIn)),
      attempt_(std::move(attempt)),
      retries_(std::make_unique<ui::TrayRetries>()) {}

// Defined here because the header only declares ui::TrayRetries, and unique_ptr needs the complete
// type to delete it.
WaitingMixerDriver::~WaitingMixerDriver() = default;

void WaitingMixerDriver::Start() {
  if (!waiting_ && !arrived_) ScheduleNext();
}

void WaitingMixerDriver::Relay(std::uint32_t message, MixerHandle handle, std::uint32_t id,
                               ChangeOrigin origin) {
  // Zero stands for no handle, as in the device list notice Try sends, so there is nothing to
  // translate.
  if (handle == 0) {
    ForwardingMixerDriver::Relay(message, 0, id, origin);
    return;
  }
  for (const auto& [ours, opened] : handles_) {
    if (opened.Generation == generation_ && opened.Handle == handle) {
      ForwardingMixerDriver::Relay(message, ours, id, origin);
      return;
    }
  }
}

void WaitingMixerDriver::ScheduleNext() {
  const unsigned delay = retries_->Refused();
  waiting_ = delay != 0;
  if (waiting_) Arm(delay);
}

bool WaitingMixerDriver::Try() {
  Outcome outcome = attempt_ ? attempt_() : Outcome{};
  if (!outcome.Driver) return !outcome.Later;
  arrived_ = true;
  // The stand-in's handles stay ours until closed, failing; its driver goes now.
  ForwardTo(std::move(outcome.Driver));
  // Raised before Notify, so a sink that reacts by using an old handle gets MMSYSERR_NODRIVER and
  // does not reach the new driver with it.
  ++generation_;
  if (defaultNames_) Inner().SetDefaultDeviceNames(defaultNames_->first, defaultNames_->second);
  Notify(MixerDevicesChanged, 0, 0);
  return true;
}

void WaitingMixerDriver::Tick() {
  if (!waiting_ || arrived_) return;
  waiting_ = false;
  if (!Try()) ScheduleNext();
}

void WaitingMixerDriver::SystemResumed() {
  ForwardingMixerDriver::SystemResumed();
  if (arrived_) return;
  // A Tick still pending would make a second attempt besides this one.
  if (waiting_) Arm(0);
  waiting_ = false;
  if (Try()) return;
  retries_->Reset();
  ScheduleNext();
}

void WaitingMixerDriver::SetDefaultDeviceNames(const std::string& output,
                                               const std::string& input) {
  defaultNames_.emplace(output, input);
  ForwardingMixerDriver::SetDefaultDeviceNames(output, input);
}

// A handle unknown or already closed gives MMSYSERR_INVALHANDLE, one opened before the driver was
// replaced MMSYSERR_NODRIVER. inner is written only on success.
MMResult WaitingMixerDriver::Translate(MixerHandle handle, MixerHandle& inner) const {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return MMSYSERR_INVALHANDLE;
  if (it->second.Generation != generation_) return MMSYSERR_NODRIVER;
  inner = it->second.Handle;
  return MMSYSERR_NOERROR;
}

MMResult WaitingMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  MixerHandle inner = 0;
  const MMResult result = ForwardingMixerDriver::Open(device, notify, inner);
  if (result != MMSYSERR_NOERROR) return result;
  // Numbers count up from 1 and are not handed out again after Close, and 0 stays free to mean no
  // handle in Relay. A failed open uses up no number.
  handle = nextHandle_++;
  handles_[handle] = Opened{inner, generation_};
  return MMSYSERR_NOERROR;
}

MMResult WaitingMixerDriver::Close(MixerHandle handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return MMSYSERR_INVALHANDLE;
  // Copied, since the erase destroys the entry. The handle is gone for the caller whatever the
  // inner Close then returns.
  const Opened opened = it->second;
  handles_.erase(it);
  // A handle of a driver replaced went with it.
  return opened.Generation == generation_ ? ForwardingMixerDriver::Close(opened.Handle)
                                          : MMSYSERR_NOERROR;
}

// The lambda runs only when Translate finds a current handle; otherwise its error is returned and
// line stays untouched. The calls below work the same way.
MMResult WaitingMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                                MixerLine& line) {
  return Through(handle, [&](MixerHandle inner) {
    return ForwardingMixerDriver::GetDestinationInfo(inner, destination, line);
  });
}

MMResult WaitingMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                           std::uint32_t source, MixerLine& line) {
  return Through(handle, [&](MixerHandle inner) {
    return ForwardingMixerDriver::GetSourceInfo(inner, destination, source, line);
  });
}

MMResult WaitingMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                             std::uint32_t count, MixerControl* controls) {
  return Through(handle, [&](MixerHandle inner) {
    return ForwardingMixerDriver::GetLineControls(inner, lineId, count, controls);
  });
}

MMResult WaitingMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                       std::uint32_t* values) {
  return Through(handle, [&](MixerHandle inner) {
    return ForwardingMixerDriver::GetValues(inner, details, values);
  });
}

MMResult WaitingMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails& details,
                                          MixerListText* texts) {
  return Through(handle, [&](MixerHandle inner) {
    return ForwardingMixerDriver::GetListTexts(inner, details, texts);
  });
}

MMResult WaitingMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                       const std::uint32_t* values) {
  return Through(handle, [&](MixerHandle inner) {
    return ForwardingMixerDriver::SetValues(inner, details, values);
  });
}

}  // namespace mixer
