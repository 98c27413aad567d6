#pragma once
// A mixer driver that passes every call to another and writes each failed one to the diagnostic
// log with its result code. Put in front of the real driver only while the log is on, so that an
// ordinary run pays nothing for it.

#include <memory>

#include "mixer/forwardingdriver.h"

namespace mixer {

class LoggedMixerDriver : public ForwardingMixerDriver {
 public:
  explicit LoggedMixerDriver(std::unique_ptr<MixerDriver> inner);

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
  void SystemResumed() override;

 protected:
  // A change of the device list is logged with the number of devices after it.
  void Relay(std::uint32_t message, MixerHandle handle, std::uint32_t id,
             ChangeOrigin origin) override;
};

}  // namespace mixer
