/*
 * Exercises the mixer driver that presents audio endpoints, and the programs playing through them,
 * as mixer devices, lines and controls. Tests change plain state objects held in a shared fake
 * system, and the driver reads that system through a FakeSource. The list of devices is read when
 * the driver is built and again on Refresh or SystemResumed, so a change of the list shows after
 * one of these, while levels and mutes are read at each request. Notifications arrive in a sink
 * that collects them for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mixer/endpoints.h"
#include "support/endpointfakes.h"
#include "support/mixernotice.h"

namespace {

using mixer::AudioEndpoint;
using mixer::ControlDetails;
using mixer::EndpointFlow;
using mixer::Endpoints;
using mixer::MixerCaps;
using mixer::MixerControl;
using mixer::MixerHandle;
using mixer::MixerLine;
using mixer::MixerListText;
using mixer::MMResult;
using support::Notice;
using namespace endpointfakes;

// Ids 0 and 1 belong to the endpoint's own line. The program on source line j follows with 2 + 2 *
// j for its volume and 3 + 2 * j for its mute.
constexpr std::uint32_t Volume = Endpoints::VolumeControlId;
constexpr std::uint32_t Mute = Endpoints::MuteControlId;
constexpr std::uint32_t ControlChange = mixer::MM_MIXM_CONTROL_CHANGE;

// The two default devices take numbers 0 and 1 whether or not an endpoint stands behind them, so
// real endpoints start at 2. EndpointChanged counts differently: its index 0 is the device First.
constexpr std::uint32_t DefaultOutput = Endpoints::DefaultOutputDevice;
constexpr std::uint32_t DefaultInput = Endpoints::DefaultInputDevice;
constexpr std::uint32_t First = Endpoints::FirstEndpointDevice;
constexpr std::uint32_t DevicesChanged = mixer::MixerDevicesChanged;

// The driver, noting when it asks for the list to be read again soon.
class RecordingDriver : public Endpoints {
 public:
  using Endpoints::Endpoints;
  int refreshesAsked = 0;

 protected:
  // The request is counted and not acted on. The tests call Refresh themselves, which lets them
  // look at the driver in the time between the request and the reading.
  void RefreshSoon() override { ++refreshesAsked; }
};

class EndpointMixer : public ::testing::Test {
 protected:
  // Ids sort in the order of adding within each flow, unless given.
  std::shared_ptr<EndpointState> Add(std::string name, EndpointFlow flow = EndpointFlow::Render,
                                     std::uint32_t channels = 2, std::string id = {}) {
    auto state = NewState(std::move(name), flow, channels);
    // The generated number is padded to two digits because ids are compared as text: 09 sorts
    // before 10, where 9 would not. That keeps First + n pointing at the nth endpoint added, as
    // long as one flow is used and fewer than a hundred are added.
    if (id.empty()) {
      const int n = ++added_;
      id = std::string(flow == EndpointFlow::Render ? "{0.0.0.00000000}.{" : "{0.0.1.00000000}.{") +
           (n < 10 ? "0" : "") + std::to_string(n) + "}";
    }
    state->id = std::move(id);
    // This touches the fake system alone. A driver that already exists learns of the endpoint at
    // its next Refresh.
    system->endpoints.push_back(state);
    return state;
  }

  // The endpoint remains in the listing but its id is marked unreachable, so the driver meets an
  // entry that it cannot open.
  void AddNull() {
    auto state = Add("unreachable");
    system->unreachable.insert(state->id);
  }

  // The caller's pointer keeps the state alive after it leaves the list, so its watch counters can
  // still be checked.
  void Remove(const std::shared_ptr<EndpointState>& state) { std::erase(system->endpoints, state); }

  // The driver is built at the first call, so a test can fill the system beforehand and start from
  // a finished list. What is added later needs a Refresh.
  Endpoints& Driver() {
    if (!driver_) {
      driver_ = std::make_unique<RecordingDriver>(std::make_unique<FakeSource>(system));
      driver_->SetNotifySink([this](std::uint32_t message, MixerHandle handle, std::uint32_t id) {
        // The notice is stored before the test's hook runs. A hook that calls back into the driver
        // and causes further notices therefore finds them listed after the one that set it off.
        notices.push_back({message, handle, id});
        if (onNotice) onNotice(handle);
      });
    }
    return *driver_;
  }

  void DestroyDriver() { driver_.reset(); }
  // For each case of a table: no driver, a new system with no endpoints, nothing told yet.
  void StartAfresh() {
    // The driver goes first, while the system it was built on is still the current one, and the
    // notices are cleared last so that nothing told on the way out reaches the next case. The id
    // counter and the onNotice hook carry over.
    DestroyDriver();
    system = std::make_shared<SourceState>();
    notices.clear();
  }
  // Asking must not build a driver as a side effect, so the answer without one is 0.
  int RefreshesAsked() { return driver_ ? driver_->refreshesAsked : 0; }

  MixerHandle OpenDevice(std::uint32_t device, bool notify = false) {
    MixerHandle handle = 0;
    // A fatal assertion cannot be used in a function that returns a value, so a failed open is
    // recorded and the test goes on with whatever the handle then holds.
    EXPECT_EQ(Driver().Open(device, notify, handle), mixer::MMSYSERR_NOERROR);
    return handle;
  }

  std::vector<std::string> DeviceNames() {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < Driver().GetNumDevs(); ++i) {
      MixerCaps caps;
      EXPECT_EQ(Driver().GetDevCaps(i, caps), mixer::MMSYSERR_NOERROR);
      names.push_back(mixer::GetText(caps.szPname));
    }
    return names;
  }

  MMResult Get(MixerHandle handle, std::uint32_t control, std::uint32_t channels,
               std::vector<std::uint32_t>& values, std::uint32_t items = 0) {
    // The buffer is larger than the 32 channels a line can have, and each slot starts with a
    // marker. A test can then check that a refused request wrote nothing and that a good one
    // stopped after its last channel.
    values.assign(64, Untouched);
    return Driver().GetValues(handle, ControlDetails{control, channels, items}, values.data());
  }

  MMResult Set(MixerHandle handle, std::uint32_t control, std::vector<std::uint32_t> values,
               std::uint32_t items = 0) {
    // The number of values is the number of channels asked for, so it has to be taken before the
    // padding below. The padding also gives a request with no channels a real buffer, so it is
    // refused for its count and not for a null pointer.
    const auto channels = static_cast<std::uint32_t>(values.size());
    values.resize(64, 0);
    return Driver().SetValues(handle, ControlDetails{control, channels, items}, values.data());
  }

  // The marker lies far above 65535, the highest volume value, so it cannot be mistaken for an
  // answer.
  static constexpr std::uint32_t Untouched = 0xDEADBEEF;

  // The fixture and the FakeSource share this object, which is how a change made in a test reaches
  // a driver that is already running.
  std::shared_ptr<SourceState> system = std::make_shared<SourceState>();
  std::vector<Notice> notices;
  std::function<void(MixerHandle)> onNotice;

 private:
  int added_ = 0;
  // Declared last so that it is destroyed first: the sink inside the driver uses notices and
  // onNotice, which must still exist while the driver shuts down.
  std::unique_ptr<RecordingDriver> driver_;
};

// --- Devices ---------------------------------------------------------------------------------

TEST_F(EndpointMixer, DefaultsFirstThenRenderThenCaptureEachByEndpointId) {
  // The endpoints are added in neither flow order nor id order. Sorting has to put the render ids
  // a and c before the capture ids a and b, which gives Headphones, Speakers, Line In, Microphone
  // after the two defaults.
  Add("Microphone", EndpointFlow::Capture, 2, "{0.0.1}.{b}");
  Add("Speakers", EndpointFlow::Render, 2, "{0.0.0}.{c}");
  Add("Line In", EndpointFlow::Capture, 2, "{0.0.1}.{a}");
  Add("Headphones", EndpointFlow::Render, 2, "{0.0.0}.{a}");
  system->defaultOutput = "{0.0.0}.{c}";
  system->defaultInput = "{0.0.1}.{b}";
  EXPECT_EQ(Driver().GetNumDevs(), 6u);
  EXPECT_EQ(DeviceNames(),
            (std::vector<std::string>{"Default output - Speakers", "Default input - Microphone",
                                      "Headphones", "Speakers", "Line In", "Microphone"}));
  // A default device is identified by a fixed text and not by the endpoint behind it, so its
  // identity stays the same when the default moves. An endpoint is identified by its own id.
  const std::vector<std::string> identities = {"default output", "default input", "{0.0.0}.{a}",
                                               "{0.0.0}.{c}",    "{0.0.1}.{a}",   "{0.0.1}.{b}"};
  for (std::uint32_t device = 0; device < identities.size(); ++device)
    EXPECT_EQ(Driver().DeviceIdentity(device), identities[device]) << device;
  EXPECT_EQ(Driver().DeviceIdentity(6), "");
}

TEST_F(EndpointMixer, TheOrderDoesNotDependOnTheOrderOfListing) {
  auto a = Add("A", EndpointFlow::Render, 2, "{0.0.0}.{1}");
  auto b = Add("B", EndpointFlow::Render, 2, "{0.0.0}.{2}");
  auto c = Add("C", EndpointFlow::Capture, 2, "{0.0.1}.{3}");
  const auto before = DeviceNames();
  // The system gives no promise about its listing order. If that order leaked through, this
  // reversal would renumber the devices and cause a notice although nothing had changed.
  std::reverse(system->endpoints.begin(), system->endpoints.end());
  Driver().Refresh();
  EXPECT_EQ(DeviceNames(), before);
  EXPECT_TRUE(notices.empty()) << "nothing changed";
}

TEST_F(EndpointMixer, LeavesOutEndpointsWhoseVolumeDoesNotAnswer) {
  // Four ways of being unusable sit between two good endpoints: no channels, a channel count that
  // fails, an endpoint that cannot be opened, and a level that cannot be read. The good ones must
  // close up without gaps in the numbering.
  Add("First");
  Add("No channels", EndpointFlow::Render, 0);
  Add("Count fails")->failing = {Op::ChannelCount};
  AddNull();
  Add("Level fails", EndpointFlow::Capture)->failing = {Op::GetMaster};
  Add("Second", EndpointFlow::Capture);
  EXPECT_EQ(DeviceNames(),
            (std::vector<std::string>{"Default output", "Default input", "First", "Second"}));
}

TEST_F(EndpointMixer, WithoutEndpointsTheDefaultDevicesRemainWithALineThatAnswersNoValues) {
  Add("Wine-like", EndpointFlow::Render, 0);
  // The default names an endpoint that is itself left out for having no channels, so the default
  // device has nothing behind it and carries its plain name.
  system->defaultOutput = system->endpoints[0]->id;
  EXPECT_EQ(Driver().GetNumDevs(), 2u);
  EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Default output", "Default input"}));
  for (const std::uint32_t device : {DefaultOutput, DefaultInput}) {
    SCOPED_TRACE(device);
    const MixerHandle handle = OpenDevice(device, true);
    MixerLine line;
    ASSERT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NOERROR);
    // A line with nothing behind it still reports one channel, so a program that sizes its
    // controls by the channels has something to work with. Requests for values are what fail.
    EXPECT_EQ(line.cChannels, 1u);
    EXPECT_EQ(line.dwComponentType, device == DefaultOutput ? 4u : 7u);
    std::vector<std::uint32_t> values;
    EXPECT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_NODRIVER);
    EXPECT_EQ(Set(handle, Mute, {1}), mixer::MMSYSERR_NODRIVER);
  }
  // No endpoint was usable, so the numbering ends after the two defaults and the first endpoint
  // number is already out of range.
  MixerHandle handle = 0;
  EXPECT_EQ(Driver().Open(First, false, handle), mixer::MMSYSERR_BADDEVICEID);
}

TEST_F(EndpointMixer, DeviceCapsCarryTheNameCutToFit) {
  const std::string exact63(63, 'x');
  const std::string long70 =
      "Speakers (High Definition Audio Device with a rather long model name)";
  // The name field holds 64 characters including the closing zero, so 63 remain for text: a name
  // of exactly 63 passes whole and the 64th character is cut. The bytes beyond ASCII must come
  // through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Speakers", "Speakers"},
      {exact63, exact63},
      {exact63 + "y", exact63},
      {long70, long70.substr(0, 63)},
      {"Lautsprecher \xfc\xe4", "Lautsprecher \xfc\xe4"},
  };
  for (const auto& [name, expected] : cases) Add(name);
  // Generated ids sort in the order of adding, so case i is device First + i.
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    MixerCaps caps;
    // Filling the structure with a nonzero byte makes any field that the driver forgets to set
    // show up in the checks, the closing zero of the name included.
    std::memset(static_cast<void*>(&caps), 0x7F, sizeof caps);
    ASSERT_EQ(Driver().GetDevCaps(First + i, caps), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(mixer::GetText(caps.szPname), cases[i].second);
    EXPECT_EQ(caps.szPname[63], '\0');
    EXPECT_EQ(caps.wMid, 1);
    EXPECT_EQ(caps.wPid, 0);
    EXPECT_EQ(caps.vDriverVersion, 0u);
    EXPECT_EQ(caps.cDestinations, 1u);
  }
  // The default device's name is cut the same way.
  system->defaultOutput = system->endpoints[4]->id;
  // The name of the default device follows the default as of the last reading, so the new choice
  // needs a Refresh to show. The prefix uses up part of the 63 characters.
  Driver().Refresh();
  MixerCaps caps;
  ASSERT_EQ(Driver().GetDevCaps(DefaultOutput, caps), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(mixer::GetText(caps.szPname), ("Default output - " + long70).substr(0, 63));
}

TEST_F(EndpointMixer, DeviceNumbersOutOfRangeAreRejected) {
  Add("Speakers");
  MixerCaps caps;
  MixerHandle handle = 0;
  // One endpoint makes First the last valid number, so First + 1 is the nearest wrong one. The
  // largest number would catch arithmetic that wraps when an offset is added or subtracted.
  for (const std::uint32_t device : {First + 1, First + 2, 0xFFFFFFFFu}) {
    EXPECT_EQ(Driver().GetDevCaps(device, caps), mixer::MMSYSERR_BADDEVICEID) << device;
    EXPECT_EQ(Driver().Open(device, true, handle), mixer::MMSYSERR_BADDEVICEID) << device;
  }
}

// --- Lines and controls ----------------------------------------------------------------------

TEST(EndpointMixerLine, DestinationLineDescribesTheEndpoint) {
  struct Case {
    EndpointFlow flow;
    std::uint32_t channels;
    std::string shortName;
    std::string name;
    std::uint32_t componentType;
    std::uint32_t lineChannels;
  };
  // The short name field has room for 15 characters and a zero, which cuts the 16 letters of
  // Recording Volume by one. The last row shows the cap: an endpoint with 1000 channels is
  // described with 32.
  const std::vector<Case> cases = {
      {EndpointFlow::Render, 2, "Master Volume", "Master Volume", 4, 2},
      {EndpointFlow::Render, 6, "Master Volume", "Master Volume", 4, 6},
      {EndpointFlow::Capture, 1, "Recording Volum", "Recording Volume", 7, 1},
      {EndpointFlow::Capture, 2, "Recording Volum", "Recording Volume", 7, 2},
      {EndpointFlow::Render, 1000, "Master Volume", "Master Volume", 4, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.channels);
    auto system = std::make_shared<SourceState>();
    system->endpoints.push_back(NewState("device", c.flow, c.channels));
    system->endpoints.back()->id = "{0}";
    // Flow and channels vary from row to row, so each row gets a system and a driver of its own
    // instead of the fixture's. No sink is set, as nothing is opened for notification.
    Endpoints driver(std::make_unique<FakeSource>(system));
    MixerHandle handle = 0;
    ASSERT_EQ(driver.Open(First, false, handle), mixer::MMSYSERR_NOERROR);
    MixerLine line;
    // The same nonzero filling as for the device caps: the zeros expected below have to be written
    // by the driver.
    std::memset(static_cast<void*>(&line), 0x7F, sizeof line);
    ASSERT_EQ(driver.GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(line.dwDestination, 0u);
    EXPECT_EQ(line.dwSource, 0u);
    EXPECT_EQ(line.dwLineID, 0xFFFF0000u);
    EXPECT_EQ(line.dwComponentType, c.componentType);
    EXPECT_EQ(line.cChannels, c.lineChannels);
    EXPECT_EQ(line.cConnections, 0u);
    EXPECT_EQ(line.cControls, 2u);
    EXPECT_EQ(mixer::GetText(line.szShortName), c.shortName);
    EXPECT_EQ(mixer::GetText(line.szName), c.name);
  }
}

TEST_F(EndpointMixer, LineKeepsOneChannelWhenTheEndpointLosesItsChannels) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  // The endpoint had channels when it was listed and loses them while open. A count of zero is
  // answered as one channel, whereas a count that cannot be read is an error. The two cases must
  // stay apart.
  speakers->channels = 0;
  MixerLine line;
  ASSERT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(line.cChannels, 1u);
  speakers->failing = {Op::ChannelCount};
  EXPECT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_ERROR);
}

TEST_F(EndpointMixer, OnlyDestinationZeroExistsAndThereAreNoSources) {
  Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  MixerLine line;
  // An endpoint has a single destination, and with no program playing there is no source under it,
  // not even source 0 of destination 0.
  EXPECT_EQ(Driver().GetDestinationInfo(handle, 1, line), mixer::MIXERR_INVALLINE);
  EXPECT_EQ(Driver().GetSourceInfo(handle, 0, 0, line), mixer::MIXERR_INVALLINE);
  EXPECT_EQ(Driver().GetSourceInfo(handle, 1, 5, line), mixer::MIXERR_INVALLINE);
}

TEST_F(EndpointMixer, LineHasAPerChannelVolumeAndAUniformMute) {
  Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  // The array has exactly as many entries as the line has controls, since the driver accepts no
  // other count.
  MixerControl controls[2];
  ASSERT_EQ(Driver().GetLineControls(handle, 0xFFFF0000, 2, controls), mixer::MMSYSERR_NOERROR);

  EXPECT_EQ(controls[0].dwControlID, 0u);
  EXPECT_EQ(controls[0].dwControlType, mixer::MIXERCONTROL_CONTROLTYPE_VOLUME);
  // Without the uniform flag a volume request may carry one value per channel. The mute below sets
  // the flag, so one state serves for the whole line.
  EXPECT_EQ(controls[0].fdwControl, 0u);
  EXPECT_EQ(controls[0].cMultipleItems, 0u);
  EXPECT_EQ(controls[0].lMinimum, 0);
  EXPECT_EQ(controls[0].lMaximum, 65535);
  EXPECT_EQ(controls[0].cSteps, 65535u);
  EXPECT_EQ(mixer::GetText(controls[0].szShortName), "Volume");
  EXPECT_EQ(mixer::GetText(controls[0].szName), "Volume");

  EXPECT_EQ(controls[1].dwControlID, 1u);
  EXPECT_EQ(controls[1].dwControlType, mixer::MIXERCONTROL_CONTROLTYPE_MUTE);
  EXPECT_EQ(controls[1].fdwControl, mixer::MIXERCONTROL_CONTROLF_UNIFORM);
  EXPECT_EQ(controls[1].cMultipleItems, 0u);
  EXPECT_EQ(controls[1].lMinimum, 0);
  EXPECT_EQ(controls[1].lMaximum, 1);
  EXPECT_EQ(mixer::GetText(controls[1].szShortName), "Mute");
  EXPECT_EQ(mixer::GetText(controls[1].szName), "Mute");
}

TEST_F(EndpointMixer, ControlRequestsOfAnotherShapeWriteNothing) {
  Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  // Line ids below 0xFFFF0000 are source lines, so 0 would be the first program, and none is
  // playing here. For the right line the count must be exactly 2: a request for fewer is refused
  // as a whole and not answered in part.
  const std::vector<std::tuple<std::uint32_t, std::uint32_t, MMResult>> cases = {
      {0xFFFF0001, 2, mixer::MIXERR_INVALLINE},    {0, 2, mixer::MIXERR_INVALLINE},
      {0xFFFF0000, 0, mixer::MMSYSERR_INVALPARAM}, {0xFFFF0000, 1, mixer::MMSYSERR_INVALPARAM},
      {0xFFFF0000, 3, mixer::MMSYSERR_INVALPARAM},
  };
  for (const auto& [lineId, count, expected] : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << lineId << " count " << count);
    MixerControl controls[4];
    // Each entry is marked so that even a partly filled array would be noticed after a refusal.
    for (MixerControl& c : controls) c.dwControlID = Untouched;
    EXPECT_EQ(Driver().GetLineControls(handle, lineId, count, controls), expected);
    for (const MixerControl& c : controls) EXPECT_EQ(c.dwControlID, Untouched);
  }
  EXPECT_EQ(Driver().GetLineControls(handle, 0xFFFF0000, 2, nullptr), mixer::MMSYSERR_INVALPARAM);
}

// --- Values ----------------------------------------------------------------------------------

TEST_F(EndpointMixer, ReadingMapsTheScalarOntoTheValueRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The scalar is multiplied by 65535 and rounded to the nearest value: 0.5 gives 32767.5 and so
  // 32768, 0.25 gives 16383.75 and so 16384, 0.75 gives 49151.25 and so 49151. Anything outside 0
  // to 1 is brought to the nearer end, and a value that is not a number reads as 0.
  const std::vector<std::pair<float, std::uint32_t>> cases = {
      {0.0f, 0},      {1.0f, 65535},      {0.5f, 32768},      {0.25f, 16384},
      {0.75f, 49151}, {0.49f / 65535, 0}, {0.51f / 65535, 1}, {1.5f, 65535},
      {-0.25f, 0},    {nan, 0},           {inf, 65535},       {-inf, 0},
  };
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  std::vector<std::uint32_t> values;
  for (const auto& [scalar, expected] : cases) {
    SCOPED_TRACE(scalar);
    speakers->master = scalar;
    ASSERT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(values[0], expected);
    EXPECT_EQ(values[1], Untouched);
    // One channel reads the master level, two read the channel levels. The fixed 0.1 on the left
    // gives 6554 in each round, which shows that the channels are converted separately and not
    // mixed up.
    speakers->levels = {0.1f, scalar};
    ASSERT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(values[0], 6554u);
    EXPECT_EQ(values[1], expected);
    EXPECT_EQ(values[2], Untouched);
  }
}

TEST_F(EndpointMixer, WritingMapsTheValueOntoTheScalarRange) {
  // The value is divided by 65535, and whatever lies above that is cut to full level first. 65536
  // must not wrap round to silence.
  const std::vector<std::pair<std::uint32_t, float>> cases = {
      {0, 0.0f},         {65535, 1.0f}, {32768, 32768.0f / 65535},
      {1, 1.0f / 65535}, {65536, 1.0f}, {0xFFFFFFFF, 1.0f},
  };
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    ASSERT_EQ(Set(handle, Volume, {value}), mixer::MMSYSERR_NOERROR);
    EXPECT_FLOAT_EQ(speakers->master, expected);
    // The right side at 0 forces the two channels apart, so the levels are set separately and the
    // left one can be compared with the table.
    ASSERT_EQ(Set(handle, Volume, {value, 0}), mixer::MMSYSERR_NOERROR);
    EXPECT_FLOAT_EQ(speakers->levels[0], expected);
    EXPECT_FLOAT_EQ(speakers->levels[1], 0.0f);
  }
}

TEST_F(EndpointMixer, EveryValueReadsBackAsWritten) {
  Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  std::vector<std::uint32_t> values;
  // The whole range is tried because a rounding slip would affect scattered values that a few
  // samples could miss. A program that writes back what it read must not make the level creep.
  for (std::uint32_t value = 0; value <= 65535; ++value) {
    ASSERT_EQ(Set(handle, Volume, {value}), mixer::MMSYSERR_NOERROR);
    ASSERT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_NOERROR);
    // One channel goes through the master level, the pairs below through the channel levels. Both
    // routes have to return the exact number.
    ASSERT_EQ(values[0], value);
    // From one side to the other: the balance moves, so each channel is written as asked.
    const std::vector<std::vector<std::uint32_t>> sides = {{value, 0}, {0, value}};
    for (const auto& side : sides) {
      ASSERT_EQ(Set(handle, Volume, side), mixer::MMSYSERR_NOERROR);
      ASSERT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_NOERROR);
      ASSERT_EQ(values[0], side[0]);
      ASSERT_EQ(values[1], side[1]);
    }
  }
}

TEST_F(EndpointMixer, AVolumeWriteIsOneCallOrNone) {
  // Each row: the front levels before, the levels written, the calls the endpoint is asked to
  // make, and the front levels after.
  struct Case {
    std::vector<float> before;
    std::vector<std::uint32_t> written;
    int calls;
    std::vector<std::uint32_t> after;
  };
  // When both sides keep their proportion, one master call moves them together. When the balance
  // moves, each side that differs gets a call of its own. In the fourth row 32800 / 65535 is
  // 0.5005 against the present 0.5, close enough to count as the same balance, so the right side
  // ends at 32768 and not at the 32800 asked for.
  const std::vector<Case> cases = {
      {{0.5f, 0.5f}, {65535, 65535}, 1, {65535, 65535}},   // volume up, centred
      {{0.5f, 0.25f}, {32768, 16384}, 0, {32768, 16384}},  // nothing changes
      {{0.5f, 0.25f}, {65535, 32768}, 1, {65535, 32768}},  // volume up, balance kept
      {{0.5f, 0.25f}, {65535, 32800}, 1, {65535, 32768}},  // within rounding of the balance
      {{0.5f, 0.5f}, {32768, 16384}, 1, {32768, 16384}},   // the balance moves: right only
      {{0.5f, 0.5f}, {16384, 16384}, 1, {16384, 16384}},   // volume down
      {{0.5f, 0.5f}, {0, 0}, 1, {0, 0}},                   // silence
      {{0.0f, 0.0f}, {16384, 16384}, 1, {16384, 16384}},   // back from silence
      {{0.5f, 0.5f}, {0, 65535}, 2, {0, 65535}},           // both sides move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.written[0] << "," << c.written[1]);
    auto speakers = Add("Speakers");
    speakers->levels = c.before;
    // The master level equals the loudest channel, and the fake's numbers have to agree with that
    // for the proportions to come out as listed.
    speakers->master = std::max(c.before[0], c.before[1]);
    // Endpoints pile up over the rows, and the newest sorts last, so its number is First plus the
    // count less one.
    const auto device = First + static_cast<std::uint32_t>(system->endpoints.size()) - 1;
    // From the second row on the driver already exists and would not know the endpoint just added.
    Driver().Refresh();
    const MixerHandle handle = OpenDevice(device);
    ASSERT_EQ(Set(handle, Volume, c.written), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(speakers->writes, c.calls);
    std::vector<std::uint32_t> values;
    ASSERT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(values[0], c.after[0]);
    EXPECT_EQ(values[1], c.after[1]);
  }
}

TEST_F(EndpointMixer, AnUnchangedMuteIsNotWritten) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  // The endpoint starts unmuted, so writing 0 asks for nothing new and must not reach it. Of the
  // two writes of 1 that follow, the second is dropped for the same reason.
  ASSERT_EQ(Set(handle, Mute, {0}), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(speakers->writes, 0);
  ASSERT_EQ(Set(handle, Mute, {1}), mixer::MMSYSERR_NOERROR);
  ASSERT_EQ(Set(handle, Mute, {1}), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(speakers->writes, 1);
  EXPECT_TRUE(speakers->muted);
}

TEST_F(EndpointMixer, SurroundSpeakersKeepTheirTrims) {
  auto surround = Add("Surround", EndpointFlow::Render, 6);
  // Front left and right, centre, bass, rear left and right, each trimmed by the user.
  surround->levels = {0.5f, 0.5f, 0.4f, 0.25f, 0.3f, 0.3f};
  surround->master = 0.5f;
  const MixerHandle handle = OpenDevice(First);

  // The program asks for every channel at the louder side's level; the trims stay in proportion.
  ASSERT_EQ(Set(handle, Volume, {65535, 65535, 65535, 65535, 65535, 65535}),
            mixer::MMSYSERR_NOERROR);
  // The front pair goes from 0.5 to 1.0, a factor of 2 that one master call applies to every
  // channel: the centre goes from 0.4 to 0.8 and the bass from 0.25 to 0.5. Writing the six values
  // as they were asked would have flattened the trims.
  EXPECT_EQ(surround->writes, 1);
  const std::vector<float> doubled = {1.0f, 1.0f, 0.8f, 0.5f, 0.6f, 0.6f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(surround->levels[i], doubled[i]) << i;

  // The balance moves the front pair alone.
  ASSERT_EQ(Set(handle, Volume, {32768, 65535, 65535, 65535, 65535, 65535}),
            mixer::MMSYSERR_NOERROR);
  // The left side drops to half while the right keeps its level, so the proportion is broken and
  // the left channel is written alone.
  EXPECT_NEAR(surround->levels[0], 0.5f, 1e-4);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_FLOAT_EQ(surround->levels[i], doubled[i]) << i;

  // One channel means the master level.
  ASSERT_EQ(Set(handle, Volume, {32768}), mixer::MMSYSERR_NOERROR);
  // The master falls from 1.0 to 0.5 and takes the other channels with it, the centre from 0.8
  // back to 0.4.
  EXPECT_NEAR(surround->master, 0.5f, 1e-4);
  EXPECT_NEAR(surround->levels[2], 0.4f, 1e-4);
}

TEST_F(EndpointMixer, TheFrontPairMovesTheMasterByItsOwnShare) {
  // The centre is the loudest: the master level is the centre's, and the front pair's share of
  // it decides how far the master moves.
  auto surround = Add("Surround", EndpointFlow::Render, 6);
  surround->levels = {0.4f, 0.4f, 0.8f, 0.4f, 0.4f, 0.4f};
  // The master follows the centre at 0.8, so the front pair at 0.4 sits at half of it.
  surround->master = 0.8f;
  const MixerHandle handle = OpenDevice(First);
  ASSERT_EQ(Set(handle, Volume, {13107, 13107, 13107, 13107, 13107, 13107}),
            mixer::MMSYSERR_NOERROR);  // a fifth
  // The value 13107 is 0.2, half of the front pair's 0.4, so the master is halved from 0.8 to 0.4.
  // Setting the master to 0.2 directly would have left the front pair at 0.1.
  EXPECT_NEAR(surround->levels[0], 0.2f, 1e-4);
  EXPECT_NEAR(surround->levels[2], 0.4f, 1e-4);
  // Beyond what the master can reach, the front pair is set on its own.
  ASSERT_EQ(Set(handle, Volume, {65535, 65535, 0, 0, 0, 0}), mixer::MMSYSERR_NOERROR);
  // Going from 0.2 to 1.0 would need the master at five times 0.4, which is beyond full level. The
  // two front channels are written instead, and the centre keeps its 0.4 even though the request
  // carried 0 for it.
  EXPECT_FLOAT_EQ(surround->levels[0], 1.0f);
  EXPECT_FLOAT_EQ(surround->levels[1], 1.0f);
  EXPECT_NEAR(surround->levels[2], 0.4f, 1e-4);
}

TEST_F(EndpointMixer, RequestsBeyondTheEndpointsChannelsAreRejected) {
  auto stereo = Add("Stereo");
  auto many = Add("Many", EndpointFlow::Render, 40);
  const MixerHandle stereoHandle = OpenDevice(First);
  const MixerHandle manyHandle = OpenDevice(First + 1);
  struct Case {
    MixerHandle handle;
    EndpointState* state;
    std::uint32_t channels;
    MMResult expected;
  };
  // A request needs at least one channel and at most as many as the line was described with. For
  // the endpoint with 40 channels that limit is 32, the number shown on its line, so 33 is refused
  // although the channel exists.
  const std::vector<Case> cases = {
      {stereoHandle, stereo.get(), 0, mixer::MMSYSERR_INVALPARAM},
      {stereoHandle, stereo.get(), 3, mixer::MMSYSERR_INVALPARAM},
      {manyHandle, many.get(), 33, mixer::MMSYSERR_INVALPARAM},
      {stereoHandle, stereo.get(), 2, mixer::MMSYSERR_NOERROR},
      {manyHandle, many.get(), 32, mixer::MMSYSERR_NOERROR},
  };
  std::vector<std::uint32_t> values;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.handle << " with " << c.channels);
    EXPECT_EQ(Get(c.handle, Volume, c.channels, values), c.expected);
    if (c.expected != mixer::MMSYSERR_NOERROR) {
      EXPECT_EQ(values[0], Untouched);
    }
    // The counter is compared before and after because one endpoint serves several rows. The
    // written zeros differ from the starting level, so an accepted request is sure to cause a
    // call.
    const int writes = c.state->writes;
    EXPECT_EQ(Set(c.handle, Volume, std::vector<std::uint32_t>(c.channels, 0)), c.expected);
    EXPECT_EQ(c.state->writes > writes, c.expected == mixer::MMSYSERR_NOERROR);
    // The mute has one state, but its requests obey the same channel limits as the volume's.
    EXPECT_EQ(Get(c.handle, Mute, c.channels, values), c.expected);
  }
}

TEST_F(EndpointMixer, MuteReadsAndWritesTheEndpointsMute) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  std::vector<std::uint32_t> values;
  ASSERT_EQ(Get(handle, Mute, 1, values), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], Untouched);

  // Any nonzero value means muted, including 7 and the top bit alone, and it reads back as plain
  // 1. The zeros in between make each nonzero row a real change.
  for (const auto& [written, muted] : std::vector<std::pair<std::uint32_t, bool>>{
           {1, true}, {0, false}, {7, true}, {0, false}, {0x80000000, true}}) {
    ASSERT_EQ(Set(handle, Mute, {written}), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(speakers->muted, muted) << written;
    ASSERT_EQ(Get(handle, Mute, 1, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(values[0], muted ? 1u : 0u);
  }

  // Asked for each channel, the uniform mute answers the same for all.
  speakers->muted = true;
  ASSERT_EQ(Get(handle, Mute, 2, values), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 1u);
  EXPECT_EQ(values[1], 1u);
  EXPECT_EQ(values[2], Untouched);
  // With one value per channel the first decides: the 1 for the second channel is ignored and the
  // endpoint is unmuted.
  ASSERT_EQ(Set(handle, Mute, {0, 1}), mixer::MMSYSERR_NOERROR);
  EXPECT_FALSE(speakers->muted);
}

TEST_F(EndpointMixer, MalformedValueRequestsAreRejected) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First);
  struct Case {
    std::uint32_t control;
    std::uint32_t channels;
    std::uint32_t items;
    MMResult expected;
  };
  // Control 2 would be the volume of the first program, and none is playing. The item count must
  // be 0, since neither control has multiple items. The huge channel count has to be refused
  // before anything is read from or written to the buffer.
  const std::vector<Case> cases = {
      {2, 1, 0, mixer::MIXERR_INVALCONTROL},
      {0xFFFFFFFF, 2, 0, mixer::MIXERR_INVALCONTROL},
      {Volume, 1, 1, mixer::MMSYSERR_INVALPARAM},
      {Volume, 2, 3, mixer::MMSYSERR_INVALPARAM},
      {Mute, 1, 2, mixer::MMSYSERR_INVALPARAM},
      {Volume, 0, 0, mixer::MMSYSERR_INVALPARAM},
      {Mute, 0, 0, mixer::MMSYSERR_INVALPARAM},
      {Volume, 0xFFFFFFFF, 0, mixer::MMSYSERR_INVALPARAM},
  };
  std::vector<std::uint32_t> values;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.control << "/" << c.channels << "/" << c.items);
    EXPECT_EQ(Get(handle, c.control, c.channels, values, c.items), c.expected);
    EXPECT_EQ(values[0], Untouched);
    // The number of values is capped at 8 so that the row with the huge count does not ask for
    // gigabytes. Eight is still more than the endpoint's two channels, so the expected refusal is
    // the same.
    EXPECT_EQ(
        Set(handle, c.control, std::vector<std::uint32_t>(std::min(c.channels, 8u), 9), c.items),
        c.expected);
  }
  // The fake starts at 0.5 and unmuted, so these values show that none of the refused writes got
  // through.
  EXPECT_FLOAT_EQ(speakers->master, 0.5f);
  EXPECT_FALSE(speakers->muted);

  const ControlDetails volume{Volume, 1, 0};
  EXPECT_EQ(Driver().GetValues(handle, volume, nullptr), mixer::MMSYSERR_INVALPARAM);
  EXPECT_EQ(Driver().SetValues(handle, volume, nullptr), mixer::MMSYSERR_INVALPARAM);

  // Lists of texts belong to controls that offer a choice of items. This line has none, so the
  // volume control is answered as the wrong kind of control.
  MixerListText texts[2];
  EXPECT_EQ(Driver().GetListTexts(handle, ControlDetails{Volume, 1, 2}, texts),
            mixer::MIXERR_INVALCONTROL);
}

TEST_F(EndpointMixer, AFailingEndpointCallIsAnError) {
  struct Case {
    Op failing;
    std::function<MMResult(MixerHandle)> request;
  };
  std::vector<std::uint32_t> values;
  const std::vector<Case> cases = {
      {Op::GetMaster, [&](MixerHandle h) { return Get(h, Volume, 1, values); }},
      {Op::SetMaster, [&](MixerHandle h) { return Set(h, Volume, {1}); }},
      {Op::GetChannel, [&](MixerHandle h) { return Get(h, Volume, 2, values); }},
      {Op::SetChannel,
       [&](MixerHandle h) {
         // Two different values change the balance of a level pair, which sends the write to the
         // channels instead of the master. Equal values would not reach the call that is meant to
         // fail here.
         return Set(h, Volume, {1, 2});
       }},
      {Op::ChannelCount, [&](MixerHandle h) { return Get(h, Volume, 2, values); }},
      {Op::ChannelCount,
       [&](MixerHandle h) {
         return Set(h, Volume, {1, 2});
       }},
      {Op::GetMute, [&](MixerHandle h) { return Get(h, Mute, 1, values); }},
      {Op::SetMute, [&](MixerHandle h) { return Set(h, Mute, {1}); }},
  };
  std::vector<std::shared_ptr<EndpointState>> states;
  // Every case gets its own endpoint, and all are added before the first OpenDevice builds the
  // driver, so the numbers stay fixed through the loop.
  for (std::size_t i = 0; i < cases.size(); ++i) states.push_back(Add("device"));
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const MixerHandle handle = OpenDevice(First + i);
    // The failure is switched on after the open. An endpoint whose level or channel count fails
    // while the list is read would be left out, and there would be nothing to open.
    states[i]->failing = {cases[i].failing};
    EXPECT_EQ(cases[i].request(handle), mixer::MMSYSERR_ERROR);
    states[i]->failing.clear();
    // One failed call must not spoil the handle: as soon as the endpoint answers again, so does
    // the line.
    EXPECT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_NOERROR);
  }
}

// --- Handles ---------------------------------------------------------------------------------

TEST_F(EndpointMixer, EveryOpenHasItsOwnHandle) {
  Add("Speakers");
  Add("Microphone", EndpointFlow::Capture);
  const MixerHandle first = OpenDevice(First);
  const MixerHandle second = OpenDevice(First);
  const MixerHandle capture = OpenDevice(First + 1);
  EXPECT_NE(first, second);
  EXPECT_NE(first, capture);
  EXPECT_NE(second, capture);

  // Closing one handle leaves the other handle of the same device usable, and a second close of
  // the same handle is refused.
  EXPECT_EQ(Driver().Close(first), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(Driver().Close(first), mixer::MMSYSERR_INVALHANDLE);
  MixerLine line;
  EXPECT_EQ(Driver().GetDestinationInfo(first, 0, line), mixer::MMSYSERR_INVALHANDLE);
  EXPECT_EQ(Driver().GetDestinationInfo(second, 0, line), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(Driver().GetDestinationInfo(capture, 0, line), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(line.dwComponentType, 7u);

  // A later open never hands back a closed handle.
  EXPECT_NE(OpenDevice(First), first);
}

TEST_F(EndpointMixer, UnknownHandlesAreRejectedEverywhere) {
  Add("Speakers");
  const MixerHandle closed = OpenDevice(First);
  ASSERT_EQ(Driver().Close(closed), mixer::MMSYSERR_NOERROR);
  MixerLine line;
  MixerControl controls[2];
  MixerListText texts[2];
  std::uint32_t values[2] = {};
  const ControlDetails volume{Volume, 1, 0};
  // Three kinds of wrong handle: one that was valid once, zero, and a number not handed out in
  // this test.
  for (const MixerHandle handle : {closed, MixerHandle{0}, MixerHandle{12345}}) {
    SCOPED_TRACE(handle);
    auto& d = Driver();
    EXPECT_EQ(d.Close(handle), mixer::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(d.GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_INVALHANDLE);
    // No source line exists here, and the list text request below would be refused for its
    // control. Both must still name the handle as the fault, so the handle is checked before the
    // other arguments.
    EXPECT_EQ(d.GetSourceInfo(handle, 0, 0, line), mixer::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(d.GetLineControls(handle, 0xFFFF0000, 2, controls), mixer::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(d.GetValues(handle, volume, values), mixer::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(d.SetValues(handle, volume, values), mixer::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(d.GetListTexts(handle, volume, texts), mixer::MMSYSERR_INVALHANDLE);
  }
}

// --- Notifications ---------------------------------------------------------------------------

TEST_F(EndpointMixer, OnlyHandlesOpenWithNotifyOnThatEndpointAreTold) {
  Add("Speakers");
  Add("Headphones");
  const MixerHandle told = OpenDevice(First, true);
  OpenDevice(First, false);
  const MixerHandle alsoTold = OpenDevice(First, true);
  // This handle asked for notices too, but on the other endpoint, so it must stay silent.
  OpenDevice(First + 1, true);
  Driver().EndpointChanged(0);
  // Each handle opened for notification gets a notice of its own, in the order of opening. The
  // plain handle on the same endpoint gets none.
  EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, told, Volume},
                                          {ControlChange, alsoTold, Volume}}));
}

TEST_F(EndpointMixer, AChangedMuteStateNamesTheMuteControl) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First, true);
  // Each step: the endpoint's mute state when it reports, and the control then named.
  const std::vector<std::pair<bool, std::uint32_t>> steps = {
      {false, Volume}, {true, Mute}, {true, Volume}, {false, Mute}, {false, Volume},
  };
  for (const auto& [muted, expected] : steps) {
    notices.clear();
    speakers->muted = muted;
    Driver().EndpointChanged(0);
    EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, handle, expected}})) << muted;
  }
}

TEST_F(EndpointMixer, MuteStateIsRememberedFromTheStartOfTheWatch) {
  auto speakers = Add("Speakers");
  speakers->muted = true;
  // Opening for notification reads the mute state that later reports are compared with. If the
  // driver simply assumed an unmuted start, the change below would look like no change and be told
  // as volume.
  const MixerHandle handle = OpenDevice(First, true);
  speakers->muted = false;
  Driver().EndpointChanged(0);
  EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, handle, Mute}}));
}

TEST_F(EndpointMixer, AnUnreadableMuteStateIsReportedAsAVolumeChange) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First, true);
  speakers->muted = true;
  speakers->failing = {Op::GetMute};
  // The mute cannot be read at this report, so the notice falls back to the volume and the
  // remembered state stays unmuted. The second report then sees muted against unmuted and names
  // the mute.
  Driver().EndpointChanged(0);
  speakers->failing.clear();
  Driver().EndpointChanged(0);  // still compared with the last state read
  EXPECT_EQ(notices,
            (std::vector<Notice>{{ControlChange, handle, Volume}, {ControlChange, handle, Mute}}));
}

TEST_F(EndpointMixer, NothingIsToldAfterClose) {
  Add("Speakers");
  const MixerHandle handle = OpenDevice(First, true);
  ASSERT_EQ(Driver().Close(handle), mixer::MMSYSERR_NOERROR);
  Driver().EndpointChanged(0);
  // Reports can name an index past the end of the list, for example when they arrive late. Such an
  // index, even the largest possible one, has to be ignored without touching the list.
  Driver().EndpointChanged(1);
  Driver().EndpointChanged(static_cast<std::size_t>(-1));
  EXPECT_TRUE(notices.empty());
}

TEST_F(EndpointMixer, EndpointsAreWatchedWhileSomeHandleWantsNotifications) {
  auto speakers = Add("Speakers");
  const MixerHandle plain = OpenDevice(First, false);
  EXPECT_EQ(speakers->watchStarts, 0);
  const MixerHandle first = OpenDevice(First, true);
  const MixerHandle second = OpenDevice(First, true);
  // The handles of one endpoint share one watch. It starts with the first handle that asks for
  // notices and ends with the last of these, and handles without notification do not count.
  EXPECT_EQ(speakers->watchStarts, 1);
  ASSERT_EQ(Driver().Close(first), mixer::MMSYSERR_NOERROR);
  ASSERT_EQ(Driver().Close(plain), mixer::MMSYSERR_NOERROR);
  EXPECT_TRUE(speakers->watching);
  ASSERT_EQ(Driver().Close(second), mixer::MMSYSERR_NOERROR);
  EXPECT_FALSE(speakers->watching);
  EXPECT_EQ(speakers->watchStops, 1);

  OpenDevice(First, true);
  EXPECT_EQ(speakers->watchStarts, 2);
  // Destroying the driver with a handle still open has to end the watch as well, or reports could
  // reach a driver that is gone.
  DestroyDriver();
  EXPECT_FALSE(speakers->watching);
  EXPECT_EQ(speakers->watchStops, 2);
}

TEST_F(EndpointMixer, AWatchThatCannotStartFailsTheOpen) {
  auto speakers = Add("Speakers");
  speakers->failing = {Op::Watch};
  // The odd starting number shows that a failed open leaves the caller's variable as it was.
  MixerHandle handle = 77;
  EXPECT_EQ(Driver().Open(First, true, handle), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(handle, 77u);
  // Opening without notification needs no watch and still succeeds. The report that follows also
  // proves that the failed open left no half registered handle behind.
  const MixerHandle plain = OpenDevice(First, false);
  Driver().EndpointChanged(0);
  EXPECT_TRUE(notices.empty());
  speakers->failing.clear();
  // The failure is not remembered: the next open that wants notices tries to start the watch
  // again.
  const MixerHandle watched = OpenDevice(First, true);
  Driver().EndpointChanged(0);
  EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, watched, Volume}}));
  EXPECT_NE(plain, watched);
}

TEST_F(EndpointMixer, TheSinkMayCloseHandlesWhileBeingTold) {
  auto speakers = Add("Speakers");
  const MixerHandle first = OpenDevice(First, true);
  const MixerHandle second = OpenDevice(First, true);
  // The first handle told closes both. The second was due for the same report, so the driver has
  // to check each handle again before telling it and must not walk a list that changes under it.
  onNotice = [&](MixerHandle told) {
    if (told == first) {
      EXPECT_EQ(Driver().Close(first), mixer::MMSYSERR_NOERROR);
      EXPECT_EQ(Driver().Close(second), mixer::MMSYSERR_NOERROR);
    }
  };
  Driver().EndpointChanged(0);
  EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, first, Volume}}));
  EXPECT_FALSE(speakers->watching);
}

}  // namespace

// --- Devices that come and go ----------------------------------------------------------------

namespace {

TEST_F(EndpointMixer, EveryChangeOfTheListIsToldOnceAndNothingElseIs) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  system->defaultOutput = speakers->id;
  // The driver is built here so that the first step is compared with a finished list. Otherwise
  // the first Refresh would build it and read the list twice.
  Driver();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool told;
    std::vector<std::string> names;
  };
  // Declared outside the steps because one step creates the endpoint and the later ones rename and
  // remove it through the same captured pointer.
  std::shared_ptr<EndpointState> usb;
  // The steps build on each other. After the removal the system still names the lost endpoint as
  // its default, which leaves the plain name. A list that cannot be read is no news: the old
  // devices stay until a reading succeeds, as the last step does.
  const std::vector<Step> steps = {
      {"nothing",
       [] {},
       false,
       {"Default output - Speakers", "Default input", "Speakers", "Headset"}},
      {"added",
       [&] { usb = Add("USB Audio"); },
       true,
       {"Default output - Speakers", "Default input", "Speakers", "Headset", "USB Audio"}},
      {"default changed",
       [&] { system->defaultOutput = usb->id; },
       true,
       {"Default output - USB Audio", "Default input", "Speakers", "Headset", "USB Audio"}},
      {"renamed",
       [&] { usb->name = "USB Headphones"; },
       true,
       {"Default output - USB Headphones", "Default input", "Speakers", "Headset",
        "USB Headphones"}},
      {"default removed",
       [&] { Remove(usb); },
       true,
       {"Default output", "Default input", "Speakers", "Headset"}},
      {"unreadable list",
       [&] { system->listFails = true; },
       false,
       {"Default output", "Default input", "Speakers", "Headset"}},
      {"all removed",
       [&] {
         system->listFails = false;
         system->endpoints.clear();
       },
       true,
       {"Default output", "Default input"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    notices.clear();
    step.change();
    EXPECT_EQ(Driver().Refresh(), step.told);
    // The notice for a changed list concerns no single handle or control, so both fields are 0.
    const std::vector<Notice> told = {{DevicesChanged, 0, 0}};
    EXPECT_EQ(notices, step.told ? told : std::vector<Notice>{});
    EXPECT_EQ(DeviceNames(), step.names);
  }
}

TEST_F(EndpointMixer, EndpointsStillListedKeepTheirObjectsAndWatches) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First, true);
  // The count is taken after the driver has opened its first endpoint, so the difference below is
  // the work of the Refresh alone.
  const int opens = system->opens;
  Add("Headset");
  Driver().Refresh();
  EXPECT_EQ(system->opens, opens + 1) << "only the new endpoint is opened";
  EXPECT_EQ(speakers->watchStarts, 1);
  EXPECT_TRUE(speakers->watching);
  notices.clear();
  // The report has to reach the handle after the list was rebuilt, which shows that the watch and
  // the handle still belong together.
  Driver().EndpointChanged(0);
  EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, handle, Volume}}));
}

TEST_F(EndpointMixer, AnOpenDefaultDeviceFollowsTheDefault) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  system->defaultOutput = speakers->id;
  // The handle stands for the default device and not for the endpoint that is the default at this
  // moment, so it is not tied to the speakers.
  const MixerHandle handle = OpenDevice(DefaultOutput, true);
  speakers->master = 0.25f;
  headset->master = 0.75f;
  std::vector<std::uint32_t> values;
  ASSERT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 16384u);

  system->defaultOutput = headset->id;
  Driver().Refresh();
  ASSERT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_NOERROR);
  // The same handle now reads the headset: 0.75 of 65535 is 49151, where the speakers gave 16384
  // for 0.25.
  EXPECT_EQ(values[0], 49151u);
  // The watch moved with it.
  EXPECT_FALSE(speakers->watching);
  EXPECT_TRUE(headset->watching);
  notices.clear();
  // Index 0 is the speakers and index 1 the headset, so the one notice expected below must come
  // from the second call.
  Driver().EndpointChanged(0);  // the speakers: nobody listens to them any more
  Driver().EndpointChanged(1);
  EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, handle, Volume}}));

  // No default: the line stays and answers no values, until one comes.
  system->defaultOutput.clear();
  Driver().Refresh();
  EXPECT_FALSE(headset->watching);
  // The handle remains valid while it stands for nothing. Describing the line works and only
  // values are refused, with the code for a missing device and not the one for a bad handle.
  EXPECT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_NODRIVER);
  MixerLine line;
  EXPECT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NOERROR);
  system->defaultOutput = speakers->id;
  Driver().Refresh();
  EXPECT_TRUE(speakers->watching);
  EXPECT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_NOERROR);
}

TEST_F(EndpointMixer, ADefaultOfTheWrongFlowOrUnknownIdStandsForNothing) {
  auto speakers = Add("Speakers");
  auto microphone = Add("Microphone", EndpointFlow::Capture);
  // The first id exists but belongs to a capture endpoint, the second belongs to no endpoint. In
  // both cases the default output has nothing behind it instead of controlling a wrong device.
  for (const std::string& id : {microphone->id, std::string("{no such endpoint}")}) {
    SCOPED_TRACE(id);
    system->defaultOutput = id;
    Driver().Refresh();
    EXPECT_EQ(DeviceNames()[0], "Default output");
    std::vector<std::uint32_t> values;
    EXPECT_EQ(Get(OpenDevice(DefaultOutput), Volume, 1, values), mixer::MMSYSERR_NODRIVER);
  }
}

TEST_F(EndpointMixer, AHandleOfAnEndpointThatLeftFailsUntilClosed) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  const MixerHandle handle = OpenDevice(First + 1, true);
  Remove(headset);
  Driver().Refresh();
  EXPECT_FALSE(headset->watching) << "the watch of an endpoint that left ends";
  EXPECT_EQ(headset->watchStops, 1);
  MixerLine line;
  std::vector<std::uint32_t> values;
  // The default device keeps its line when its endpoint goes, but a handle opened on a particular
  // endpoint loses the line as well.
  EXPECT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NODRIVER);
  EXPECT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_NODRIVER);
  EXPECT_EQ(Set(handle, Volume, {1, 1}), mixer::MMSYSERR_NODRIVER);
  // A late report of the endpoint that left reaches nobody.
  notices.clear();
  // The list has one entry left, so index 1 now points past its end.
  Driver().EndpointChanged(1);
  EXPECT_TRUE(notices.empty());

  // It is back: the handle, which names it by id, works again.
  headset = Add("Headset", EndpointFlow::Render, 2, headset->id);
  Driver().Refresh();
  EXPECT_TRUE(headset->watching);
  EXPECT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(Driver().Close(handle), mixer::MMSYSERR_NOERROR);
  EXPECT_FALSE(headset->watching);
}

TEST_F(EndpointMixer, TheSinkMayReadTheListAgainWhileBeingTold) {
  auto speakers = Add("Speakers");
  const MixerHandle handle = OpenDevice(First, true);
  onNotice = [&](MixerHandle told) {
    // The Refresh below sends its own notice, with handle 0, into this same hook. Leaving early
    // for it keeps the hook from removing and refreshing a second time.
    if (told != handle) return;
    Remove(speakers);
    Driver().Refresh();
  };
  Driver().EndpointChanged(0);
  // The list changes in the middle of a delivery, so the driver must not hold on to the entry it
  // was reporting. The inner notice comes second because the outer one was recorded first.
  EXPECT_EQ(notices,
            (std::vector<Notice>{{ControlChange, handle, Volume}, {DevicesChanged, 0, 0}}));
  EXPECT_FALSE(speakers->watching);
}

TEST_F(EndpointMixer, SixteenEndpointsComeAndGoWithoutLosingTrack) {
  std::vector<std::shared_ptr<EndpointState>> endpoints;
  // Odd numbers are capture endpoints, even ones render, eight of each. With the two defaults that
  // makes 18 devices, and 10 once the even ones have left.
  for (int i = 0; i < 16; ++i) {
    endpoints.push_back(
        Add("Endpoint " + std::to_string(i), i % 2 ? EndpointFlow::Capture : EndpointFlow::Render));
  }
  EXPECT_EQ(Driver().GetNumDevs(), 18u);
  // Every other one leaves; the rest keep their order and identities.
  for (int i = 0; i < 16; i += 2) Remove(endpoints[static_cast<std::size_t>(i)]);
  Driver().Refresh();
  ASSERT_EQ(Driver().GetNumDevs(), 10u);
  for (std::uint32_t device = First; device < 10; ++device) {
    const std::string id = Driver().DeviceIdentity(device);
    // A search limited to position 0 is a test for the prefix, here the one that Add gives to
    // capture ids.
    EXPECT_EQ(id.rfind("{0.0.1", 0), 0u) << "only capture endpoints remain: " << id;
  }
}

}  // namespace

// --- Programs as source lines ----------------------------------------------------------------

namespace {

// A program is modelled with the same state type as an endpoint, so levels, mute, failures and
// watch counters work alike. Its id is the path of the program file.
std::shared_ptr<EndpointState> Program(std::string path, std::string name,
                                       std::uint32_t channels = 2) {
  auto state = NewState(std::move(name), EndpointFlow::Render, channels);
  state->id = std::move(path);
  return state;
}

TEST_F(EndpointMixer, ProgramsPlayingThroughARenderEndpointAreItsSourceLines) {
  auto speakers = Add("Speakers");
  auto microphone = Add("Microphone", EndpointFlow::Capture);
  system->defaultOutput = speakers->id;
  auto player = Program("c:\\program files\\player\\player.exe", "Music Player");
  auto sounds = Program(mixer::SystemSoundsId, "System Sounds");
  auto browser = Program("c:\\apps\\browser.exe", "browser", 6);
  speakers->sessions = {player, sounds, browser};
  // A program on the capture endpoint is there to show that it is not listed: source lines are
  // made for render endpoints alone.
  microphone->sessions = {Program("c:\\apps\\recorder.exe", "recorder")};

  // The default output shows the same programs under the same line and control ids as the endpoint
  // behind it.
  for (const std::uint32_t device : {DefaultOutput, First}) {
    SCOPED_TRACE(device);
    const MixerHandle handle = OpenDevice(device);
    MixerLine line;
    ASSERT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NOERROR);
    ASSERT_EQ(line.cConnections, 3u);
    // In the order of the programs' ids.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"browser", 6}, {"Music Player", 2}, {"System Sounds", 2}};
    for (std::uint32_t j = 0; j < 3; ++j) {
      MixerLine source;
      ASSERT_EQ(Driver().GetSourceInfo(handle, 0, j, source), mixer::MMSYSERR_NOERROR);
      EXPECT_EQ(mixer::GetText(source.szName), expected[j].first);
      EXPECT_EQ(source.cChannels, expected[j].second);
      // Source lines are numbered from 0, well away from the destination's 0xFFFF0000, so the line
      // id alone tells which line a request for controls means.
      EXPECT_EQ(source.dwLineID, j);
      EXPECT_EQ(source.dwSource, j);
      EXPECT_EQ(source.cControls, 2u);
      MixerControl controls[2];
      ASSERT_EQ(Driver().GetLineControls(handle, j, 2, controls), mixer::MMSYSERR_NOERROR);
      EXPECT_EQ(controls[0].dwControlType, mixer::MIXERCONTROL_CONTROLTYPE_VOLUME);
      EXPECT_EQ(controls[1].dwControlType, mixer::MIXERCONTROL_CONTROLTYPE_MUTE);
      // For the third program, j = 2, this gives volume 6 and mute 7.
      EXPECT_EQ(controls[0].dwControlID, 2 + 2 * j);
      EXPECT_EQ(controls[1].dwControlID, 3 + 2 * j);
    }
    MixerLine none;
    EXPECT_EQ(Driver().GetSourceInfo(handle, 0, 3, none), mixer::MIXERR_INVALLINE);
    // The line is checked before the array, so an unknown line is reported as such even with a
    // null pointer.
    EXPECT_EQ(Driver().GetLineControls(handle, 3, 2, nullptr), mixer::MIXERR_INVALLINE);
    // Index 1 is the player, as the browser's path sorts first. An index of -1 or one past the
    // last program gives an empty text, which callers can use to find the end.
    EXPECT_EQ(Driver().LineIdentity(device, 0, 1), player->id);
    EXPECT_EQ(Driver().LineIdentity(device, 0, -1), "");
    EXPECT_EQ(Driver().LineIdentity(device, 0, 3), "");
  }
  // A capture endpoint lists none.
  MixerLine line;
  ASSERT_EQ(Driver().GetDestinationInfo(OpenDevice(First + 1), 0, line), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(line.cConnections, 0u);
}

TEST_F(EndpointMixer, AProgramsControlsReachItsVolume) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  const MixerHandle handle = OpenDevice(First);
  std::vector<std::uint32_t> values;
  player->levels = {0.25f, 0.25f};
  player->master = 0.25f;
  // Control 2 is the volume of the first program: 0.25 reads as 16384, although the endpoint
  // itself stands at 0.5.
  ASSERT_EQ(Get(handle, 2, 2, values), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 16384u);
  ASSERT_EQ(Set(handle, 2, {65535, 65535}), mixer::MMSYSERR_NOERROR);
  EXPECT_FLOAT_EQ(player->master, 1.0f);
  EXPECT_FLOAT_EQ(speakers->master, 0.5f) << "the endpoint's own level is left alone";
  ASSERT_EQ(Set(handle, 3, {1}), mixer::MMSYSERR_NOERROR);
  EXPECT_TRUE(player->muted);
  EXPECT_FALSE(speakers->muted);
  // Ids 4 and 5 would belong to a second program, and there is only one.
  EXPECT_EQ(Get(handle, 4, 1, values), mixer::MIXERR_INVALCONTROL);
  EXPECT_EQ(Set(handle, 5, {1}), mixer::MIXERR_INVALCONTROL);
}

TEST_F(EndpointMixer, ProgramsThatStartEndOrAreRenamedRebuildAndStateAloneDoesNot) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  auto browser = Program("c:\\browser.exe", "Browser");
  speakers->sessions = {player};
  Driver();
  // Taken after the first reading, so that any later opening of the endpoint would show in the
  // last check.
  const int opens = system->opens;
  struct Step {
    const char* what;
    std::function<void()> change;
    bool told;
    std::vector<std::string> lines;
  };
  // The steps build on each other. Two sessions with one id make a single line, so the second one
  // is no change. Sessions that cannot be read leave the lines as they were, and a program whose
  // volume cannot be reached gets no line, so it causes no rebuild either.
  const std::vector<Step> steps = {
      {"nothing", [] {}, false, {"c:\\player.exe"}},
      {"started",
       [&] { speakers->sessions.push_back(browser); },
       true,
       {"c:\\browser.exe", "c:\\player.exe"}},
      {"a second session of one program",
       [&] { speakers->sessions.push_back(player); },
       false,
       {"c:\\browser.exe", "c:\\player.exe"}},
      {"renamed",
       [&] { player->name = "Player (paused)"; },
       true,
       {"c:\\browser.exe", "c:\\player.exe"}},
      {"unreadable",
       [&] { speakers->sessionsFail = true; },
       false,
       {"c:\\browser.exe", "c:\\player.exe"}},
      {"ended",
       [&] {
         speakers->sessionsFail = false;
         speakers->sessions = {browser};
       },
       true,
       {"c:\\browser.exe"}},
      {"unreachable",
       [&] {
         speakers->sessions.push_back(player);
         speakers->unreachable.insert(player->id);
       },
       false,
       {"c:\\browser.exe"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(Driver().Refresh(), step.told);
    std::vector<std::string> lines;
    // The loop has no upper bound of its own: it ends at the first empty identity, which comes
    // right after the last program.
    for (std::int32_t j = 0;; ++j) {
      const std::string id = Driver().LineIdentity(First, 0, j);
      if (id.empty()) break;
      lines.push_back(id);
    }
    EXPECT_EQ(lines, step.lines);
  }
  EXPECT_EQ(system->opens, opens) << "the endpoint itself is never opened again";
}

TEST_F(EndpointMixer, ProgramsAreWatchedWithTheirDevice) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  const MixerHandle plain = OpenDevice(First);
  // A handle without notification starts no watch on the programs, just as it starts none on the
  // endpoint.
  EXPECT_FALSE(player->watching);
  const MixerHandle watched = OpenDevice(First, true);
  EXPECT_TRUE(player->watching);
  auto browser = Program("c:\\browser.exe", "Browser");
  speakers->sessions.push_back(browser);
  Driver().Refresh();
  EXPECT_TRUE(browser->watching) << "a program that starts while its device is watched";
  // The watch on a program that ended is stopped at the reading that finds it gone, and the one on
  // the program that stays goes on.
  speakers->sessions = {browser};
  Driver().Refresh();
  EXPECT_FALSE(player->watching) << "a program that ended";
  EXPECT_EQ(player->watchStops, 1);
  ASSERT_EQ(Driver().Close(watched), mixer::MMSYSERR_NOERROR);
  // The plain handle is still open at this point, and it is not enough to keep the program
  // watched.
  EXPECT_FALSE(browser->watching);
  ASSERT_EQ(Driver().Close(plain), mixer::MMSYSERR_NOERROR);
}

// News of programs names their endpoint: only its programs are read again, and the list itself
// only for news of the devices or of an endpoint the driver does not know.
TEST_F(EndpointMixer, NewsOfProgramsReadsOnlyTheirEndpoint) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  Add("Microphone", EndpointFlow::Capture);
  system->defaultOutput = speakers->id;
  auto player = Program("c:\\player.exe", "Player");
  auto browser = Program("c:\\browser.exe", "Browser");
  speakers->sessions = {player};
  const MixerHandle watched = OpenDevice(First, true);
  using News = Endpoints::News;
  // The last fields are the work expected of one Refresh: whether the system's list is read, and
  // how often each endpoint's sessions are.
  struct Case {
    const char* what;
    std::function<void()> change;
    News news;
    bool wholeList;
    int speakersReads;
    int headsetReads;
    bool told;
  };
  // Naming an endpoint twice costs one reading. An id the driver does not know, or an empty one,
  // may mean a device it has yet to learn of, so it falls back to the whole list, and so does any
  // news of the devices, even with a known endpoint named beside it.
  const std::vector<Case> cases = {
      {"a program starts", [&] { speakers->sessions.push_back(browser); },
       News{false, {speakers->id}}, false, 1, 0, true},
      {"nothing changed", [] {}, News{false, {speakers->id}}, false, 1, 0, false},
      {"named twice", [] {}, News{false, {speakers->id, speakers->id}}, false, 1, 0, false},
      {"a program starts on the other",
       [&] { headset->sessions = {Program("c:\\game.exe", "Game")}; },
       News{false, {speakers->id, headset->id}}, false, 1, 1, true},
      {"a program ends", [&] { speakers->sessions = {browser}; }, News{false, {speakers->id}},
       false, 1, 0, true},
      {"an endpoint not listed", [] {}, News{false, {"{0.0.0.00000000}.{99}"}}, true, 1, 1, false},
      {"no endpoint named", [] {}, News{false, {""}}, true, 1, 1, false},
      {"news of the devices too", [] {}, News{true, {speakers->id}}, true, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // The counters are noted after the change and just before the Refresh, so the differences show
    // the cost of that call alone, whatever earlier rows added.
    const int lists = system->lists;
    const int speakersReads = speakers->sessionReads;
    const int headsetReads = headset->sessionReads;
    notices.clear();
    EXPECT_EQ(Driver().Refresh(c.news), c.told);
    EXPECT_EQ(system->lists - lists, c.wholeList ? 1 : 0);
    EXPECT_EQ(speakers->sessionReads - speakersReads, c.speakersReads);
    EXPECT_EQ(headset->sessionReads - headsetReads, c.headsetReads);
    EXPECT_EQ(notices.size(), c.told ? 1u : 0u);
  }
  // What was read is what the devices show, the default output's included, and watched as its
  // device is.
  EXPECT_EQ(Driver().LineIdentity(First, 0, 0), browser->id);
  EXPECT_EQ(Driver().LineIdentity(First, 0, 1), "");
  // The default output shares its programs with the speakers, so the short reading has to bring it
  // up to date too, although no news named it.
  EXPECT_EQ(Driver().LineIdentity(DefaultOutput, 0, 0), browser->id);
  EXPECT_EQ(Driver().LineIdentity(First + 1, 0, 0), "c:\\game.exe");
  EXPECT_TRUE(browser->watching);
  EXPECT_FALSE(player->watching);
  EXPECT_EQ(player->watchStops, 1);
  ASSERT_EQ(Driver().Close(watched), mixer::MMSYSERR_NOERROR);
}

// --- A change of format ----------------------------------------------------------------------

// Another speaker setup, or a program that opened its stream again, gives a line other channels
// than it was described with, and may leave the objects taken before answering nothing. Until
// the list is read again the line answers in its old shape: the objects are taken afresh, the
// channels it no longer has read as its level, and the user's level goes through.
TEST_F(EndpointMixer, ALineWhoseChannelsChangedKeepsServingAndIsDescribedAnew) {
  struct Case {
    const char* what;
    bool program;
    std::uint32_t before;
    std::uint32_t after;
    bool staleObjects;
    // The channels written in the old shape; none: each at 49151.
    std::vector<std::uint32_t> written = {};
  };
  // Rows with stale objects and rows without lead to the same outcome: a changed channel count is
  // reason enough to take new objects, and so are objects that stopped answering while the count
  // stayed the same.
  const Case cases[] = {
      {"5.1 to stereo", false, 6, 2, true},
      {"5.1 to stereo, the objects still answering", false, 6, 2, false},
      {"stereo to mono", false, 2, 1, true},
      {"stereo to mono, written uneven: the louder side", false, 2, 1, true, {32768, 65535}},
      {"mono to stereo", false, 1, 2, true},
      {"same channels, objects gone stale", false, 2, 2, true},
      {"a program's stream opened again in stereo", true, 6, 2, true},
      {"a program's stream opened again in mono", true, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    // When the line under test is a program, its endpoint stays plain stereo, so that only the
    // program's format changes.
    auto speakers = Add("Speakers", EndpointFlow::Render, c.program ? 2 : c.before);
    auto line = speakers;
    if (c.program) {
      line = Program("c:\\player.exe", "Player", c.before);
      speakers->sessions = {line};
    }
    const std::uint32_t control = c.program ? Endpoints::SessionControlBase : Volume;
    const MixerHandle handle = OpenDevice(First, true);
    const auto describedChannels = [&] {
      MixerLine described;
      const MMResult result = c.program ? Driver().GetSourceInfo(handle, 0, 0, described)
                                        : Driver().GetDestinationInfo(handle, 0, described);
      EXPECT_EQ(result, mixer::MMSYSERR_NOERROR);
      return described.cChannels;
    };
    ASSERT_EQ(describedChannels(), c.before);

    // The line changes behind the driver's back, with no report and no Refresh in between. Raising
    // the format number makes the objects taken earlier stop answering.
    line->channels = c.after;
    line->levels.assign(c.after, 0.25f);
    line->master = 0.25f;
    if (c.staleObjects) ++line->format;
    std::vector<std::uint32_t> values;
    // The request still uses the channel count the line was described with. Going from 5.1 to
    // stereo, all six slots have to be answered, each with 16384 for 0.25, and the slot after them
    // stays unwritten.
    ASSERT_EQ(Get(handle, control, c.before, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.begin() + c.before),
              std::vector<std::uint32_t>(c.before, 16384));
    EXPECT_EQ(values[c.before], Untouched);
    const std::vector<std::uint32_t> written =
        c.written.empty() ? std::vector<std::uint32_t>(c.before, 49151) : c.written;
    // The master follows the louder side, so the uneven pair 32768 and 65535 leaves a mono line at
    // full level. An even request of 49151 gives about 0.75.
    const std::uint32_t loudest = *std::max_element(written.begin(), written.end());
    ASSERT_EQ(Set(handle, control, written), mixer::MMSYSERR_NOERROR);
    EXPECT_NEAR(line->master, loudest / 65535.0f, 1e-4);
    ASSERT_EQ(line->levels.size(), c.after);
    // The channels were level with each other before the write, so moving them in proportion must
    // leave them equal to the master.
    for (const float level : line->levels) EXPECT_NEAR(level, line->master, 1e-6);
    EXPECT_EQ(line->reopens, 1) << "taken afresh once, not at every request";
    const bool reshaped = c.before != c.after;
    // One request for a new reading is enough for both the read and the write above. With the same
    // number of channels the description still holds and no reading is needed.
    EXPECT_EQ(RefreshesAsked(), reshaped ? 1 : 0);
    // The sink could rebuild its devices in the middle of a request if it were told here, so the
    // notice has to wait for the Refresh.
    EXPECT_TRUE(notices.empty()) << "told within the request";

    // The reading asked for describes the line anew, and the sink rebuilds.
    EXPECT_EQ(Driver().Refresh(), reshaped);
    EXPECT_EQ(describedChannels(), c.after);
    ASSERT_EQ(Get(handle, control, c.after, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.begin() + c.after),
              std::vector<std::uint32_t>(c.after, loudest));
    if (c.before > c.after) {
      // Once the line is described with fewer channels, the old count is too large and gets the
      // ordinary refusal.
      EXPECT_EQ(Get(handle, control, c.before, values), mixer::MMSYSERR_INVALPARAM);
    }
    EXPECT_TRUE(line->watching);
  }
}

TEST_F(EndpointMixer, AReadingOfTheListFindsChangedChannelsByItself) {
  auto speakers = Add("Speakers", EndpointFlow::Render, 6);
  const MixerHandle handle = OpenDevice(First);
  speakers->channels = 2;
  speakers->levels.assign(2, 0.5f);
  ++speakers->format;
  // No request came in between, so the reading itself must notice both the lost objects and the
  // new channel count. It reports a change, since the line was described with 6 channels and now
  // has 2.
  EXPECT_TRUE(Driver().Refresh());
  EXPECT_EQ(notices, (std::vector<Notice>{{DevicesChanged, 0, 0}}));
  MixerLine line;
  ASSERT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(line.cChannels, 2u);
  EXPECT_EQ(speakers->reopens, 1);
  EXPECT_FALSE(Driver().Refresh()) << "once described, the same channels are no change";
}

TEST_F(EndpointMixer, ObjectsThatCannotBeTakenAfreshLeaveTheLineFailingAndUntouched) {
  auto speakers = Add("Speakers", EndpointFlow::Render, 6);
  const MixerHandle handle = OpenDevice(First);
  speakers->channels = 2;
  speakers->levels.assign(2, 0.25f);
  ++speakers->format;
  speakers->failing = {Op::Reopen};
  std::vector<std::uint32_t> values;
  EXPECT_EQ(Get(handle, Volume, 6, values), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(Get(handle, Volume, 1, values), mixer::MMSYSERR_ERROR);
  // The write would raise the level from 0.25 to full, so a single call slipping through to the
  // endpoint would show in the counters below.
  EXPECT_EQ(Set(handle, Volume, std::vector<std::uint32_t>(6, 65535)), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(Set(handle, Mute, {1}), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(speakers->writes, 0);
  EXPECT_FALSE(speakers->muted);
  // A reading could not help while no objects are to be had, so none is asked for.
  EXPECT_EQ(RefreshesAsked(), 0);
  EXPECT_FALSE(Driver().Refresh()) << "what cannot be read is no change";

  // Once they can be had, the line answers again.
  speakers->failing.clear();
  // The line was not described anew by the failed reading, so the old count of 6 is still the
  // right one to ask with, and each channel reads the level of 0.25.
  ASSERT_EQ(Get(handle, Volume, 6, values), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 16384u);
}

TEST_F(EndpointMixer, ProgramNamesAreCutToTheLineNameFields) {
  auto speakers = Add("Speakers");
  speakers->sessions = {Program("c:\\long.exe", std::string(100, 'n'))};
  const MixerHandle handle = OpenDevice(First);
  MixerLine source;
  ASSERT_EQ(Driver().GetSourceInfo(handle, 0, 0, source), mixer::MMSYSERR_NOERROR);
  // The fields hold 16 and 64 characters including the closing zero, which leaves 15 and 63 of the
  // hundred letters.
  EXPECT_EQ(mixer::GetText(source.szShortName), std::string(15, 'n'));
  EXPECT_EQ(mixer::GetText(source.szName), std::string(63, 'n'));
}

// --- Objects gone: an invalidated device, the audio service restarted, sleep -----------------

// A driver reset, a removal, or the audio service restarting leaves every object taken from the
// endpoint answering nothing, for good. The request that found it so takes the endpoint afresh
// from the system, with its programs, and goes through on the new objects; the handle, the line
// and the watch stay.
TEST_F(EndpointMixer, ARequestThatFindsTheObjectsGoneGoesThroughOnNewOnes) {
  struct Case {
    const char* what;
    bool program;
    bool write;
    bool mute;
  };
  const Case cases[] = {
      {"reading the volume", false, false, false},
      {"writing the volume", false, true, false},
      {"reading the mute", false, false, true},
      {"writing the mute", false, true, true},
      {"reading a program's volume", true, false, false},
      {"writing a program's volume", true, true, false},
      {"writing a program's mute", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    auto speakers = Add("Speakers");
    auto player = Program("c:\\player.exe", "Player");
    speakers->sessions = {player};
    auto line = c.program ? player : speakers;
    // A program's mute id is its volume id plus one, as with the endpoint's own pair, so one
    // offset serves both kinds of line.
    const std::uint32_t control =
        (c.program ? Endpoints::SessionControlBase : Volume) + (c.mute ? 1 : 0);
    const MixerHandle handle = OpenDevice(First, true);
    ASSERT_TRUE(player->watching);

    // The values are changed after the objects are lost. An answer with the new numbers therefore
    // proves that it came from new objects and not from anything kept from before.
    Invalidate(*speakers);
    line->levels = {0.25f, 0.25f};
    line->master = 0.25f;
    line->muted = true;
    std::vector<std::uint32_t> values;
    if (c.write) {
      const std::vector<std::uint32_t> wanted =
          c.mute ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{49151, 49151};
      ASSERT_EQ(Set(handle, control, wanted), mixer::MMSYSERR_NOERROR);
      if (c.mute) {
        EXPECT_FALSE(line->muted);
      } else {
        EXPECT_NEAR(line->master, 0.75f, 1e-4);
      }
    } else {
      ASSERT_EQ(Get(handle, control, c.mute ? 1 : 2, values), mixer::MMSYSERR_NOERROR);
      EXPECT_EQ(values[0], c.mute ? 1u : 16384u);
    }
    // The request notices the loss itself and takes the endpoint afresh once, with no Refresh from
    // outside.
    EXPECT_EQ(speakers->recovers, 1);
    // The other kind of line of the endpoint serves too, without taking it afresh again.
    const std::uint32_t other = c.program ? Volume : Endpoints::SessionControlBase;
    EXPECT_EQ(Get(handle, other, 2, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(speakers->recovers, 1);
    EXPECT_TRUE(speakers->watching);
    EXPECT_TRUE(player->watching) << "the program's watch moved to its new volume";
    // The first start came with the open and the second with the new object, as a watch on the
    // lost one would report nothing more.
    EXPECT_EQ(player->watchStarts, 2);
    // Change notices on the handle would be acceptable at this point, so the whole list is
    // searched for the one kind that is not: a rebuild of the devices.
    EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice{DevicesChanged, 0, 0}), 0)
        << "the line stays where it is";
    // Still watched: a change is told on the handle.
    notices.clear();
    Driver().EndpointChanged(0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, ControlChange);
    EXPECT_EQ(notices[0].handle, handle);
  }
}

// Objects that cannot be had anew leave the request failing, after one attempt per request:
// never a loop. Once the system serves again, the next request goes through.
TEST_F(EndpointMixer, ObjectsGoneAndNotToBeHadAreAskedForOncePerRequest) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  const MixerHandle handle = OpenDevice(First, true);
  Invalidate(*speakers);
  // The loss is made permanent for now, so each request below must try once, give up and return
  // the error.
  speakers->recoverFails = true;
  std::vector<std::uint32_t> values;
  EXPECT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(speakers->recovers, 1);
  EXPECT_EQ(Set(handle, Volume, {0, 0}), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(speakers->recovers, 2);
  EXPECT_EQ(Set(handle, Endpoints::SessionControlBase + 1, {1}), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(speakers->recovers, 3);
  MixerLine line;
  // Describing the line depends on the endpoint's objects too, so it makes an attempt of its own
  // and brings the count to 4.
  EXPECT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_ERROR);
  EXPECT_EQ(speakers->recovers, 4);
  EXPECT_EQ(speakers->writes + player->writes, 0);
  EXPECT_FALSE(player->muted);

  speakers->recoverFails = false;
  // The first request after the system serves again performs the fifth and last recovery. The
  // write that follows finds working objects, so the count stays at 5.
  ASSERT_EQ(Driver().GetDestinationInfo(handle, 0, line), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(line.cConnections, 1u);
  ASSERT_EQ(Set(handle, Endpoints::SessionControlBase + 1, {1}), mixer::MMSYSERR_NOERROR);
  EXPECT_TRUE(player->muted);
  EXPECT_EQ(speakers->recovers, 5);
}

// An endpoint that left and came back within the settle time is listed as before, but its old
// objects are gone: the reading takes it afresh with its programs, and the watched line reads
// what it holds now, without a rebuild of the devices.
TEST_F(EndpointMixer, AnEndpointBackWithinTheSettleTimeIsTakenAfreshAtTheReading) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  const MixerHandle handle = OpenDevice(First, true);
  Invalidate(*speakers);
  speakers->master = 0.25f;
  speakers->levels = {0.25f, 0.25f};

  // The result is false because the devices are the same as before, although their objects were
  // replaced. The watched handle gets a change notice instead, since the level moved to 0.25
  // without any report.
  EXPECT_FALSE(Driver().Refresh());
  EXPECT_EQ(speakers->recovers, 1);
  EXPECT_EQ(notices, (std::vector<Notice>{{ControlChange, handle, Volume}}));
  std::vector<std::uint32_t> values;
  ASSERT_EQ(Get(handle, Volume, 2, values), mixer::MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 16384u);
  ASSERT_EQ(Get(handle, Endpoints::SessionControlBase, 2, values),
            mixer::MMSYSERR_NOERROR);
  EXPECT_TRUE(player->watching);
  notices.clear();
  EXPECT_FALSE(Driver().Refresh()) << "objects that serve are kept";
  EXPECT_EQ(speakers->recovers, 1);
  EXPECT_TRUE(notices.empty());
}

// After sleep the world is read again: every endpoint taken afresh. A handle keeps what it
// stands for (an endpoint by its id, a default device the default of now); when the devices are
// the same, the watched lines are told to read, otherwise the devices are rebuilt.
TEST_F(EndpointMixer, AResumeTakesEveryEndpointAfreshAndKeepsTheChosenLine) {
  struct Case {
    const char* what;
    bool newDefault;
    bool listFails;
  };
  // The rows separate the two answers to a resume: the same devices need a notice on each watched
  // line, while a moved default changes the list. A list that cannot be read must leave everything
  // as it was.
  const Case cases[] = {
      {"the same devices", false, false},
      {"another default chosen meanwhile", true, false},
      {"a list that cannot be read", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    auto speakers = Add("Speakers");
    auto headset = Add("Headset");
    system->defaultOutput = speakers->id;
    // One handle names the headset itself and the other the default output, so the row with a new
    // default can show that the first stays put while the second moves.
    const MixerHandle chosen = OpenDevice(First + 1, true);
    const MixerHandle byDefault = OpenDevice(DefaultOutput, true);
    Invalidate(*speakers);
    Invalidate(*headset);
    headset->master = 0.25f;
    headset->levels = {0.25f, 0.25f};
    if (c.newDefault) system->defaultOutput = headset->id;
    system->listFails = c.listFails;
    const int opens = system->opens;

    Driver().SystemResumed();
    std::vector<std::uint32_t> values;
    if (c.listFails) {
      EXPECT_EQ(system->opens, opens);
      EXPECT_TRUE(notices.empty());
      system->listFails = false;
      // The failed attempt opened nothing and told nobody. It must not count as done either, so a
      // second resume with a readable list does the full work.
      Driver().SystemResumed();
    }
    EXPECT_EQ(system->opens, opens + 2) << "every endpoint taken afresh";
    // The endpoints are opened again through the system's list, two opens for two endpoints, and
    // not through the recovery that a failing request uses.
    EXPECT_EQ(speakers->recovers + headset->recovers, 0);
    // With the same devices the notices follow the order of the endpoints, not of the opens: the
    // default handle stands on the speakers at index 0 and comes before the headset's handle,
    // though it was opened later.
    const std::vector<Notice> told = c.newDefault
                                         ? std::vector<Notice>{{DevicesChanged, 0, 0}}
                                         : std::vector<Notice>{{ControlChange, byDefault, Volume},
                                                               {ControlChange, chosen, Volume}};
    EXPECT_EQ(notices, told);
    EXPECT_EQ(Driver().DeviceIdentity(First + 1), headset->id);
    ASSERT_EQ(Get(chosen, Volume, 2, values), mixer::MMSYSERR_NOERROR);
    EXPECT_EQ(values[0], 16384u);
    ASSERT_EQ(Get(byDefault, Volume, 2, values), mixer::MMSYSERR_NOERROR);
    // With the new default this handle now reads the headset's 0.25 as 16384. Otherwise it still
    // reads the speakers, which stayed at 0.5, as 32768.
    EXPECT_EQ(values[0], c.newDefault ? 16384u : 32768u);
    // The watches are on the new objects, and only where a handle wants them.
    EXPECT_TRUE(headset->watching);
    EXPECT_EQ(headset->watchStarts, 2);
    // The speakers were watched for the default handle alone. When the default moves away, nobody
    // wants them any more, so their new object gets no watch and the count stays at the first
    // start.
    EXPECT_EQ(speakers->watching, !c.newDefault);
    EXPECT_EQ(speakers->watchStarts, c.newDefault ? 1 : 2);
  }
}

}  // namespace
