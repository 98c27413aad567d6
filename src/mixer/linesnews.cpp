/*
 * Keeps all observers in one list and sends each piece of news through Tell, which picks the
 * matching entries. telling_ links Tell and Unsubscribe: while it is above zero, entries may be
 * blanked but not erased, so the indexes of running loops stay valid.
 */
#include "mixer/linesnews.h"

namespace mixer {

namespace {

sound::ChangeOrigin OriginOf(ChangeOrigin origin) {
  switch (origin) {
    case ChangeOrigin::ThisProgram:
      return sound::ChangeOrigin::ThisProgram;
    case ChangeOrigin::OtherProgram:
      return sound::ChangeOrigin::OtherProgram;
    case ChangeOrigin::Unknown:
      break;
  }
  return sound::ChangeOrigin::Unknown;
}

}  // namespace

void LinesNews::SubscribeValues(sound::LinesObserver& observer) {
  // The step is only a filler here: Tell compares steps for device news alone.
  subscribers_.push_back({&observer, true, sound::DeviceStep::ResolveChoice});
}

void LinesNews::SubscribeDevices(sound::LinesObserver& observer, sound::DeviceStep step) {
  subscribers_.push_back({&observer, false, step});
}

void LinesNews::Unsubscribe(sound::LinesObserver& observer) {
  for (Subscriber& subscriber : subscribers_) {
    if (subscriber.Observer == &observer) subscriber.Observer = nullptr;
  }
  if (telling_ == 0)
    std::erase_if(subscribers_, [](const Subscriber& s) { return s.Observer == nullptr; });
}

void LinesNews::Tell(const sound::News& news) {
  ++telling_;
  // By index: a subscriber may subscribe another meanwhile.
  for (std::size_t i = 0; i < subscribers_.size(); ++i) {
    // Not used after LinesChanged, as a subscription made there may move the elements. Since
    // size() is read anew each round, that new subscriber can hear this same news.
    const Subscriber& subscriber = subscribers_[i];
    const bool values = news.What == sound::News::Kind::Values;
    if (!subscriber.Observer || subscriber.Values != values) continue;
    if (!values && subscriber.Step != news.Step) continue;
    subscriber.Observer->LinesChanged(news);
  }
  // A nested Tell leaves the erasing to the outermost one.
  if (--telling_ == 0)
    std::erase_if(subscribers_, [](const Subscriber& s) { return s.Observer == nullptr; });
}

void LinesNews::TellValues(ChangeOrigin origin) {
  Tell({sound::News::Kind::Values, OriginOf(origin)});
}

void LinesNews::TellDevices() {
  // One step is told to all its subscribers before the next begins, so later steps can build on
  // earlier ones.
  for (const sound::DeviceStep step : sound::DeviceSteps)
    Tell({sound::News::Kind::Devices, sound::ChangeOrigin::Unknown, step});
}

}  // namespace mixer
