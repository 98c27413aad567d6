// Lines that serve through a stand-in while the ones wanted (Core Audio, its service still
// starting at logon) cannot be had yet, and ask for them again on a bounded schedule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mixer/mixerlines.h"
#include "mixer/owninglines.h"
#include "mixer/waitinglines.h"
#include "support/fullsim.h"
#include "support/simmixer.h"
#include "ui/trayicon.h"

namespace {

using mixer::ChangeOrigin;
using SimLines = mixer::OwningLines<mixer::MixerLines, sim::FullSimDriver>;

class RecordingWait : public mixer::WaitingLines {
 public:
  using WaitingLines::WaitingLines;
  // Every wake-up asked for, 0 for a cancelled one.
  std::vector<unsigned> arms;

 protected:
  void Arm(unsigned milliseconds) override { arms.push_back(milliseconds); }
};

// One piece of news as a subscriber heard it.
struct Heard {
  sound::News::Kind What;
  sound::ChangeOrigin Origin;
  sound::DeviceStep Step;
  bool operator==(const Heard&) const = default;
};

std::vector<Heard> EverySteps() {
  std::vector<Heard> all;
  for (const sound::DeviceStep step : sound::DeviceSteps)
    all.push_back({sound::News::Kind::Devices, sound::ChangeOrigin::Unknown, step});
  return all;
}

// The own line of a device of the simulated drivers, which name their devices.
sound::LineId Master(int device) {
  return {"device-" + std::to_string(device), device, 0, -1, {}};
}

Heard ValuesBy(sound::ChangeOrigin origin) {
  return {sound::News::Kind::Values, origin, sound::DeviceStep::ResolveChoice};
}

class WaitingLinesTest : public ::testing::Test, protected sound::LinesObserver {
 protected:
  void TearDown() override {
    if (wait) wait->Unsubscribe(*this);
  }

  // The stand-in has one device, the lines wanted two; attempts fail until comes is set.
  std::unique_ptr<RecordingWait> Make() {
    auto standDriver = std::make_unique<sim::FullSimDriver>();
    standDriver->Devices = {sim::SimpleDevice("Stand-in", 1000)};
    stand = standDriver.get();
    auto made = std::make_unique<RecordingWait>(
        std::make_unique<SimLines>(std::move(standDriver), nullptr), [this] {
          ++attempts;
          mixer::WaitingLines::Outcome outcome;
          outcome.Later = !never;
          if (!comes) return outcome;
          auto wanted = std::make_unique<sim::FullSimDriver>();
          wanted->Devices = {sim::SimpleDevice("Speakers", 2000), sim::SimpleDevice("Headset")};
          arrived = wanted.get();
          outcome.Lines = std::make_unique<SimLines>(std::move(wanted), nullptr);
          return outcome;
        });
    made->Start();
    return made;
  }
  void Listen() {
    wait->SubscribeValues(*this);
    for (const sound::DeviceStep step : sound::DeviceSteps) wait->SubscribeDevices(*this, step);
  }
  void LinesChanged(const sound::News& news) override {
    heard.push_back({news.What, news.Origin, news.Step});
    if (arrived) namesAtNews.push_back(arrived->OutputName);
  }

  std::unique_ptr<RecordingWait> wait;
  sim::FullSimDriver* stand = nullptr;
  sim::FullSimDriver* arrived = nullptr;
  int attempts = 0;
  bool comes = false;
  bool never = false;
  std::vector<Heard> heard;
  // The wanted lines' default output name at each piece of news once they came.
  std::vector<std::string> namesAtNews;
};

TEST_F(WaitingLinesTest, TheStandInServesUntilTheLinesWantedComeThenTheyServe) {
  wait = Make();
  Listen();
  EXPECT_EQ(wait->arms, std::vector<unsigned>{1000})
      << "nothing asked at once: the start is not held";
  EXPECT_EQ(attempts, 0);
  ASSERT_EQ(wait->DeviceCount(), 1);
  sound::LineState state;
  ASSERT_TRUE(wait->Read(Master(0), state));
  // The stand-in's news reaches the subscribers.
  stand->ChangeFromOutside(0, stand->Devices[0].Destinations[0].Controls[0].Info.dwControlID,
                           {5, 5});
  stand->Pump();
  ASSERT_EQ(heard, std::vector<Heard>{ValuesBy(sound::ChangeOrigin::Unknown)});
  heard.clear();

  wait->Tick();
  wait->Tick();
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(wait->arms, (std::vector<unsigned>{1000, 2000, 4000}));
  EXPECT_FALSE(wait->Arrived());

  comes = true;
  wait->Tick();
  EXPECT_TRUE(wait->Arrived());
  EXPECT_FALSE(wait->Waiting());
  EXPECT_EQ(wait->arms.size(), 3u) << "nothing more asked for";
  EXPECT_EQ(heard, EverySteps()) << "every step told once";
  EXPECT_EQ(wait->DeviceCount(), 2);
  // Reads and writes reach the lines wanted.
  ASSERT_TRUE(wait->Read(Master(1), state));
  EXPECT_EQ(state.Volume, 50);
  state.Volume = 20;
  wait->Write(Master(1), state);
  sound::LineState again;
  ASSERT_TRUE(wait->Read(Master(1), again));
  EXPECT_EQ(again.Volume, 20);
  // A late tick finds nothing to do.
  wait->Tick();
  EXPECT_EQ(attempts, 3);
}

// A service that never comes costs a bounded round of attempts, after which the stand-in serves
// as a start without Core Audio does. A resume asks at once and starts a fresh round; the answer
// that Core Audio is not usable at all ends the waiting.
TEST_F(WaitingLinesTest, ServiceNeverComingEndsTheRoundAndAResumeAsksAgain) {
  wait = Make();
  unsigned long total = 0;
  for (int i = 0; i < 100 && wait->Waiting(); ++i) {
    total += wait->arms.back();
    wait->Tick();
  }
  EXPECT_FALSE(wait->Waiting());
  EXPECT_EQ(attempts, ui::TrayRetries::Attempts);
  EXPECT_GE(total, 120000u) << "a slow logon is covered for minutes";
  EXPECT_EQ(wait->DeviceCount(), 1);

  wait->SystemResumed();
  EXPECT_EQ(stand->Resumes, 1) << "the stand-in hears of the resume too";
  EXPECT_EQ(attempts, ui::TrayRetries::Attempts + 1);
  EXPECT_TRUE(wait->Waiting());
  EXPECT_EQ(wait->arms.back(), 1000u);
  comes = true;
  wait->SystemResumed();
  EXPECT_EQ(wait->arms.back(), 0u) << "the wake-up asked for is cancelled";
  EXPECT_TRUE(wait->Arrived());
  EXPECT_EQ(wait->DeviceCount(), 2);

  // Not usable for good: no more attempts.
  comes = false;
  never = true;
  attempts = 0;
  auto other = Make();
  other->Tick();
  EXPECT_EQ(attempts, 1);
  EXPECT_FALSE(other->Waiting());
  EXPECT_FALSE(other->Arrived());
}

// News of either lines keeps who made the change.
TEST_F(WaitingLinesTest, NewsOfEitherKeepsItsOrigin) {
  wait = Make();
  Listen();
  wait->Watch(Master(0));
  const mixer::MixerHandle standHandle = stand->OpenHandles.begin()->first;
  stand->Tell(mixer::MM_MIXM_CONTROL_CHANGE, standHandle, 1, ChangeOrigin::ThisProgram);

  comes = true;
  wait->Tick();
  ASSERT_TRUE(wait->Arrived());
  wait->Watch(Master(1));
  const mixer::MixerHandle arrivedHandle = arrived->OpenHandles.begin()->first;
  arrived->Tell(mixer::MM_MIXM_CONTROL_CHANGE, arrivedHandle, 1, ChangeOrigin::OtherProgram);
  arrived->Tell(mixer::MixerDevicesChanged, 0, 0, ChangeOrigin::Unknown);

  std::vector<Heard> expected{ValuesBy(sound::ChangeOrigin::ThisProgram)};
  for (const Heard& h : EverySteps()) expected.push_back(h);
  expected.push_back(ValuesBy(sound::ChangeOrigin::OtherProgram));
  for (const Heard& h : EverySteps()) expected.push_back(h);
  EXPECT_EQ(heard, expected);
}

// The texts are given once, while the stand-in serves; the lines wanted have them by the time the
// subscribers hear of the new devices, and every call reaches them from then on.
TEST_F(WaitingLinesTest, TheTextsGivenReachTheLinesWantedWhenTheyCome) {
  wait = Make();
  Listen();
  sound::ListingTexts german;
  german.DefaultOutput = "Standardausgabe";
  german.DefaultInput = "Standardeingabe";
  wait->SetTexts(german);
  EXPECT_EQ(stand->OutputName, "Standardausgabe");
  comes = true;
  wait->Tick();
  ASSERT_TRUE(wait->Arrived());
  ASSERT_FALSE(namesAtNews.empty());
  EXPECT_EQ(namesAtNews.front(), "Standardausgabe");
  EXPECT_EQ(arrived->InputName, "Standardeingabe");

  wait->SetTexts(sound::ListingTexts{});
  EXPECT_EQ(arrived->OutputName, "Default output");
  EXPECT_TRUE(wait->IdentifiesDevices());
  EXPECT_EQ(wait->IdAtRecord(1, 0, -1).Device, "device-1");
  wait->SystemResumed();
  EXPECT_EQ(arrived->Resumes, 1);
}

}  // namespace
