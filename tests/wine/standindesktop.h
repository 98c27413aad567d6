#pragma once
// The endpoint driver over a stand-in system of audio endpoints, which MakeSystem builds and the
// test keeps to change: Wine itself gives no endpoint volume.

#include <memory>
#include <utility>

#include "mixer/endpoints.h"
#include "support/endpointfakes.h"

template <std::shared_ptr<endpointfakes::SourceState> (*MakeSystem)()>
class StandInDesktop : public mixer::Endpoints {
 public:
  StandInDesktop() : StandInDesktop(MakeSystem()) {}
  std::shared_ptr<endpointfakes::SourceState> system;

 private:
  explicit StandInDesktop(std::shared_ptr<endpointfakes::SourceState> s)
      : Endpoints(std::make_unique<endpointfakes::FakeSource>(s)), system(std::move(s)) {}
};
