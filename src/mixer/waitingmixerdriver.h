#pragma once
// A driver that serves through a stand-in while the one wanted cannot be had yet (the audio
// service still starting at logon), asks for it again on a timer, soon at first, then less often
// and not for ever, and once it is had serves through it. The switch is a change of the device
// list: the sink is told MixerDevicesChanged, and handles of the stand-in fail until closed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "mixer/forwardingdriver.h"

namespace ui {
class TrayRetries;
}

namespace mixer {

class WaitingMixerDriver : public ForwardingMixerDriver {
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
  MixerDriver& Current() const { return Inner(); }

  // Passed on to the driver wanted once it serves. While the stand-in serves, one attempt at
  // once, and when it is not yet, a fresh round of them: the service may have come meanwhile.
  void SystemResumed() override;
  // Passed on, and kept for the driver wanted, which comes without them.
  void SetDefaultDeviceNames(const std::string& output, const std::string& input) override;

  // Our own handles, each standing for one of the driver that served when it was opened.
  MMResult Open(std::uint32_t device, bool notify, MixerHandle& handle) override;
  MMResult Close(MixerHandle handle) override;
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

 protected:
  // Asks for Tick once after the milliseconds given; 0 cancels what was asked for.
  virtual void Arm(unsigned milliseconds) = 0;
  // A notification of the driver serving, its handle named as ours.
  void Relay(std::uint32_t message, MixerHandle handle, std::uint32_t id,
             ChangeOrigin origin) override;

 private:
  // An open handle as the driver serving gave it, and which driver that was.
  struct Opened {
    MixerHandle Handle = 0;
    unsigned Generation = 0;
  };

  // One attempt; true when it asks for no more (had, or no for good).
  bool Try();
  void ScheduleNext();
  // The current driver's handle behind one of ours; false for an unknown one or one of a driver
  // replaced since.
  MMResult Translate(MixerHandle handle, MixerHandle& inner) const;
  // The call with the current driver's handle behind ours, or why there is none.
  template <typename Call>
  MMResult Through(MixerHandle handle, Call call) {
    MixerHandle inner = 0;
    const MMResult found = Translate(handle, inner);
    return found != MMSYSERR_NOERROR ? found : call(inner);
  }

  Attempt attempt_;
  std::unique_ptr<ui::TrayRetries> retries_;
  bool arrived_ = false;
  bool waiting_ = false;
  unsigned generation_ = 0;
  std::map<MixerHandle, Opened> handles_;
  MixerHandle nextHandle_ = 1;
  // The default device names given, output and input; none until given.
  std::optional<std::pair<std::string, std::string>> defaultNames_;
};

}  // namespace mixer
