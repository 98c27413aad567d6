#pragma once
// Audio endpoints and the system's list of them as a test arranges them, for the endpoint mixer
// driver. They behave as the system does where the program relies on it: the master level is
// the loudest channel's, and setting it scales every channel alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "mixer/endpoints.h"

namespace endpointfakes {

using mixer::AudioEndpoint;
using mixer::EndpointFlow;

enum class Op {
  ChannelCount,
  GetMaster,
  SetMaster,
  GetChannel,
  SetChannel,
  GetMute,
  SetMute,
  Watch,
  Reopen
};

// What a fake endpoint, or a fake program's sound on one, holds; the test keeps it after the
// driver took the object.
struct EndpointState {
  std::string id;
  std::string name;
  EndpointFlow flow = EndpointFlow::Render;
  std::uint32_t channels = 2;
  float master = 0.5f;
  std::vector<float> levels;
  bool muted = false;
  std::set<Op> failing;
  // Calls that changed something, each of which the system reports back.
  int writes = 0;
  int watchStarts = 0;
  int watchStops = 0;
  bool watching = false;
  // Raised when the format changes in a way that leaves the objects taken before answering
  // nothing until they are taken afresh (Reopen).
  int format = 0;
  int reopens = 0;
  // The device's instance: raised when it is invalidated (a driver reset, the audio service
  // restarted), which leaves every object taken from it answering nothing, for good. Only an
  // endpoint taken afresh from the system (Recover) serves again.
  int device = 0;
  bool recoverFails = false;
  int recovers = 0;
  // The programs playing through it, as listed (an endpoint's only); id is the program's path.
  std::vector<std::shared_ptr<EndpointState>> sessions;
  bool sessionsFail = false;
  // How often the programs were listed.
  int sessionReads = 0;
  // Programs listed whose volume cannot be reached.
  std::set<std::string> unreachable;
};

inline std::shared_ptr<EndpointState> NewState(std::string name, EndpointFlow flow,
                                               std::uint32_t channels) {
  auto state = std::make_shared<EndpointState>();
  state->name = std::move(name);
  state->flow = flow;
  state->channels = channels;
  state->levels.assign(channels, 0.5f);
  return state;
}

template <class Base>
class FakeVolume : public Base {
 public:
  explicit FakeVolume(std::shared_ptr<EndpointState> state)
      : s_(std::move(state)), format_(s_->format), device_(s_->device) {}

  bool GetChannelCount(std::uint32_t& count) override {
    if (Fails(Op::ChannelCount)) return false;
    count = s_->channels;
    return true;
  }
  bool GetMasterLevel(float& level) override {
    if (Fails(Op::GetMaster)) return false;
    level = s_->master;
    return true;
  }
  // As the system does: the master level scales every channel alike.
  bool SetMasterLevel(float level) override {
    if (Fails(Op::SetMaster)) return false;
    ++s_->writes;
    for (float& channel : s_->levels)
      channel = s_->master > 0.0f ? channel * level / s_->master : level;
    s_->master = level;
    return true;
  }
  bool GetChannelLevel(std::uint32_t channel, float& level) override {
    if (Fails(Op::GetChannel) || !Exists(channel)) return false;
    level = s_->levels[channel];
    return true;
  }
  // ... and is the loudest channel's.
  bool SetChannelLevel(std::uint32_t channel, float level) override {
    if (Fails(Op::SetChannel) || !Exists(channel)) return false;
    ++s_->writes;
    s_->levels[channel] = level;
    s_->master = *std::max_element(s_->levels.begin(), s_->levels.end());
    return true;
  }
  bool GetMute(bool& muted) override {
    if (Fails(Op::GetMute)) return false;
    muted = s_->muted;
    return true;
  }
  bool SetMute(bool muted) override {
    if (Fails(Op::SetMute)) return false;
    ++s_->writes;
    s_->muted = muted;
    return true;
  }
  bool StartWatching() override {
    if (Fails(Op::Watch)) return false;
    EXPECT_FALSE(s_->watching) << "watched twice";
    s_->watching = true;
    ++s_->watchStarts;
    return true;
  }
  void StopWatching() override {
    EXPECT_TRUE(s_->watching) << "stopped a watch that was not started";
    s_->watching = false;
    ++s_->watchStops;
  }
  bool Reopen() override {
    ++s_->reopens;
    // An invalidated device activates nothing.
    if (s_->failing.count(Op::Reopen) || Gone()) return false;
    format_ = s_->format;
    return true;
  }

 protected:
  bool Gone() const { return device_ != s_->device; }
  bool Fails(Op op) const { return s_->failing.count(op) != 0 || format_ != s_->format || Gone(); }
  bool Exists(std::uint32_t channel) const {
    if (channel < s_->levels.size()) return true;
    ADD_FAILURE() << "asked for channel " << channel << " of " << s_->levels.size();
    return false;
  }

  std::shared_ptr<EndpointState> s_;
  int format_;
  int device_;
};

using FakeSession = FakeVolume<mixer::AudioVolume>;

class FakeEndpoint : public FakeVolume<AudioEndpoint> {
 public:
  using FakeVolume::FakeVolume;

  bool ListSessions(std::vector<mixer::SessionListing>& sessions) override {
    sessions.clear();
    ++this->s_->sessionReads;
    if (this->s_->sessionsFail) return false;
    for (const auto& session : this->s_->sessions) sessions.push_back({session->id, session->name});
    return true;
  }
  std::unique_ptr<mixer::AudioVolume> OpenSession(const mixer::SessionListing& listing) override {
    if (this->s_->unreachable.count(listing.Id)) return nullptr;
    for (const auto& session : this->s_->sessions) {
      if (session->id == listing.Id) return std::make_unique<FakeSession>(session);
    }
    ADD_FAILURE() << "opened a program that is not listed: " << listing.Id;
    return nullptr;
  }
  bool Recover() override {
    if (!this->Gone()) return false;
    ++this->s_->recovers;
    if (this->s_->recoverFails) return false;
    this->device_ = this->s_->device;
    this->format_ = this->s_->format;
    return true;
  }
};

// The endpoint's device invalidated: it and every program's volume taken from it answer nothing.
inline void Invalidate(EndpointState& endpoint) {
  ++endpoint.device;
  for (const auto& session : endpoint.sessions) ++session->device;
}

// The system's list as a test arranges it.
struct SourceState {
  // Listed in this order.
  std::vector<std::shared_ptr<EndpointState>> endpoints;
  std::string defaultOutput;
  std::string defaultInput;
  bool listFails = false;
  // Listed, but their volume cannot be reached.
  std::set<std::string> unreachable;
  int opens = 0;
  // How often the list was read.
  int lists = 0;
};

class FakeSource : public mixer::EndpointSource {
 public:
  explicit FakeSource(std::shared_ptr<SourceState> state) : s_(std::move(state)) {}

  bool List(std::vector<mixer::EndpointListing>& endpoints) override {
    ++s_->lists;
    if (s_->listFails) return false;
    endpoints.clear();
    for (const auto& e : s_->endpoints) endpoints.push_back({e->id, e->flow, e->name});
    return true;
  }
  std::string DefaultId(EndpointFlow flow) override {
    return flow == EndpointFlow::Render ? s_->defaultOutput : s_->defaultInput;
  }
  std::unique_ptr<AudioEndpoint> Open(const mixer::EndpointListing& listing) override {
    ++s_->opens;
    if (s_->unreachable.count(listing.Id)) return nullptr;
    for (const auto& e : s_->endpoints) {
      if (e->id == listing.Id) return std::make_unique<FakeEndpoint>(e);
    }
    ADD_FAILURE() << "opened an endpoint that is not listed: " << listing.Id;
    return nullptr;
  }

 private:
  std::shared_ptr<SourceState> s_;
};

// The lines of a device by its number now: its own, and the j-th program's on it.
inline mixer::EndpointLine OwnLine(const mixer::Endpoints& endpoints, std::uint32_t device) {
  return {endpoints.DeviceIdentity(device), {}};
}
inline mixer::EndpointLine ProgramLine(const mixer::Endpoints& endpoints, std::uint32_t device,
                                       std::size_t j) {
  const std::string identity = endpoints.DeviceIdentity(device);
  const std::vector<mixer::SessionListing> programs = endpoints.Programs(identity);
  return {identity, j < programs.size() ? programs[j].Id : "no such program"};
}

// What the endpoints told their listener, in order: 'v' for the values (with who made the change),
// 'd' for the devices.
class NewsRecorder : public mixer::EndpointListener {
 public:
  struct Told {
    char What;
    mixer::ChangeOrigin Origin;
    bool operator==(const Told&) const = default;
  };
  void EndpointValuesChanged(mixer::ChangeOrigin origin) override {
    told.push_back({'v', origin});
    if (onTold) onTold();
  }
  void EndpointDevicesChanged() override {
    told.push_back({'d', mixer::ChangeOrigin::Unknown});
    if (onTold) onTold();
  }
  int Values() const {
    return static_cast<int>(
        std::count_if(told.begin(), told.end(), [](const Told& t) { return t.What == 'v'; }));
  }
  int Devices() const {
    return static_cast<int>(
        std::count_if(told.begin(), told.end(), [](const Told& t) { return t.What == 'd'; }));
  }

  std::vector<Told> told;
  // Called after each piece of news is recorded: a test may act as a listener would.
  std::function<void()> onTold;
};

inline void PrintTo(const NewsRecorder::Told& t, std::ostream* os) {
  *os << t.What << static_cast<int>(t.Origin);
}

}  // namespace endpointfakes
