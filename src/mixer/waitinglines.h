#pragma once
// Lines that serve through a stand-in while the ones wanted cannot be had yet (Core Audio, its
// service still starting at logon), ask for them again on a timer, soon at first, then less often
// and not for ever, and once they are had serve through them. The switch is news of the devices:
// every step is told, and from then on the lines wanted tell their own news.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mixer/linesnews.h"
#include "sound/lines.h"

namespace ui {
class TrayRetries;
}

namespace mixer {

class WaitingLines : public sound::Lines, private sound::LinesObserver {
 public:
  struct Outcome {
    // The lines wanted; null when they cannot be had.
    std::unique_ptr<sound::Lines> Lines;
    // Not yet: worth asking again later (the service is starting). Otherwise the stand-in stays.
    bool Later = false;
  };
  using Attempt = std::function<Outcome()>;

  // The stand-in serves until the lines wanted are had.
  WaitingLines(std::unique_ptr<sound::Lines> standIn, Attempt attempt);
  ~WaitingLines() override;

  WaitingLines(const WaitingLines&) = delete;
  WaitingLines& operator=(const WaitingLines&) = delete;

  // Asks for the first attempt.
  void Start();
  // The time asked for has come: one attempt, and the next one asked for unless the lines were
  // had, said no for good, or the attempts are spent.
  void Tick();
  // Whether the lines wanted serve now.
  bool Arrived() const { return arrived_; }
  // Whether a Tick is asked for.
  bool Waiting() const { return waiting_; }
  sound::Lines& Current() const { return *current_; }

  int DeviceCount() override;
  bool IdentifiesDevices() override;
  std::vector<sound::ListedDevice> List() override;
  std::vector<sound::ListedLine> ProgramLines(const sound::LineId& line) override;
  std::vector<sound::ListedLine> AllProgramLines() override;
  std::optional<sound::ListedLine> Find(const sound::LineId& line) override;
  sound::LineId IdAtRecord(std::int32_t mixer, std::int32_t destination,
                           std::int32_t connection) override;
  std::string DeviceName(const sound::LineId& line) override;
  // Passed on, and kept for the lines wanted, which come without them.
  void SetTexts(const sound::ListingTexts& texts) override;

  bool Read(const sound::LineId& line, sound::LineState& state) override;
  void Write(const sound::LineId& line, const sound::LineState& state) override;
  std::string DeviceBehind(const sound::LineId& line) override;
  void Watch(const sound::LineId& line) override;

  void SubscribeValues(sound::LinesObserver& observer) override;
  void SubscribeDevices(sound::LinesObserver& observer, sound::DeviceStep step) override;
  void Unsubscribe(sound::LinesObserver& observer) override;

  bool CanSwitchDevices() override;
  std::vector<sound::DeviceEntry> Devices(sound::Flow flow) override;
  std::optional<sound::DeviceEntry> NextDevice(sound::Flow flow) override;
  sound::SwitchOutcome MakeDefault(const std::string& id, sound::Flow flow) override;

  // Passed on to the lines wanted once they serve. While the stand-in serves, one attempt at
  // once, and when it is not yet, a fresh round of them: the service may have come meanwhile.
  void SystemResumed() override;

 protected:
  // Asks for Tick once after the milliseconds given; 0 cancels what was asked for.
  virtual void Arm(unsigned milliseconds) = 0;

 private:
  // The news of the lines serving, passed on as it comes.
  void LinesChanged(const sound::News& news) override;
  void Follow(sound::Lines& lines);
  // One attempt; true when it asks for no more (had, or no for good).
  bool Try();
  void ScheduleNext();

  std::unique_ptr<sound::Lines> current_;
  Attempt attempt_;
  std::unique_ptr<ui::TrayRetries> retries_;
  bool arrived_ = false;
  bool waiting_ = false;
  std::optional<sound::ListingTexts> texts_;
  LinesNews news_;
};

}  // namespace mixer
