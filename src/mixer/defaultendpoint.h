#pragma once
// Making an endpoint Windows' default, as Windows' own Sound panel does: the system's side in
// the program, a recording fake in the tests.

#include <functional>
#include <string>

namespace mixer {

// The roles Windows keeps a default endpoint for, per flow.
enum class EndpointRole { Console, Multimedia, Communications };

class DefaultEndpointPolicy {
 public:
  enum class Answer {
    Done,
    // The system's object cannot be had (an older Windows, one that no longer has it).
    Unavailable,
    // The system did not take the endpoint for the role.
    Refused,
  };

  virtual ~DefaultEndpointPolicy() = default;
  virtual Answer SetDefault(const std::string& id, EndpointRole role) = 0;
  // Whether the system's object speaks the interface a switch goes through. Where it does not
  // (builds of Windows whose object answers other interfaces) nothing is offered, rather than a
  // switch that fails at every use.
  virtual bool Answers() = 0;

  // Asked at each switch: true leaves Windows' communications device as it is, for a user who
  // keeps a headset for calls. Unset, a switch sets every role, as Windows' Settings does.
  std::function<bool()> KeepCommunications;
};

}  // namespace mixer
