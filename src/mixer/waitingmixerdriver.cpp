#include "mixer/waitingmixerdriver.h"

#include <utility>

#include "ui/trayicon.h"

namespace mixer {

WaitingMixerDriver::WaitingMixerDriver(std::unique_ptr<MixerDriver> standIn, Attempt attempt)
    : attempt_(std::move(attempt)), retries_(std::make_unique<ui::TrayRetries>()) {
  Serve(std::move(standIn));
}

WaitingMixerDriver::~WaitingMixerDriver() = default;

void WaitingMixerDriver::Start() {
  if (!waiting_ && !arrived_) ScheduleNext();
}

void WaitingMixerDriver::Serve(std::unique_ptr<MixerDriver> driver) {
  current_ = std::move(driver);
  ++generation_;
  const unsigned generation = generation_;
  current_->SetNotifySink(
      [this, generation](std::uint32_t message, MixerHandle handle, std::uint32_t id) {
        if (generation != generation_) return;
        if (handle == 0) {
          Notify(message, 0, id);
          return;
        }
        for (const auto& [ours, inner] : handles_) {
          if (inner.Generation == generation && inner.Handle == handle) {
            Notify(message, ours, id);
            return;
          }
        }
      });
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
  Serve(std::move(outcome.Driver));
  Notify(MixerDevicesChanged, 0, 0);
  return true;
}

void WaitingMixerDriver::Tick() {
  if (!waiting_ || arrived_) return;
  waiting_ = false;
  if (!Try()) ScheduleNext();
}

void WaitingMixerDriver::SystemResumed() {
  current_->SystemResumed();
  if (arrived_) return;
  if (waiting_) Arm(0);
  waiting_ = false;
  if (Try()) return;
  retries_->Reset();
  ScheduleNext();
}

MMResult WaitingMixerDriver::Translate(MixerHandle handle, MixerHandle& inner) const {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return MMSYSERR_INVALHANDLE;
  if (it->second.Generation != generation_) return MMSYSERR_NODRIVER;
  inner = it->second.Handle;
  return MMSYSERR_NOERROR;
}

std::uint32_t WaitingMixerDriver::GetNumDevs() {
  return current_->GetNumDevs();
}

MMResult WaitingMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  MixerHandle inner = 0;
  const MMResult result = current_->Open(device, notify, inner);
  if (result != MMSYSERR_NOERROR) return result;
  handle = nextHandle_++;
  handles_[handle] = Inner{inner, generation_};
  return MMSYSERR_NOERROR;
}

MMResult WaitingMixerDriver::Close(MixerHandle handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return MMSYSERR_INVALHANDLE;
  const Inner inner = it->second;
  handles_.erase(it);
  // A handle of a driver replaced went with it.
  return inner.Generation == generation_ ? current_->Close(inner.Handle) : MMSYSERR_NOERROR;
}

MMResult WaitingMixerDriver::GetDevCaps(std::uint32_t device, MixerCaps& caps) {
  return current_->GetDevCaps(device, caps);
}

MMResult WaitingMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                                MixerLine& line) {
  MixerHandle inner = 0;
  const MMResult found = Translate(handle, inner);
  return found != MMSYSERR_NOERROR ? found : current_->GetDestinationInfo(inner, destination, line);
}

MMResult WaitingMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                           std::uint32_t source, MixerLine& line) {
  MixerHandle inner = 0;
  const MMResult found = Translate(handle, inner);
  return found != MMSYSERR_NOERROR ? found
                                   : current_->GetSourceInfo(inner, destination, source, line);
}

MMResult WaitingMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                             std::uint32_t count, MixerControl* controls) {
  MixerHandle inner = 0;
  const MMResult found = Translate(handle, inner);
  return found != MMSYSERR_NOERROR ? found
                                   : current_->GetLineControls(inner, lineId, count, controls);
}

MMResult WaitingMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                       std::uint32_t* values) {
  MixerHandle inner = 0;
  const MMResult found = Translate(handle, inner);
  return found != MMSYSERR_NOERROR ? found : current_->GetValues(inner, details, values);
}

MMResult WaitingMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails& details,
                                          MixerListText* texts) {
  MixerHandle inner = 0;
  const MMResult found = Translate(handle, inner);
  return found != MMSYSERR_NOERROR ? found : current_->GetListTexts(inner, details, texts);
}

MMResult WaitingMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                       const std::uint32_t* values) {
  MixerHandle inner = 0;
  const MMResult found = Translate(handle, inner);
  return found != MMSYSERR_NOERROR ? found : current_->SetValues(inner, details, values);
}

bool WaitingMixerDriver::ListEndpoints(EndpointChoices& choices) {
  return current_->ListEndpoints(choices);
}

std::string WaitingMixerDriver::DeviceIdentity(std::uint32_t device) {
  return current_->DeviceIdentity(device);
}

std::string WaitingMixerDriver::LineIdentity(std::uint32_t device, std::uint32_t destination,
                                             std::int32_t connection) {
  return current_->LineIdentity(device, destination, connection);
}

}  // namespace mixer
