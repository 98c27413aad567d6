/*
 * Sends each driver call down unchanged through inner_ and returns the inner driver's result as it
 * came. Notifications travel the other way: Listen installs a sink on the inner driver, the sink
 * hands each message to the virtual Relay, and Relay passes it to Notify. Both directions depend
 * on inner_, while owned_ holds a driver only when this object must destroy it. A change of inner
 * driver therefore clears the old sink first, then moves the pointer, then listens again.
 */
#include "mixer/forwardingdriver.h"

#include <utility>

namespace mixer {

ForwardingMixerDriver::ForwardingMixerDriver(MixerDriver& inner) : inner_(&inner) {
  Listen();
}

// owned_ is declared before inner_ in the class, so it is already filled when inner_ takes its
// pointer; swapping the two members would break this. The argument must not be null, as Listen
// uses it at once.
ForwardingMixerDriver::ForwardingMixerDriver(std::unique_ptr<MixerDriver> inner)
    : owned_(std::move(inner)), inner_(owned_.get()) {
  Listen();
}

ForwardingMixerDriver::~ForwardingMixerDriver() {
  // The sink captures this, so it must be gone before this object is. Members are destroyed after
  // this body, so an owned driver is still alive here.
  inner_->SetNotifySink(nullptr);
}

void ForwardingMixerDriver::Listen() {
  // The origin is the inner driver's only while its sink runs: read it there.
  inner_->SetNotifySink([this](std::uint32_t message, MixerHandle handle, std::uint32_t id) {
    Relay(message, handle, id, inner_->NotifiedOrigin());
  });
}

void ForwardingMixerDriver::ForwardTo(std::unique_ptr<MixerDriver> next) {
  inner_->SetNotifySink(nullptr);
  // previous keeps an owned old driver alive until the function returns, when the new one is
  // already in place and listened to. If the old one was borrowed, owned_ was empty and nothing is
  // destroyed. next must not be null, since Listen dereferences it.
  std::unique_ptr<MixerDriver> previous = std::exchange(owned_, std::move(next));
  inner_ = owned_.get();
  Listen();
}

void ForwardingMixerDriver::Relay(std::uint32_t message, MixerHandle handle, std::uint32_t id,
                                  ChangeOrigin origin) {
  Notify(message, handle, id, origin);
}

std::uint32_t ForwardingMixerDriver::GetNumDevs() {
  return inner_->GetNumDevs();
}

MMResult ForwardingMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  return inner_->Open(device, notify, handle);
}

// Handles are not translated: one opened before ForwardTo reaches the new driver as it stands.
MMResult ForwardingMixerDriver::Close(MixerHandle handle) {
  return inner_->Close(handle);
}

MMResult ForwardingMixerDriver::GetDevCaps(std::uint32_t device, MixerCaps& caps) {
  return inner_->GetDevCaps(device, caps);
}

MMResult ForwardingMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                                   MixerLine& line) {
  return inner_->GetDestinationInfo(handle, destination, line);
}

MMResult ForwardingMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                              std::uint32_t source, MixerLine& line) {
  return inner_->GetSourceInfo(handle, destination, source, line);
}

MMResult ForwardingMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                                std::uint32_t count, MixerControl* controls) {
  return inner_->GetLineControls(handle, lineId, count, controls);
}

MMResult ForwardingMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                          std::uint32_t* values) {
  return inner_->GetValues(handle, details, values);
}

MMResult ForwardingMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails& details,
                                             MixerListText* texts) {
  return inner_->GetListTexts(handle, details, texts);
}

MMResult ForwardingMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                          const std::uint32_t* values) {
  return inner_->SetValues(handle, details, values);
}

void ForwardingMixerDriver::SetDefaultDeviceNames(const std::string& output,
                                                  const std::string& input) {
  inner_->SetDefaultDeviceNames(output, input);
}

std::string ForwardingMixerDriver::DeviceIdentity(std::uint32_t device) {
  return inner_->DeviceIdentity(device);
}

std::string ForwardingMixerDriver::LineIdentity(std::uint32_t device, std::uint32_t destination,
                                                std::int32_t connection) {
  return inner_->LineIdentity(device, destination, connection);
}

bool ForwardingMixerDriver::ListEndpoints(EndpointChoices& choices) {
  return inner_->ListEndpoints(choices);
}

void ForwardingMixerDriver::SystemResumed() {
  inner_->SystemResumed();
}

}  // namespace mixer
