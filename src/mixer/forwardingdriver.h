#pragma once
// A mixer driver that passes every call to an inner driver and relays the inner's notifications
// to its own sink with their origin. The drivers put in front of another (logging, waiting for
// another driver, counting) derive from it and override only what they change, so a method added
// to MixerDriver is forwarded here once.

#include <cstdint>
#include <memory>
#include <string>

#include "mixer/mixerdriver.h"

namespace mixer {

class ForwardingMixerDriver : public MixerDriver {
 public:
  // Forwards to a driver that outlives this one.
  explicit ForwardingMixerDriver(MixerDriver& inner);
  // Forwards to a driver of its own.
  explicit ForwardingMixerDriver(std::unique_ptr<MixerDriver> inner);
  // The inner driver's sink is cleared: it may outlive this one.
  ~ForwardingMixerDriver() override;

  ForwardingMixerDriver(const ForwardingMixerDriver&) = delete;
  ForwardingMixerDriver& operator=(const ForwardingMixerDriver&) = delete;

  std::uint32_t GetNumDevs() override;
  MMResult Open(std::uint32_t device, bool notify, MixerHandle& handle) override;
  MMResult Close(MixerHandle handle) override;
  MMResult GetDevCaps(std::uint32_t device, MixerCaps& caps) override;
  MMResult GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                              MixerLine& line) override;
  MMResult GetSourceInfo(MixerHandle handle, std::uint32_t destination, std::uint32_t source,
                         MixerLine& line) override;
  MMResult GetLineControls(MixerHandle handle, std::uint32_t lineId, std::uint32_t count,
                           MixerControl* controls) override;
  MMResult GetValues(MixerHandle handle, const ControlDetails& details,
                     std::uint32_t* values) override;
  MMResult GetListTexts(MixerHandle handle, const ControlDetails& details,
                        MixerListText* texts) override;
  MMResult SetValues(MixerHandle handle, const ControlDetails& details,
                     const std::uint32_t* values) override;
  void SetDefaultDeviceNames(const std::string& output, const std::string& input) override;
  std::string DeviceIdentity(std::uint32_t device) override;
  std::string LineIdentity(std::uint32_t device, std::uint32_t destination,
                           std::int32_t connection) override;
  bool ListEndpoints(EndpointChoices& choices) override;
  void SystemResumed() override;

 protected:
  MixerDriver& Inner() const { return *inner_; }

  // From now on forwards to next, which this one owns; the inner driver before it is no longer
  // listened to and, if it was this one's, ends here.
  void ForwardTo(std::unique_ptr<MixerDriver> next);

  // One notification of the inner driver, passed on to the sink with its origin. An override
  // that logs, counts or translates it calls this one to pass it on.
  virtual void Relay(std::uint32_t message, MixerHandle handle, std::uint32_t id,
                     ChangeOrigin origin);

 private:
  void Listen();

  std::unique_ptr<MixerDriver> owned_;
  MixerDriver* inner_;
};

}  // namespace mixer
