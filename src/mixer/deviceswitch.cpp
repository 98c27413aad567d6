/*
 * Offers the endpoints of one flow as candidates for Windows' default and carries out a switch
 * through the policy. Each call reads the endpoints and defaults anew through list_, so nothing is
 * remembered between calls, and an entry from Next may be gone by the time MakeDefault gets its
 * id. The overloads in the lines' terms translate the flow, call the others and translate what
 * comes back.
 */
#include "mixer/deviceswitch.h"

#include <algorithm>
#include <utility>

namespace mixer {

namespace {

// In the order they are set; the communications role last, as it alone may be kept.
constexpr EndpointRole Roles[] = {EndpointRole::Console, EndpointRole::Multimedia,
                                  EndpointRole::Communications};

const std::string& DefaultOf(const EndpointChoices& choices, EndpointFlow flow) {
  return flow == EndpointFlow::Render ? choices.DefaultOutput : choices.DefaultInput;
}

EndpointFlow FlowOf(sound::Flow flow) {
  return flow == sound::Flow::Render ? EndpointFlow::Render : EndpointFlow::Capture;
}

sound::DeviceEntry EntryOf(const DeviceEntry& entry) {
  return {entry.Id, entry.Name, entry.Default};
}

}  // namespace

DeviceSwitch::DeviceSwitch(ListChoices list, DefaultEndpointPolicy* policy)
    : list_(std::move(list)), policy_(policy) {}

bool DeviceSwitch::Available() const {
  EndpointChoices choices;
  return policy_ && list_(choices) && policy_->Answers();
}

std::vector<DeviceEntry> DeviceSwitch::Entries(EndpointFlow flow) const {
  std::vector<DeviceEntry> entries;
  EndpointChoices choices;
  // The null check comes first, as Answers is called on the policy.
  if (!policy_ || !list_(choices) || !policy_->Answers()) return entries;
  const std::string& current = DefaultOf(choices, flow);
  for (const EndpointListing& endpoint : choices.Endpoints) {
    if (endpoint.Flow != flow) continue;
    // Without a default no entry is marked, and Next then starts at the front.
    entries.push_back({endpoint.Id, endpoint.Name, !current.empty() && endpoint.Id == current});
  }
  return entries;
}

std::optional<DeviceEntry> DeviceSwitch::Next(EndpointFlow flow) const {
  const std::vector<DeviceEntry> entries = Entries(flow);
  if (entries.empty()) return std::nullopt;
  const auto current = std::find_if(entries.begin(), entries.end(),
                                    [](const DeviceEntry& entry) { return entry.Default; });
  // With A, B, C listed and B the default, C comes back; with C the default, A. A single endpoint
  // that is the default is its own successor.
  if (current == entries.end() || std::next(current) == entries.end()) return entries.front();
  return *std::next(current);
}

DeviceSwitch::Outcome DeviceSwitch::MakeDefault(const std::string& id, EndpointFlow flow) {
  EndpointChoices choices;
  if (!policy_ || !list_(choices) || !policy_->Answers()) return Outcome::Unavailable;
  const bool listed = std::any_of(
      choices.Endpoints.begin(), choices.Endpoints.end(),
      [&](const EndpointListing& endpoint) { return endpoint.Id == id && endpoint.Flow == flow; });
  // The id has to be listed under this very flow: an input's id given with the output flow ends
  // here too.
  if (id.empty() || !listed) return Outcome::Gone;
  const std::string before = DefaultOf(choices, flow);
  const bool keepCommunications = policy_->KeepCommunications && policy_->KeepCommunications();
  // Three roles, or the first two when communications is kept: the shorter count cuts off the last
  // of Roles.
  const std::size_t roles = std::size(Roles) - (keepCommunications ? 1 : 0);
  for (std::size_t i = 0; i < roles; ++i) {
    const DefaultEndpointPolicy::Answer answer = policy_->SetDefault(id, Roles[i]);
    if (answer == DefaultEndpointPolicy::Answer::Done) continue;
    // Half a switch would leave calls and music on different devices without a word.
    if (!before.empty() && before != id) {
      // A refusal at the third role puts the first two back on the earlier default; one at the
      // first role has nothing to put back. The answers are not looked at, and the caller hears of
      // the first failure.
      for (std::size_t done = 0; done < i; ++done) policy_->SetDefault(before, Roles[done]);
    }
    return answer == DefaultEndpointPolicy::Answer::Unavailable ? Outcome::Unavailable
                                                                : Outcome::Refused;
  }
  return Outcome::Switched;
}

std::vector<sound::DeviceEntry> DeviceSwitch::Entries(sound::Flow flow) const {
  std::vector<sound::DeviceEntry> entries;
  for (const DeviceEntry& entry : Entries(FlowOf(flow))) entries.push_back(EntryOf(entry));
  return entries;
}

std::optional<sound::DeviceEntry> DeviceSwitch::Next(sound::Flow flow) const {
  const std::optional<DeviceEntry> next = Next(FlowOf(flow));
  if (!next) return std::nullopt;
  return EntryOf(*next);
}

sound::SwitchOutcome DeviceSwitch::MakeDefault(const std::string& id, sound::Flow flow) {
  // Refused leaves the switch for the last return, which also gives every path a value.
  switch (MakeDefault(id, FlowOf(flow))) {
    case Outcome::Switched:
      return sound::SwitchOutcome::Switched;
    case Outcome::Gone:
      return sound::SwitchOutcome::Gone;
    case Outcome::Unavailable:
      return sound::SwitchOutcome::Unavailable;
    case Outcome::Refused:
      break;
  }
  return sound::SwitchOutcome::Refused;
}

}  // namespace mixer
