/*
 * Tests the mixer against a simulated driver: which devices it opens and closes, the tree of
 * destinations, sources and controls it builds, and the notifications it passes on. Each test
 * describes its devices in the driver before it makes the mixer, as construction already opens
 * device 0. The driver records each open and close, so the tests check these calls as well as the
 * mixer's own state. Changes made from outside are looked for after Pump.
 */
#include <gtest/gtest.h>

#include <memory>

#include "mixer/audiomixer.h"
#include "support/simmixer.h"

namespace {

using mixer::TAudioMixer;

class AudioMixerTest : public ::testing::Test {
 protected:
  // A pointer lets a test destroy the mixer early with reset and then look at what the driver
  // recorded.
  std::unique_ptr<TAudioMixer> Make() {
    return std::make_unique<TAudioMixer>(nullptr, "AudioMixer", driver);
  }
  sim::SimMixerDriver driver;
};

// Without a device the tree is an empty object rather than null, and the id is -1. Assigning 0 is
// then out of range and must not reach the driver.
TEST_F(AudioMixerTest, NoDeviceIsAnEmptyTreeThatStaysEmpty) {
  auto m = Make();
  EXPECT_EQ(m->DeviceCount(), 0);
  EXPECT_EQ(m->MixerId(), -1);
  ASSERT_NE(m->MixerDestinations(), nullptr);
  EXPECT_EQ(m->MixerDestinations()->Count(), 0);
  EXPECT_EQ(m->MixerDestinations()->Get(0), nullptr);
  m->SetMixerId(0);
  EXPECT_EQ(m->MixerId(), -1);
  m.reset();
  EXPECT_TRUE(driver.Opens.empty());
  EXPECT_TRUE(driver.Closes.empty());
}

TEST_F(AudioMixerTest, ConstructionOpensDeviceZeroWithNotification) {
  driver.Devices = {sim::ClassicCodec("Codec A"), sim::SimpleDevice("Second")};
  auto m = Make();
  EXPECT_EQ(m->DeviceCount(), 2);
  EXPECT_EQ(m->MixerId(), 0);
  ASSERT_EQ(driver.Opens.size(), 1u);
  EXPECT_TRUE(driver.Opens[0].Notify);
  EXPECT_EQ(m->ProductName(), "Codec A");
  // The open device's capabilities, as its destinations are read from them.
  EXPECT_EQ(m->Caps().wMid, 2);
  EXPECT_EQ(m->Caps().wPid, 0x97);
  EXPECT_EQ(m->Caps().vDriverVersion, 0x0501u);
  EXPECT_EQ(m->Caps().cDestinations, 3u);

  const mixer::TMixerDestinations& dests = *m->MixerDestinations();
  ASSERT_EQ(dests.Count(), 3);
  EXPECT_EQ(mixer::GetText(dests.Get(0)->LineInfo.szName), "Master Volume");
  EXPECT_EQ(dests.Get(0)->LineConnections->Count(), 5);
  EXPECT_EQ(dests.Get(0)->LineControls->Count(), 2);
  EXPECT_EQ(mixer::GetText(dests.Get(0)->LineConnections->Get(4)->LineInfo.szName), "Microphone");
  EXPECT_EQ(dests.Get(1)->LineConnections->Count(), 4);
  EXPECT_EQ(dests.Get(1)->LineConnections->Get(0)->LineControls->Count(), 1);
  EXPECT_EQ(mixer::GetText(dests.Get(2)->LineInfo.szName), "Voice Commands");
  // An index past either end gives null: with three destinations, both 3 and -1.
  EXPECT_EQ(dests.Get(3), nullptr);
  EXPECT_EQ(dests.Get(-1), nullptr);
  EXPECT_EQ(dests.Get(0)->LineConnections->Get(5), nullptr);
}

TEST_F(AudioMixerTest, ProductNameFillingItsWholeFieldStopsAtTheField) {
  driver.Devices = {sim::SimpleDevice("x")};
  // Fills the field to its last character, leaving no terminating NUL, so reading the name must
  // stop at the field's size.
  std::fill(std::begin(driver.Devices[0].Caps.szPname), std::end(driver.Devices[0].Caps.szPname),
            'Q');
  EXPECT_EQ(Make()->ProductName(), std::string(sizeof driver.Devices[0].Caps.szPname, 'Q'));
}

// Opening tries twice with notification, then once without. With two failures the third attempt
// opens device 0, but changes go unreported; if that fails too, no device is open and the id is
// -1.
TEST_F(AudioMixerTest, ThreeOpenAttempts) {
  struct Case {
    int failNotify;
    int failPlain;
    std::vector<bool> attempts;  // notify flag of each attempt
    int mixerId;
    bool notified;
  };
  const Case cases[] = {
      {0, 0, {true}, 0, true},
      {1, 0, {true, true}, 0, true},
      {2, 0, {true, true, false}, 0, false},
      {2, 1, {true, true, false}, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failNotify << "/" << c.failPlain);
    // Each row starts with a fresh driver; the previous row's mixer was destroyed at the end of
    // its pass.
    driver = sim::SimMixerDriver{};
    driver.Devices = {sim::SimpleDevice("A", 1000), sim::SimpleDevice("B", 2000)};
    auto m = Make();
    // Starting from device 1 makes the later assignment of 0 a real switch, and gives the failing
    // row a name, B, to keep.
    m->SetMixerId(1);
    driver.Devices[0].FailNotifyOpens = c.failNotify;
    driver.Devices[0].FailPlainOpens = c.failPlain;
    // Drops the opens made so far, so that just the attempts of the switch are compared.
    driver.Opens.clear();
    m->SetMixerId(0);

    std::vector<bool> attempts;
    for (const auto& open : driver.Opens) attempts.push_back(open.Notify);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(m->MixerId(), c.mixerId);
    if (c.mixerId == -1) {
      EXPECT_EQ(m->MixerDestinations()->Count(), 0);
      EXPECT_EQ(m->ProductName(), "B");  // the last successful open's values stay
    } else {
      EXPECT_EQ(m->MixerDestinations()->Count(), 1);
      EXPECT_EQ(m->ProductName(), "A");
    }
    int raised = 0;
    m->OnControlChange = [&](TAudioMixer&, std::int32_t, std::int32_t) { ++raised; };
    driver.ChangeFromOutside(0, 1, {5, 5});
    driver.Pump();
    EXPECT_EQ(raised, c.notified ? 1 : 0);
  }
}

// Assigning the current id is no shortcut: the old handle is closed and a new one opened, which
// makes two opens in all and one handle left open.
TEST_F(AudioMixerTest, AssigningTheOpenDeviceReopensAndRebuilds) {
  driver.Devices = {sim::ClassicCodec()};
  auto m = Make();
  const mixer::MixerHandle first = m->Handle();
  m->SetMixerId(0);
  EXPECT_EQ(driver.Closes, std::vector<mixer::MixerHandle>{first});
  EXPECT_NE(m->Handle(), first);
  EXPECT_EQ(driver.Opens.size(), 2u);
  EXPECT_EQ(driver.OpenHandles.size(), 1u);
  EXPECT_EQ(m->MixerDestinations()->Count(), 3);
}

TEST_F(AudioMixerTest, OutOfRangeAssignmentChangesNothing) {
  driver.Devices = {sim::ClassicCodec(), sim::SimpleDevice("B")};
  auto m = Make();
  m->SetMixerId(1);
  const auto handle = m->Handle();
  // The same address afterwards shows that the tree was not replaced.
  const auto* tree = m->MixerDestinations();
  const auto opens = driver.Opens.size();
  // Valid ids are 0 and 1, so -1 and 2 lie just outside the range.
  for (int id : {-1, 2, 100, -100}) {
    m->SetMixerId(id);
    EXPECT_EQ(m->MixerId(), 1);
    EXPECT_EQ(m->Handle(), handle);
    EXPECT_EQ(m->MixerDestinations(), tree);
  }
  EXPECT_EQ(driver.Opens.size(), opens);
  // The one close is that of device 0, from the switch to device 1.
  EXPECT_TRUE(driver.Closes.size() == 1u);
}

// Positions in the lists are not driver indexes. With destination 1 failing, position 1 holds
// destination 2; with source 2 failing, position 2 holds source 3. A failed control query is
// milder: the line stays, with no controls.
TEST_F(AudioMixerTest, LinesWhoseQueryFailsAreLeftOutAndLaterOnesMoveUp) {
  driver.Devices = {sim::ClassicCodec()};
  driver.Devices[0].Destinations[1].FailInfo = true;
  driver.Devices[0].Destinations[0].Sources[2].FailInfo = true;
  driver.Devices[0].Destinations[0].Sources[3].FailControls = true;
  auto m = Make();
  const auto& dests = *m->MixerDestinations();
  ASSERT_EQ(dests.Count(), 2);
  EXPECT_EQ(dests.Get(1)->LineInfo.dwDestination, 2u);
  const auto& sources = *dests.Get(0)->LineConnections;
  ASSERT_EQ(sources.Count(), 4);
  EXPECT_EQ(sources.Get(2)->LineInfo.dwSource, 3u);
  EXPECT_EQ(sources.Get(2)->LineControls->Count(), 0);  // its control query failed
  EXPECT_EQ(sources.Get(3)->LineControls->Count(), 2);
}

// The counts claim about four billion entries each. The tree must hold what the driver really
// answers for: one destination, with no sources and no controls.
TEST_F(AudioMixerTest, DamagedCountsNeitherExhaustMemoryNorLoopForEver) {
  driver.Devices = {sim::SimpleDevice("Broken")};
  driver.Devices[0].Caps.cDestinations = 0xFFFFFFFF;
  driver.Devices[0].Destinations[0].Info.cConnections = 0xFFFFFFFF;
  driver.Devices[0].Destinations[0].Info.cControls = 0xFFFFFFFF;
  auto m = Make();
  ASSERT_EQ(m->MixerDestinations()->Count(), 1);
  EXPECT_EQ(m->MixerDestinations()->Get(0)->LineConnections->Count(), 0);
  EXPECT_EQ(m->MixerDestinations()->Get(0)->LineControls->Count(), 0);
}

TEST_F(AudioMixerTest, NotificationsComeFromTheOpenDeviceOnly) {
  driver.Devices = {sim::ClassicCodec(), sim::SimpleDevice("B")};
  auto m = Make();
  std::vector<std::pair<std::int32_t, std::int32_t>> seen;
  m->OnControlChange = [&](TAudioMixer& sender, std::int32_t h, std::int32_t id) {
    EXPECT_EQ(&sender, m.get());
    seen.push_back({h, id});
  };
  driver.ChangeFromOutside(1, 1, {7, 7});  // device 1 is not open
  driver.Pump();
  EXPECT_TRUE(seen.empty());
  driver.ChangeFromOutside(0, 3, {7, 7});
  driver.Pump();
  ASSERT_EQ(seen.size(), 1u);
  // The handler gets the handle of the open mixer first, then the id of the changed control.
  EXPECT_EQ(seen[0].first, static_cast<std::int32_t>(m->Handle()));
  EXPECT_EQ(seen[0].second, 3);

  m->SetMixerId(1);
  seen.clear();
  // Both devices change, but after the switch just device 1's control 1 may arrive.
  driver.ChangeFromOutside(0, 3, {8, 8});
  driver.ChangeFromOutside(1, 1, {8, 8});
  driver.Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, 1);
}

TEST_F(AudioMixerTest, LineChangeIsSwallowedWhenUnboundOtherMessagesAreNot) {
  driver.Devices = {sim::ClassicCodec()};
  auto m = Make();
  // No handler is set yet, and both mixer messages still count as handled; a message of another
  // kind is left to others.
  EXPECT_TRUE(m->NotifyWndProc(mixer::MM_MIXM_LINE_CHANGE, m->Handle(), 0xFFFF0000));
  EXPECT_TRUE(m->NotifyWndProc(mixer::MM_MIXM_CONTROL_CHANGE, m->Handle(), 1));
  EXPECT_FALSE(m->NotifyWndProc(0x0400, 0, 0));
  int lines = 0;
  m->OnLineChange = [&](TAudioMixer&, std::int32_t, std::int32_t id) {
    // The id arrives as a signed number: 0xFFFF0000 becomes -65536, so the expected value needs
    // the same cast.
    EXPECT_EQ(id, static_cast<std::int32_t>(0xFFFF0000));
    ++lines;
  };
  driver.LineChangeFromOutside(0, 0xFFFF0000);
  driver.Pump();
  EXPECT_EQ(lines, 1);
}

TEST_F(AudioMixerTest, DestructionClosesTheOpenDevice) {
  driver.Devices = {sim::ClassicCodec()};
  auto m = Make();
  // Taken before reset, since the mixer can't be asked for it afterwards.
  const auto handle = m->Handle();
  m.reset();
  EXPECT_EQ(driver.Closes, std::vector<mixer::MixerHandle>{handle});
  EXPECT_TRUE(driver.OpenHandles.empty());
}

}  // namespace
