#pragma once
// A driver that serves through a stand-in while the one wanted cannot be had yet (the audio
// service still starting at logon), asks for it again on a timer, soon at first, then less often
// and not for ever, and once it is had serves through it. The switch is a change of the device
// list: the sink is told MixerDevicesChanged, and handles of the stand-in fail until closed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "mixer/mixerdriver.h"

namespace ui {
class TrayRetries;
}

namespace mixer {

class WaitingMixerDriver : public MixerDriver {
 public:
  struct Outcome {
    // The driver wanted; null when it cannot be had.
    std::unique_ptr<MixerDriver> Driver;
    // Not yet: worth asking again later (the service is starting). Otherwise the stand-in stays.
    bool Later = false;
  };
  using Attempt = std::function<Outcome()>;

  // The stand-in serves until the driver wanted is had.
  WaitingMixerDriver(std::unique_ptr<MixerDriver> standIn, Attempt attempt);
  ~WaitingMixerDriver() override;

  WaitingMixerDriver(const WaitingMixerDriver&) = delete;
  WaitingMixerDriver& operator=(const WaitingMixerDriver&) = delete;

  // Asks for the first attempt.
  void Start();
  // The time asked for has come: one attempt, and the next one asked for unless the driver was
  // had, said no for good, or the attempts are spent.
  void Tick();
  // Whether the driver wanted serves now.
  bool Arrived() const { return arrived_; }
  // Whether a Tick is asked for.
  bool Waiting() const { return waiting_; }
  MixerDriver& Current() const { return *current_; }

  // Passed on to the driver wanted once it serves. While the stand-in serves, one attempt at
  // once, and when it is not yet, a fresh round of them: the service may have come meanwhile.
  void SystemResumed() override;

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
  bool ListEndpoints(EndpointChoices& choices) override;
  std::string DeviceIdentity(std::uint32_t device) override;
  std::string LineIdentity(std::uint32_t device, std::uint32_t destination,
                           std::int32_t connection) override;

 protected:
  // Asks for Tick once after the milliseconds given; 0 cancels what was asked for.
  virtual void Arm(unsigned milliseconds) = 0;

 private:
  // An open handle as the driver serving gave it, and which driver that was.
  struct Inner {
    MixerHandle Handle = 0;
    unsigned Generation = 0;
  };

  void Serve(std::unique_ptr<MixerDriver> driver);
  // One attempt; true when it asks for no more (had, or no for good).
  bool Try();
  void ScheduleNext();
  // The current driver's handle behind one of ours; false for an unknown one or one of a driver
  // replaced since.
  MMResult Translate(MixerHandle handle, MixerHandle& inner) const;

  std::unique_ptr<MixerDriver> current_;
  Attempt attempt_;
  std::unique_ptr<ui::TrayRetries> retries_;
  bool arrived_ = false;
  bool waiting_ = false;
  unsigned generation_ = 0;
  std::map<MixerHandle, Inner> handles_;
  MixerHandle nextHandle_ = 1;
};

}  // namespace mixer
