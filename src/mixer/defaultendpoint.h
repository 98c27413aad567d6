#pragma once
// Making an endpoint Windows' default, as Windows' own Sound panel does: the system's side in
// the program, a recording fake in the tests.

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
};

}  // namespace mixer
