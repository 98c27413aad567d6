#pragma once
// The subscribers of one implementation of the lines and the telling of its news: news of the
// values in the order of subscribing, news of the devices in the order of the steps.

#include <vector>

#include "mixer/mixerdriver.h"
#include "sound/lines.h"

namespace mixer {

class LinesNews {
 public:
  void SubscribeValues(sound::LinesObserver& observer);
  void SubscribeDevices(sound::LinesObserver& observer, sound::DeviceStep step);
  // One may leave while being told, and leaves every list at once.
  void Unsubscribe(sound::LinesObserver& observer);

  // Who made the change, where the driver can tell.
  void TellValues(ChangeOrigin origin);
  // Every step in turn.
  void TellDevices();
  // One piece of news as another implementation told it.
  void Tell(const sound::News& news);

 private:
  // The subscribers to news of the values (no step), then those to news of the devices.
  struct Subscriber {
    sound::LinesObserver* Observer;
    bool Values;
    sound::DeviceStep Step;
  };

  std::vector<Subscriber> subscribers_;
  // Depth of telling: subscribers leaving meanwhile are blanked and removed afterwards.
  int telling_ = 0;
};

}  // namespace mixer
