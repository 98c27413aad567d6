// The winmm driver against Wine's real mixer on the PulseAudio null sink of the test harness.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "mixer/audiomixer.h"
#include "win32/audio/winmmdriver.h"
#include "win32/peers/backend.h"

#include "wine/messageloop.h"

namespace {

using mixer::TAudioMixer;

// Walks the devices through one mixer by selecting each index in turn, and compares the collected
// names only after the loop, so a wrong name anywhere shows up as a difference between the two
// whole sets.
TEST(WinmmMixerDriver, EnumeratesTheSoundServersDevicesWithTheirLines) {
  win32::WinmmMixerDriver driver;
  // Locals are destroyed in reverse order, so the mixer goes before the driver it was given; keep
  // this order of declarations.
  TAudioMixer mixer(nullptr, "AudioMixer", driver);
  // The harness's server: default output and the null sink, then default input, the sink's
  // monitor and the null source (the sources in the server's order).
  const std::multiset<std::string> expected = {"PulseAudio", "Null Output", "PulseAudio",
                                               "Monitor of Null Output", "Null Input"};
  // A multiset, because "PulseAudio" must turn up twice, once as output and once as input; a plain
  // set would merge the two.
  std::multiset<std::string> names;
  ASSERT_EQ(mixer.DeviceCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < mixer.DeviceCount(); ++i) {
    SCOPED_TRACE(i);
    mixer.SetMixerId(i);
    ASSERT_EQ(mixer.MixerId(), i);
    names.insert(mixer.ProductName());
    // Only the two outputs, 0 and 1, are held to a fixed position; the inputs may come in whatever
    // order.
    if (i < 2) {
      EXPECT_EQ(mixer.ProductName(), i == 0 ? "PulseAudio" : "Null Output");
    }
    // Stops the test here unless there is exactly one destination, since Get(0) below relies on
    // it.
    ASSERT_EQ(mixer.MixerDestinations()->Count(), 1);
    const mixer::TMixerDestination& master = *mixer.MixerDestinations()->Get(0);
    EXPECT_EQ(mixer::GetText(master.LineInfo.szName), "Master Volume");
    EXPECT_EQ(master.LineInfo.cChannels, 2u);
    std::vector<std::uint32_t> types;
    for (int c = 0; c < master.LineControls->Count(); ++c)
      types.push_back(master.LineControls->Get(c)->dwControlType);
    // Vectors compare in order, so volume has to come before mute and no third control may follow.
    EXPECT_EQ(types, (std::vector<std::uint32_t>{MIXERCONTROL_CONTROLTYPE_VOLUME,
                                                 MIXERCONTROL_CONTROLTYPE_MUTE}));
  }
  EXPECT_EQ(names, expected);
}

TEST(WinmmMixerDriver, VolumeAndMuteWritesReadBack) {
  win32::WinmmMixerDriver driver;
  TAudioMixer mixer(nullptr, "AudioMixer", driver);
  ASSERT_GT(mixer.DeviceCount(), 0);
  struct Case {
    std::int32_t level;
    std::int32_t mute;
  };
  // Covers both ends of the 16-bit range, 0 and 65535. Level and mute both change from each case
  // to the next, so a write that had no effect would read back the preceding case's values.
  for (const Case c : {Case{30000, 1}, Case{65535, 0}, Case{0, 1}, Case{12345, 0}}) {
    SCOPED_TRACE(c.level);
    ASSERT_TRUE(mixer.WriteLineVolume(0, -1, c.level, c.level, c.mute));
    // Fresh for each case, so nothing read earlier can pass for this case's result.
    mixer::LineVolume v;
    ASSERT_TRUE(mixer.ReadLineVolume(0, -1, v));
    EXPECT_EQ(v.LeftLevel, c.level);
    EXPECT_EQ(v.RightLevel, c.level);
    EXPECT_EQ(v.MuteValue, c.mute);
    EXPECT_FALSE(v.VolumeDisabled);
    EXPECT_FALSE(v.MuteDisabled);
    EXPECT_FALSE(v.IsSelect);
  }
}

TEST(WinmmMixerDriver, ControlChangeReachesTheModelThroughTheHiddenWindow) {
  win32::WinmmMixerDriver driver;
  TAudioMixer mixer(nullptr, "AudioMixer", driver);
  ASSERT_GT(mixer.DeviceCount(), 0);
  ASSERT_NE(driver.CallbackWindow(), nullptr);
  std::vector<std::pair<std::int32_t, std::int32_t>> seen;
  mixer.OnControlChange = [&](TAudioMixer&, std::int32_t h, std::int32_t id) {
    seen.push_back({h, id});
  };
  // Wine never sends the notification itself; post what a driver would.
  PostMessageW(driver.CallbackWindow(), MM_MIXM_CONTROL_CHANGE, static_cast<WPARAM>(mixer.Handle()),
               1);
  // A posted message waits in the thread's queue until it is pumped. The assertion also guards the
  // access to seen[0] below.
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, static_cast<std::int32_t>(mixer.Handle()));
  EXPECT_EQ(seen[0].second, 1);

  // Unbound, the line change is swallowed: nothing runs, and the window answers 0.
  EXPECT_EQ(SendMessageW(driver.CallbackWindow(), MM_MIXM_LINE_CHANGE, mixer.Handle(), 0), 0);
  int lines = 0;
  mixer.OnLineChange = [&](TAudioMixer&, std::int32_t, std::int32_t) { ++lines; };
  // Sent, not posted: the window procedure has run by the time the call returns, so the count can
  // be checked without pumping.
  SendMessageW(driver.CallbackWindow(), MM_MIXM_LINE_CHANGE, mixer.Handle(), 0);
  EXPECT_EQ(lines, 1);
}

TEST(WinmmMixerDriver, BadHandlesAndDevicesAreErrorsNotCrashes) {
  win32::WinmmMixerDriver driver;
  mixer::MixerHandle handle = 0;
  // Index 1000 counts on the machine having far fewer mixer devices. Any error code will do, here
  // and below.
  EXPECT_NE(driver.Open(1000, true, handle), MMSYSERR_NOERROR);
  mixer::MixerLine line;
  EXPECT_NE(driver.GetDestinationInfo(0xDEAD, 0, line), MMSYSERR_NOERROR);
  mixer::MixerCaps caps;
  EXPECT_NE(driver.GetDevCaps(1000, caps), MMSYSERR_NOERROR);
}

}  // namespace
