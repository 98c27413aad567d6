#pragma once
// Lines together with what they are over (a mixer driver, the endpoints), which then lives exactly
// as long as they do: made before them, gone after them.

#include <memory>
#include <utility>

#include "mixer/defaultendpoint.h"

namespace mixer {

namespace detail {
template <class Under>
struct Held {
  std::unique_ptr<Under> Object;
};
}  // namespace detail

template <class Over, class Under>
class OwningLines final : private detail::Held<Under>, public Over {
 public:
  // policy may be null: then Windows' default devices cannot be switched.
  OwningLines(std::unique_ptr<Under> under, DefaultEndpointPolicy* policy)
      : detail::Held<Under>{std::move(under)}, Over(*this->Object, policy) {}

  Under& Below() const { return *this->Object; }
};

}  // namespace mixer
