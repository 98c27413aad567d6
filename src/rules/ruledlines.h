#pragma once
// The lines under the user's rules for devices: a cap that no write passes and that a report
// above it is written back to, and a level (and mute) set when a device appears. Everything the
// program changes goes through here: the panel, the hot keys, the wheel, the ramp, scripts,
// scenes and remembered levels alike.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/options.h"
#include "sound/lines.h"

namespace rules {

// A device's key in the rules: its identity, or "winmm:N" where the driver names none.
std::string DeviceKey(const std::string& identity, std::int32_t number);

// The rules as they stand at each use.
using RulesOf = std::function<const std::vector<TDeviceRule>&()>;
// The rules of the process-wide options.
RulesOf OptionsRules();

class RuledLines : public sound::Lines, private sound::LinesObserver {
 public:
  // Takes inner's news first, so that a report above a cap is written back before anyone reads
  // it, and a device that appeared has its level before the chosen line is found again.
  RuledLines(sound::Lines& inner, RulesOf rules);
  ~RuledLines() override;
  RuledLines(const RuledLines&) = delete;
  RuledLines& operator=(const RuledLines&) = delete;

  sound::Lines& Inner() const { return inner_; }

  // The key of the device behind line.
  std::string KeyOf(const sound::LineId& line);
  // The rule of the device behind line; null when it has none.
  const TDeviceRule* RuleOf(const sound::LineId& line);

  int DeviceCount() override { return inner_.DeviceCount(); }
  bool IdentifiesDevices() override { return inner_.IdentifiesDevices(); }
  std::vector<sound::ListedDevice> List() override { return inner_.List(); }
  std::vector<sound::ListedLine> ProgramLines(const sound::LineId& line) override {
    return inner_.ProgramLines(line);
  }
  std::vector<sound::ListedLine> AllProgramLines() override { return inner_.AllProgramLines(); }
  std::optional<sound::ListedLine> Find(const sound::LineId& line) override {
    return inner_.Find(line);
  }
  sound::LineId IdAtRecord(std::int32_t mixer, std::int32_t destination,
                           std::int32_t connection) override {
    return inner_.IdAtRecord(mixer, destination, connection);
  }
  std::string DeviceName(const sound::LineId& line) override { return inner_.DeviceName(line); }
  void SetTexts(const sound::ListingTexts& texts) override { inner_.SetTexts(texts); }

  bool Read(const sound::LineId& line, sound::LineState& state) override {
    return inner_.Read(line, state);
  }
  // A device's own line is held to its cap.
  void Write(const sound::LineId& line, const sound::LineState& state) override;
  int VolumeCap(const sound::LineId& line) override;
  std::string DeviceBehind(const sound::LineId& line) override { return inner_.DeviceBehind(line); }
  void Watch(const sound::LineId& line) override;

  void SubscribeValues(sound::LinesObserver& observer) override {
    inner_.SubscribeValues(observer);
  }
  void SubscribeDevices(sound::LinesObserver& observer, sound::DeviceStep step) override {
    inner_.SubscribeDevices(observer, step);
  }
  void Unsubscribe(sound::LinesObserver& observer) override { inner_.Unsubscribe(observer); }

  bool CanSwitchDevices() override { return inner_.CanSwitchDevices(); }
  std::vector<sound::DeviceEntry> Devices(sound::Flow flow) override {
    return inner_.Devices(flow);
  }
  std::optional<sound::DeviceEntry> NextDevice(sound::Flow flow) override {
    return inner_.NextDevice(flow);
  }
  sound::SwitchOutcome MakeDefault(const std::string& id, sound::Flow flow) override {
    return inner_.MakeDefault(id, flow);
  }
  // After sleep every device counts as arrived: the rules' levels are set again.
  void SystemResumed() override;

  // Every listed device with a cap held to it now (a cap just set), as a report would be.
  void HoldCaps();

 private:
  void LinesChanged(const sound::News& news) override;
  // The devices listed now: those not listed before get their level on arrival, and each is held
  // to its cap.
  void DevicesListed(bool everyOneArrived);
  // Reads the device's own line and writes it back at its cap when it stands above.
  void HoldCap(const sound::LineId& device, int cap);

  sound::Lines& inner_;
  RulesOf rules_;
  std::optional<sound::LineId> watched_;
  std::set<std::string> present_;
};

}  // namespace rules
