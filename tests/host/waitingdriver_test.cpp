// A driver that serves through a stand-in while the one wanted (Core Audio, its service still
// starting at logon) cannot be had yet, and asks for it again on a bounded schedule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mixer/waitingmixerdriver.h"
#include "support/fullsim.h"
#include "support/mixernotice.h"
#include "support/simmixer.h"
#include "ui/trayicon.h"

namespace {

using mixer::MixerHandle;
using support::Notice;

class RecordingWait : public mixer::WaitingMixerDriver {
 public:
  using WaitingMixerDriver::WaitingMixerDriver;
  // Every wake-up asked for, 0 for a cancelled one.
  std::vector<unsigned> arms;

 protected:
  void Arm(unsigned milliseconds) override { arms.push_back(milliseconds); }
};

class WaitingDriver : public ::testing::Test {
 protected:
  // The stand-in has one device, the driver wanted two; attempts fail until comes is set.
  std::unique_ptr<RecordingWait> Make() {
    auto standIn = std::make_unique<sim::FullSimDriver>();
    standIn->Devices = {sim::SimpleDevice("Stand-in", 1000)};
    stand = standIn.get();
    auto wait = std::make_unique<RecordingWait>(std::move(standIn), [this] {
      ++attempts;
      mixer::WaitingMixerDriver::Outcome outcome;
      outcome.Later = !never;
      if (!comes) return outcome;
      auto wanted = std::make_unique<sim::FullSimDriver>();
      wanted->Devices = {sim::SimpleDevice("Speakers", 2000), sim::SimpleDevice("Headset")};
      arrived = wanted.get();
      outcome.Driver = std::move(wanted);
      return outcome;
    });
    wait->SetNotifySink(
        [this, &driver = *wait](std::uint32_t message, MixerHandle handle, std::uint32_t id) {
          notices.push_back({message, handle, id});
          origins.push_back(driver.NotifiedOrigin());
          if (arrived) namesAtNotice.push_back(arrived->OutputName);
        });
    wait->Start();
    return wait;
  }

  sim::FullSimDriver* stand = nullptr;
  sim::FullSimDriver* arrived = nullptr;
  int attempts = 0;
  bool comes = false;
  bool never = false;
  std::vector<Notice> notices;
  // Who made each change, as the driver said while telling it.
  std::vector<mixer::ChangeOrigin> origins;
  // The driver wanted's default output name at each notice once it came.
  std::vector<std::string> namesAtNotice;
};

TEST_F(WaitingDriver, TheStandInServesUntilTheDriverWantedComesThenItServes) {
  auto wait = Make();
  EXPECT_EQ(wait->arms, std::vector<unsigned>{1000})
      << "nothing asked at once: the start is not held";
  EXPECT_EQ(attempts, 0);
  ASSERT_EQ(wait->GetNumDevs(), 1u);
  MixerHandle before = 0;
  ASSERT_EQ(wait->Open(0, true, before), mixer::MMSYSERR_NOERROR);
  // The stand-in's notifications name the handle as the sink knows it.
  stand->ChangeFromOutside(0, stand->Devices[0].Destinations[0].Controls[0].Info.dwControlID,
                           {5, 5});
  stand->Pump();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].handle, before);
  notices.clear();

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
  EXPECT_EQ(notices, (std::vector<Notice>{{mixer::MixerDevicesChanged, 0, 0}}));
  EXPECT_EQ(wait->GetNumDevs(), 2u);
  // A handle of the stand-in fails until closed; a new one reaches the driver wanted.
  mixer::MixerLine line;
  EXPECT_EQ(wait->GetDestinationInfo(before, 0, line), mixer::MMSYSERR_NODRIVER);
  EXPECT_EQ(wait->Close(before), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(wait->Close(before), mixer::MMSYSERR_INVALHANDLE);
  MixerHandle after = 0;
  ASSERT_EQ(wait->Open(1, true, after), mixer::MMSYSERR_NOERROR);
  EXPECT_NE(after, before);
  ASSERT_EQ(wait->GetDestinationInfo(after, 0, line), mixer::MMSYSERR_NOERROR);
  std::uint32_t values[2] = {};
  const std::uint32_t volume = arrived->Devices[1].Destinations[0].Controls[0].Info.dwControlID;
  ASSERT_EQ(wait->GetValues(after, mixer::ControlDetails{volume, 2, 0}, values),
            mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 32768u);
  // A late tick finds nothing to do.
  wait->Tick();
  EXPECT_EQ(attempts, 3);
}

// A service that never comes costs a bounded round of attempts, after which the stand-in serves
// as a start without Core Audio does. A resume asks at once and starts a fresh round; the answer
// that Core Audio is not usable at all ends the waiting.
TEST_F(WaitingDriver, ServiceNeverComingEndsTheRoundAndAResumeAsksAgain) {
  auto wait = Make();
  unsigned long total = 0;
  for (int i = 0; i < 100 && wait->Waiting(); ++i) {
    total += wait->arms.back();
    wait->Tick();
  }
  EXPECT_FALSE(wait->Waiting());
  EXPECT_EQ(attempts, ui::TrayRetries::Attempts);
  EXPECT_GE(total, 120000u) << "a slow logon is covered for minutes";
  EXPECT_EQ(wait->GetNumDevs(), 1u);
  MixerHandle handle = 0;
  EXPECT_EQ(wait->Open(0, false, handle), mixer::MMSYSERR_NOERROR);

  wait->SystemResumed();
  EXPECT_EQ(attempts, ui::TrayRetries::Attempts + 1);
  EXPECT_TRUE(wait->Waiting());
  EXPECT_EQ(wait->arms.back(), 1000u);
  comes = true;
  wait->SystemResumed();
  EXPECT_EQ(wait->arms.back(), 0u) << "the wake-up asked for is cancelled";
  EXPECT_TRUE(wait->Arrived());
  EXPECT_EQ(wait->GetNumDevs(), 2u);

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

// Notifications of either driver name our handles and keep who made the change; one naming a
// handle not opened through the waiting driver is nobody's.
TEST_F(WaitingDriver, NotificationsNameOurHandlesAndKeepTheirOrigin) {
  using mixer::ChangeOrigin;
  auto wait = Make();
  MixerHandle before = 0;
  ASSERT_EQ(wait->Open(0, true, before), mixer::MMSYSERR_NOERROR);
  const MixerHandle standHandle = stand->OpenHandles.begin()->first;
  stand->Tell(mixer::MM_MIXM_CONTROL_CHANGE, standHandle, 1, ChangeOrigin::ThisProgram);
  stand->Tell(mixer::MM_MIXM_CONTROL_CHANGE, standHandle + 1, 1, ChangeOrigin::ThisProgram);

  comes = true;
  wait->Tick();
  ASSERT_TRUE(wait->Arrived());
  MixerHandle after = 0;
  ASSERT_EQ(wait->Open(1, true, after), mixer::MMSYSERR_NOERROR);
  const MixerHandle arrivedHandle = arrived->OpenHandles.begin()->first;
  arrived->Tell(mixer::MM_MIXM_CONTROL_CHANGE, arrivedHandle, 1, ChangeOrigin::OtherProgram);
  arrived->Tell(mixer::MixerDevicesChanged, 0, 0, ChangeOrigin::Unknown);

  EXPECT_EQ(notices, (std::vector<Notice>{{mixer::MM_MIXM_CONTROL_CHANGE, before, 1},
                                          {mixer::MixerDevicesChanged, 0, 0},
                                          {mixer::MM_MIXM_CONTROL_CHANGE, after, 1},
                                          {mixer::MixerDevicesChanged, 0, 0}}));
  EXPECT_EQ(origins,
            (std::vector<ChangeOrigin>{ChangeOrigin::ThisProgram, ChangeOrigin::Unknown,
                                       ChangeOrigin::OtherProgram, ChangeOrigin::Unknown}));
}

// The default device names are given once, while the stand-in serves; the driver wanted has them
// by the time the sink hears of the new devices, and every call reaches it from then on.
TEST_F(WaitingDriver, TheDefaultDeviceNamesGivenReachTheDriverWantedWhenItComes) {
  auto wait = Make();
  wait->SetDefaultDeviceNames("Standardausgabe", "Standardeingabe");
  EXPECT_EQ(stand->OutputName, "Standardausgabe");
  comes = true;
  wait->Tick();
  ASSERT_TRUE(wait->Arrived());
  EXPECT_EQ(namesAtNotice, std::vector<std::string>{"Standardausgabe"});
  EXPECT_EQ(arrived->InputName, "Standardeingabe");

  wait->SetDefaultDeviceNames("Default output", "Default input");
  EXPECT_EQ(arrived->OutputName, "Default output");
  mixer::EndpointChoices choices;
  EXPECT_TRUE(wait->ListEndpoints(choices));
  EXPECT_EQ(wait->DeviceIdentity(1), "device-1");
  wait->SystemResumed();
  EXPECT_EQ(arrived->Resumes, 1);
}

}  // namespace
