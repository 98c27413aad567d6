#pragma once
// What both kinds of lines (over the mixer, over the endpoints) do alike: they tell their news
// to their subscribers, and switch Windows' default devices through the policy.

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mixer/defaultendpoint.h"
#include "mixer/deviceswitch.h"
#include "mixer/linesnews.h"
#include "sound/lines.h"

namespace mixer {

class SharedLines : public sound::Lines {
 public:
  void SubscribeValues(sound::LinesObserver& observer) override { news_.SubscribeValues(observer); }
  void SubscribeDevices(sound::LinesObserver& observer, sound::DeviceStep step) override {
    news_.SubscribeDevices(observer, step);
  }
  void Unsubscribe(sound::LinesObserver& observer) override { news_.Unsubscribe(observer); }

  // Every device's programs' lines, device by device.
  std::vector<sound::ListedLine> AllProgramLines() override {
    std::vector<sound::ListedLine> lines;
    for (int device = 0; device < DeviceCount(); ++device) {
      std::vector<sound::ListedLine> more = ProgramLinesOf(device);
      lines.insert(lines.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
    }
    return lines;
  }

  bool CanSwitchDevices() override { return switch_.Available(); }
  std::vector<sound::DeviceEntry> Devices(sound::Flow flow) override {
    return switch_.Entries(flow);
  }
  std::optional<sound::DeviceEntry> NextDevice(sound::Flow flow) override {
    return switch_.Next(flow);
  }
  sound::SwitchOutcome MakeDefault(const std::string& id, sound::Flow flow) override {
    return switch_.MakeDefault(id, flow);
  }

 protected:
  // list gives the endpoints behind the devices (none under winmm); policy may be null.
  SharedLines(DeviceSwitch::ListChoices list, DefaultEndpointPolicy* policy)
      : switch_(std::move(list), policy) {}
  LinesNews& News() { return news_; }
  // The programs' lines of one device, in list order; none where programs are not told apart.
  virtual std::vector<sound::ListedLine> ProgramLinesOf(std::int32_t device) = 0;

 private:
  DeviceSwitch switch_;
  LinesNews news_;
};

}  // namespace mixer
