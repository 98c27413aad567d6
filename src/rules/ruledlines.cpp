/*
 * Puts device rules between callers and an inner Lines. Writes go down through Write, which lowers
 * the volume to the device's cap; news comes up through LinesChanged, which answers a value report
 * by checking the watched device and other news by walking the whole listing in DevicesListed. An
 * arrival is a key that present_, the keys of the previous listing, lacks. The object subscribes
 * itself to inner when built and unsubscribes when destroyed, so inner must outlive it.
 */
#include "rules/ruledlines.h"

#include <algorithm>

#include "base/diaglog.h"

namespace rules {

namespace {

bool IsDeviceLine(const sound::LineId& line) {
  return !line.IsProgram() && line.Destination == 0 && line.Connection == -1;
}

// Destination, Connection and Program keep LineId's defaults. IsDeviceLine has to accept those
// defaults, or VolumeCap would report no cap for the result.
sound::LineId DeviceLineOf(const sound::LineId& line) {
  sound::LineId device;
  device.Device = line.Device;
  device.DeviceNumber = line.DeviceNumber;
  return device;
}

}  // namespace

std::string DeviceKey(const std::string& identity, std::int32_t number) {
  return identity.empty() ? "winmm:" + std::to_string(number) : identity;
}

RulesOf OptionsRules() {
  return []() -> const std::vector<TDeviceRule>& { return Options.DeviceRules; };
}

RuledLines::RuledLines(sound::Lines& inner, RulesOf rules)
    : inner_(inner), rules_(std::move(rules)) {
  inner_.SubscribeValues(*this);
  inner_.SubscribeDevices(*this, sound::DeviceStep::ResolveChoice);
  // What is there at start is no arrival.
  for (const sound::ListedDevice& device : inner_.List()) present_.insert(KeyOf(device.Id));
}

RuledLines::~RuledLines() {
  inner_.Unsubscribe(*this);
}

std::string RuledLines::KeyOf(const sound::LineId& line) {
  return DeviceKey(inner_.DeviceBehind(line), line.DeviceNumber);
}

// The first rule with the key wins. The pointer leads into the rules' own vector, so it must not
// be kept past a change of the rules.
const TDeviceRule* RuledLines::RuleOf(const sound::LineId& line) {
  // Without rules, no device is looked up at every write.
  if (rules_().empty()) return nullptr;
  const std::string key = KeyOf(line);
  for (const TDeviceRule& rule : rules_())
    if (rule.Device == key) return &rule;
  return nullptr;
}

// MaxVolume doubles as "no cap", which is why callers compare with it before holding anything.
int RuledLines::VolumeCap(const sound::LineId& line) {
  if (!IsDeviceLine(line)) return sound::MaxVolume;
  const TDeviceRule* rule = RuleOf(line);
  return rule && rule->Cap ? std::clamp(*rule->Cap, 0, sound::MaxVolume) : sound::MaxVolume;
}

void RuledLines::Write(const sound::LineId& line, const sound::LineState& state) {
  sound::LineState held = state;
  held.Volume = std::min(held.Volume, VolumeCap(line));
  inner_.Write(line, held);
}

void RuledLines::Watch(const sound::LineId& line) {
  watched_ = line;
  inner_.Watch(line);
}

void RuledLines::HoldCap(const sound::LineId& device, int cap) {
  sound::LineState state;
  // Strictly above, so the report caused by the write-back ends here: with a cap of 40, a level of
  // 70 is written as 40, and the next report reads 40 and writes nothing.
  if (!inner_.Read(device, state) || state.Volume <= cap) return;
  diag::Log([&] {
    return "device rule: " + KeyOf(device) + " at " + std::to_string(state.Volume) +
           ", above its cap " + std::to_string(cap) + "; written back";
  });
  state.Volume = cap;
  inner_.Write(device, state);
}

void RuledLines::HoldCaps() {
  for (const sound::ListedDevice& device : inner_.List()) {
    const int cap = VolumeCap(DeviceLineOf(device.Id));
    if (cap < sound::MaxVolume) HoldCap(DeviceLineOf(device.Id), cap);
  }
}

void RuledLines::LinesChanged(const sound::News& news) {
  if (news.What == sound::News::Kind::Values) {
    // Only the watched device reports; its own level is what a cap holds.
    if (!watched_) return;
    // The watched line may be a program's; the cap belongs to the device it plays on.
    const sound::LineId device = DeviceLineOf(*watched_);
    const int cap = VolumeCap(device);
    if (cap < sound::MaxVolume) HoldCap(device, cap);
    return;
  }
  DevicesListed(false);
}

void RuledLines::DevicesListed(bool everyOneArrived) {
  std::set<std::string> now;
  for (const sound::ListedDevice& listed : inner_.List()) {
    const sound::LineId device = DeviceLineOf(listed.Id);
    const std::string key = KeyOf(device);
    // A default device stands for an endpoint listed on its own: that one is the device.
    if (!now.insert(key).second) continue;
    const TDeviceRule* rule = RuleOf(device);
    if (!rule) continue;
    const bool arrived = everyOneArrived || !present_.contains(key);
    if (arrived && (rule->Arrival || rule->ArrivalMute)) {
      // Reading first keeps the parts of the state that the rule doesn't set, such as the balance.
      sound::LineState state;
      // A device that left again meanwhile is passed over.
      if (!inner_.Read(device, state)) continue;
      if (rule->Arrival) state.Volume = std::clamp(*rule->Arrival, 0, sound::MaxVolume);
      // Where IsSelect is set, Mute has the opposite sense, so an ArrivalMute of true is stored as
      // false.
      if (rule->ArrivalMute) state.Mute = state.IsSelect ? !*rule->ArrivalMute : *rule->ArrivalMute;
      diag::Log([&] {
        return "device rule: " + key + " arrived; level " + std::to_string(state.Volume) +
               (rule->ArrivalMute ? (*rule->ArrivalMute ? ", muted" : ", not muted") : "");
      });
      // Through this class's Write rather than inner_'s, so the cap holds on arrival too: an
      // arrival level of 80 under a cap of 50 is written as 50.
      Write(device, state);
    } else if (rule->Cap) {
      HoldCap(device, std::clamp(*rule->Cap, 0, sound::MaxVolume));
    }
  }
  // Replaced whole, and only after the loop has compared against the old set. A device that left
  // drops out here and counts as arrived when it returns.
  present_ = std::move(now);
}

void RuledLines::SystemResumed() {
  inner_.SystemResumed();
  DevicesListed(true);
}

}  // namespace rules
