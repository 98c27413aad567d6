/*
 * Checks the endpoint list, its lines, their values and the news about them against a fake audio
 * system held in memory. A test fills the shared system state through the fixture, and the first
 * use of the driver builds it on a source over that same state. From then on the test alters the
 * state directly and makes a request, a refresh, a renewal or a resume to have the change noticed.
 * Lines name their endpoint by id rather than by number, so they outlast changes of the list. News
 * piles up in a recorder until a test clears it, so steps that compare it exactly clear it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mixer/endpointlines.h"
#include "mixer/endpoints.h"
#include "support/endpointfakes.h"

namespace {

using mixer::AudioEndpoint;
using mixer::EndpointAnswer;
using mixer::EndpointFlow;
using mixer::Endpoints;
using Line = mixer::EndpointLine;
using namespace endpointfakes;
using Told = NewsRecorder::Told;

constexpr EndpointAnswer Done = EndpointAnswer::Done;
constexpr EndpointAnswer Failed = EndpointAnswer::Failed;
constexpr EndpointAnswer NoDevice = EndpointAnswer::NoDevice;
constexpr EndpointAnswer NoLine = EndpointAnswer::NoLine;
constexpr EndpointAnswer BadRequest = EndpointAnswer::BadRequest;

// The two default devices hold numbers 0 and 1 even when no endpoint exists, so the first real
// endpoint is number 2. With endpoints added in id order, the second one is First + 1.
constexpr std::uint32_t DefaultOutput = Endpoints::DefaultOutputDevice;
constexpr std::uint32_t DefaultInput = Endpoints::DefaultInputDevice;
constexpr std::uint32_t First = Endpoints::FirstEndpointDevice;

// A line's volume or its mute.
enum What { Volume, Mute };

// The letter tells the two kinds of news apart: v for the values of the watched device, d for the
// list of devices. Both carry an unknown origin, which is also what a change reported without an
// origin yields.
const Told ValuesTold{'v', mixer::ChangeOrigin::Unknown};
const Told DevicesTold{'d', mixer::ChangeOrigin::Unknown};

// The endpoints, noting when they ask for the list to be read again soon.
class RecordingEndpoints : public Endpoints {
 public:
  using Endpoints::Endpoints;
  // The override only counts. Nothing is read again until the test calls Refresh itself, which
  // leaves room to check how a line behaves between the request and the reading.
  int refreshesAsked = 0;

 protected:
  void RefreshSoon() override { ++refreshesAsked; }
};

// The system state is held by shared pointer because the fake source reads the very object the
// tests alter. What is added after the driver exists shows up only at its next reading of the
// list.
class EndpointsTest : public ::testing::Test {
 protected:
  // Ids sort in the order of adding within each flow, unless given.
  std::shared_ptr<EndpointState> Add(std::string name, EndpointFlow flow = EndpointFlow::Render,
                                     std::uint32_t channels = 2, std::string id = {}) {
    auto state = NewState(std::move(name), flow, channels);
    if (id.empty()) {
      // One counter serves both flows, and numbers below ten get a leading zero because ids are
      // compared as text: "{10}" would otherwise sort before "{2}". The third endpoint added, if
      // it is a render endpoint, becomes "{0.0.0.00000000}.{03}".
      const int n = ++added_;
      id = std::string(flow == EndpointFlow::Render ? "{0.0.0.00000000}.{" : "{0.0.1.00000000}.{") +
           (n < 10 ? "0" : "") + std::to_string(n) + "}";
    }
    state->id = std::move(id);
    system->endpoints.push_back(state);
    return state;
  }

  void AddNull() {
    // The endpoint stays in the system's list, but its id is marked so that opening it gives
    // nothing. This differs from Remove, after which it is not listed at all.
    auto state = Add("unreachable");
    system->unreachable.insert(state->id);
  }

  // Pointers are compared, not names, so exactly this endpoint goes. The caller's own pointer
  // keeps the state alive, which lets a test still look at its watch counters afterwards.
  void Remove(const std::shared_ptr<EndpointState>& state) { std::erase(system->endpoints, state); }

  // Built on first use, so everything a test added before that is in the first list without a
  // Refresh. The listener is set only after construction, so the first reading cannot leave news
  // in the recorder.
  Endpoints& Driver() {
    if (!driver_) {
      driver_ = std::make_unique<RecordingEndpoints>(std::make_unique<FakeSource>(system));
      driver_->SetListener(&news);
    }
    return *driver_;
  }

  void DestroyDriver() { driver_.reset(); }
  // For each case of a table: no endpoints kept, a new system with none, nothing told yet.
  void StartAfresh() {
    // The driver goes first, while the recorder can still take news, and the record is cleared
    // last so that nothing from the teardown is left in it. The id counter is not reset: endpoints
    // of the next case get higher numbers.
    DestroyDriver();
    system = std::make_shared<SourceState>();
    news.told.clear();
  }
  // Answers zero rather than building a driver merely to ask it.
  int RefreshesAsked() { return driver_ ? driver_->refreshesAsked : 0; }

  // The device's own line by its number now; watched (its changes told) when asked.
  Line OpenDevice(std::uint32_t device, bool watch = false) {
    // Watching goes by the id in the line, so it stays with the endpoint when numbers shift.
    // Asking for a line without watching leaves an earlier watch running, and watching another
    // device ends the one before.
    const Line line = OwnLine(Driver(), device);
    if (watch) Driver().Watch(line.Device);
    return line;
  }
  // Here j counts the device's programs in the order of their ids, not in the order in which the
  // test listed them. A j past the last program still gives a line, and requests on it answer
  // NoLine.
  Line ProgramOf(std::uint32_t device, std::size_t j) { return ProgramLine(Driver(), device, j); }

  // The position in the result is the device number, so the two default devices come first.
  std::vector<std::string> DeviceNames() {
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < Driver().DeviceCount(); ++i)
      names.push_back(Driver().DeviceName(i));
    return names;
  }

  EndpointAnswer Get(const Line& line, What what, std::uint32_t channels,
                     std::vector<std::uint32_t>& values) {
    // All entries are filled with a marker first, which shows afterwards exactly which ones a read
    // has written. 64 entries are twice the 32 channels a line can have, so entries past the last
    // channel can be checked too.
    values.assign(64, Untouched);
    if (what == Volume) return Driver().ReadVolume(line, channels, values.data());
    bool muted = false;
    const EndpointAnswer answer = Driver().ReadMute(line, muted);
    // A failed read of the mute leaves the marker in place, just as a failed read of the volume is
    // expected to.
    if (answer == Done) values[0] = muted ? 1 : 0;
    return answer;
  }

  EndpointAnswer Set(const Line& line, What what, std::vector<std::uint32_t> values) {
    // A mute takes the first value alone, and anything but zero means muted. An empty list throws
    // here instead of passing for unmuted.
    if (what == Mute) return Driver().WriteMute(line, values.at(0) != 0);
    // The channel count must be taken before the padding below: {65535} is a request for one
    // channel, not for 64. Because of the padding, an empty list becomes a request for no channels
    // with a pointer that is still valid.
    const auto channels = static_cast<std::uint32_t>(values.size());
    values.resize(64, 0);
    return Driver().WriteVolume(line, channels, values.data());
  }

  // Lies far above 65535, the highest value a read yields, so it cannot be mistaken for a level.
  static constexpr std::uint32_t Untouched = 0xDEADBEEF;

  std::shared_ptr<SourceState> system = std::make_shared<SourceState>();
  NewsRecorder news;

 private:
  int added_ = 0;
  // Declared last and therefore destroyed first: the driver holds a pointer to the recorder above,
  // which must outlive it.
  std::unique_ptr<RecordingEndpoints> driver_;
};

// --- Devices ---------------------------------------------------------------------------------

TEST_F(EndpointsTest, DefaultsFirstThenRenderThenCaptureEachByEndpointId) {
  // Flows and ids are deliberately mixed, so neither the order of adding nor the names could give
  // the expected order by accident.
  Add("Microphone", EndpointFlow::Capture, 2, "{0.0.1}.{b}");
  Add("Speakers", EndpointFlow::Render, 2, "{0.0.0}.{c}");
  Add("Line In", EndpointFlow::Capture, 2, "{0.0.1}.{a}");
  Add("Headphones", EndpointFlow::Render, 2, "{0.0.0}.{a}");
  system->defaultOutput = "{0.0.0}.{c}";
  system->defaultInput = "{0.0.1}.{b}";
  // Four endpoints and the two default devices.
  EXPECT_EQ(Driver().DeviceCount(), 6u);
  EXPECT_EQ(DeviceNames(),
            (std::vector<std::string>{"Default output - Speakers", "Default input - Microphone",
                                      "Headphones", "Speakers", "Line In", "Microphone"}));
  // A default device's identity is a fixed text, not the id of the endpoint behind it. That is why
  // a line made from it can follow the default to another endpoint.
  const std::vector<std::string> identities = {"default output", "default input", "{0.0.0}.{a}",
                                               "{0.0.0}.{c}",    "{0.0.1}.{a}",   "{0.0.1}.{b}"};
  for (std::uint32_t device = 0; device < identities.size(); ++device)
    EXPECT_EQ(Driver().DeviceIdentity(device), identities[device]) << device;
  // One past the last device, which is number 5.
  EXPECT_EQ(Driver().DeviceIdentity(6), "");
}

TEST_F(EndpointsTest, TheOrderDoesNotDependOnTheOrderOfListing) {
  auto a = Add("A", EndpointFlow::Render, 2, "{0.0.0}.{1}");
  auto b = Add("B", EndpointFlow::Render, 2, "{0.0.0}.{2}");
  auto c = Add("C", EndpointFlow::Capture, 2, "{0.0.1}.{3}");
  const auto before = DeviceNames();
  // The same endpoints now come as C, B, A. Sorted by id they give the list already held, so the
  // reading must count as no change and cause no rebuild.
  std::reverse(system->endpoints.begin(), system->endpoints.end());
  Driver().Refresh();
  EXPECT_EQ(DeviceNames(), before);
  EXPECT_TRUE(news.told.empty()) << "nothing changed";
}

TEST_F(EndpointsTest, LeavesOutEndpointsWhoseVolumeDoesNotAnswer) {
  // Each endpoint between the two good ones breaks at another step: it has no channels, its count
  // fails, it cannot be opened, or its level fails. None of them may take up a device number, so
  // Second follows directly after First.
  Add("First");
  Add("No channels", EndpointFlow::Render, 0);
  Add("Count fails")->failing = {Op::ChannelCount};
  AddNull();
  Add("Level fails", EndpointFlow::Capture)->failing = {Op::GetMaster};
  Add("Second", EndpointFlow::Capture);
  EXPECT_EQ(DeviceNames(),
            (std::vector<std::string>{"Default output", "Default input", "First", "Second"}));
}

TEST_F(EndpointsTest, WithoutEndpointsTheDefaultDevicesRemainWithALineThatAnswersNoValues) {
  Add("Wine-like", EndpointFlow::Render, 0);
  // The default names an endpoint that is in the system but was left out for lack of channels, so
  // the default device has nothing behind it and its name gets no suffix.
  system->defaultOutput = system->endpoints[0]->id;
  EXPECT_EQ(Driver().DeviceCount(), 2u);
  EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Default output", "Default input"}));
  for (const std::uint32_t device : {DefaultOutput, DefaultInput}) {
    SCOPED_TRACE(device);
    const Line line = OpenDevice(device, true);
    // One channel keeps the line describable with no endpoint behind it. Its requests answer
    // NoDevice rather than NoLine, because the line itself exists.
    EXPECT_EQ(Driver().Channels(line), 1u);
    std::vector<std::uint32_t> values;
    EXPECT_EQ(Get(line, Volume, 1, values), NoDevice);
    EXPECT_EQ(Set(line, Mute, {1}), NoDevice);
  }
  EXPECT_EQ(Driver().DeviceIdentity(First), "");
  EXPECT_EQ(Driver().DeviceName(First), "");
}

// The lines list each device by its name cut to the tree's field.
TEST_F(EndpointsTest, DeviceNamesAreListedCutToFit) {
  // 63 characters is the longest name that is listed whole; one more and the last is dropped.
  const std::string exact63(63, 'x');
  const std::string long70 =
      "Speakers (High Definition Audio Device with a rather long model name)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Speakers", "Speakers"},
      {exact63, exact63},
      {exact63 + "y", exact63},
      {long70, long70.substr(0, 63)},
      {"Lautsprecher \xfc\xe4", "Lautsprecher \xfc\xe4"},
  };
  // The generated ids rise with each call, so case i becomes device First + i, which the loop
  // below relies on.
  for (const auto& [name, expected] : cases) Add(name);
  mixer::EndpointLines lines(Driver(), nullptr);
  std::vector<sound::ListedDevice> listed = lines.List();
  ASSERT_EQ(listed.size(), First + cases.size());
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    // The driver keeps the full name and only the listing cuts it, so the limit does not reach
    // names compared or shown elsewhere.
    EXPECT_EQ(Driver().DeviceName(First + i), cases[i].first) << "kept whole";
    EXPECT_EQ(listed[First + i].Name, cases[i].second);
  }
  // The default device's name is cut the same way.
  system->defaultOutput = system->endpoints[4]->id;
  Driver().Refresh();
  listed = lines.List();
  // The cut applies to the finished text. "Default output - " takes 17 of the 63 characters, which
  // leaves 46 for the endpoint's name.
  EXPECT_EQ(listed[DefaultOutput].Name, ("Default output - " + long70).substr(0, 63));
}

TEST_F(EndpointsTest, DeviceNumbersOutOfRangeNameNothing) {
  Add("Speakers");
  // With one endpoint the last valid number is First itself. The largest 32-bit number makes sure
  // that the range check holds at the far end as well.
  for (const std::uint32_t device : {First + 1, First + 2, 0xFFFFFFFFu}) {
    EXPECT_EQ(Driver().DeviceIdentity(device), "") << device;
    EXPECT_EQ(Driver().DeviceName(device), "") << device;
  }
}

// --- Lines ---------------------------------------------------------------------------------------

TEST(EndpointsLine, AnEndpointsLineHasItsChannelsUpToTheMost) {
  // Each row gives the flow, the channels the endpoint has and the channels its line is described
  // with. The last row shows the upper limit: 1000 channels become 32.
  const std::vector<std::tuple<EndpointFlow, std::uint32_t, std::uint32_t>> cases = {
      {EndpointFlow::Render, 2, 2},     {EndpointFlow::Render, 6, 6},
      {EndpointFlow::Capture, 1, 1},    {EndpointFlow::Capture, 2, 2},
      {EndpointFlow::Render, 1000, 32},
  };
  for (const auto& [flow, channels, described] : cases) {
    SCOPED_TRACE(channels);
    auto system = std::make_shared<SourceState>();
    system->endpoints.push_back(NewState("device", flow, channels));
    system->endpoints.back()->id = "{0}";
    Endpoints endpoints(std::make_unique<FakeSource>(system));
    // A line with no program named is the endpoint's own.
    EXPECT_EQ(endpoints.Channels(Line{"{0}", {}}), described);
    EXPECT_TRUE(endpoints.Programs("{0}").empty());
  }
}

TEST_F(EndpointsTest, LineKeepsOneChannelWhenTheEndpointLosesItsChannels) {
  auto speakers = Add("Speakers");
  const Line line = OpenDevice(First);
  // The line was opened while the endpoint had two channels. A request for one channel needs only
  // the master level, so it goes on working with none.
  speakers->channels = 0;
  std::vector<std::uint32_t> values;
  EXPECT_EQ(Get(line, Volume, 1, values), Done);
  // A count of zero is described as one channel, so the line changes from two channels to one, and
  // that counts as a change of the list.
  EXPECT_TRUE(Driver().Refresh());
  EXPECT_EQ(Driver().Channels(line), 1u);
  speakers->failing = {Op::ChannelCount};
  EXPECT_EQ(Get(line, Volume, 1, values), Done) << "one channel is the master level";
  // Two channels can only be judged against the endpoint's count. As that call fails, the answer
  // is Failed and not BadRequest: nobody knows whether the request was wrong.
  EXPECT_EQ(Get(line, Volume, 2, values), Failed) << "the channels cannot be told";
}

TEST_F(EndpointsTest, LinesThatAreNotThereAnswerSo) {
  Add("Speakers");
  std::vector<std::uint32_t> values;
  // A missing program on a known endpoint answers NoLine, an unknown endpoint answers NoDevice.
  // Asking for the channels gives no value in both cases.
  EXPECT_EQ(Driver().Channels(ProgramOf(First, 0)), std::nullopt);
  EXPECT_EQ(Get(ProgramOf(First, 0), Volume, 1, values), NoLine);
  EXPECT_EQ(Set(ProgramOf(First, 0), Mute, {1}), NoLine);
  const Line elsewhere{"{no such endpoint}", {}};
  EXPECT_EQ(Driver().Channels(elsewhere), std::nullopt);
  EXPECT_EQ(Get(elsewhere, Volume, 1, values), NoDevice);
  EXPECT_EQ(values[0], Untouched);
}

// --- Values ----------------------------------------------------------------------------------

TEST_F(EndpointsTest, ReadingMapsTheScalarOntoTheValueRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The scalar is multiplied by 65535 and rounded to the nearest whole number, so 0.5 gives
  // 32767.5 and becomes 32768, while 0.75 gives 49151.25 and becomes 49151. Results outside the
  // range are held at its ends, infinities included, and a NaN reads as silence.
  const std::vector<std::pair<float, std::uint32_t>> cases = {
      {0.0f, 0},      {1.0f, 65535},      {0.5f, 32768},      {0.25f, 16384},
      {0.75f, 49151}, {0.49f / 65535, 0}, {0.51f / 65535, 1}, {1.5f, 65535},
      {-0.25f, 0},    {nan, 0},           {inf, 65535},       {-inf, 0},
  };
  auto speakers = Add("Speakers");
  const Line handle = OpenDevice(First);
  std::vector<std::uint32_t> values;
  for (const auto& [scalar, expected] : cases) {
    SCOPED_TRACE(scalar);
    speakers->master = scalar;
    ASSERT_EQ(Get(handle, Volume, 1, values), Done);
    EXPECT_EQ(values[0], expected);
    EXPECT_EQ(values[1], Untouched);
    // The first channel stays at 0.1, which is 6553.5 and rounds to 6554, while the second runs
    // through the cases. A value taken from the master or from the wrong channel would show.
    speakers->levels = {0.1f, scalar};
    ASSERT_EQ(Get(handle, Volume, 2, values), Done);
    EXPECT_EQ(values[0], 6554u);
    EXPECT_EQ(values[1], expected);
    EXPECT_EQ(values[2], Untouched);
  }
}

TEST_F(EndpointsTest, WritingMapsTheValueOntoTheScalarRange) {
  // Values above 65535 are held at full level. Without that, 65536 would ask the endpoint for a
  // scalar above 1.
  const std::vector<std::pair<std::uint32_t, float>> cases = {
      {0, 0.0f},         {65535, 1.0f}, {32768, 32768.0f / 65535},
      {1, 1.0f / 65535}, {65536, 1.0f}, {0xFFFFFFFF, 1.0f},
  };
  auto speakers = Add("Speakers");
  const Line handle = OpenDevice(First);
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    ASSERT_EQ(Set(handle, Volume, {value}), Done);
    EXPECT_FLOAT_EQ(speakers->master, expected);
    // The second channel is asked for silence each time, which checks that the two sides are
    // converted and written separately.
    ASSERT_EQ(Set(handle, Volume, {value, 0}), Done);
    EXPECT_FLOAT_EQ(speakers->levels[0], expected);
    EXPECT_FLOAT_EQ(speakers->levels[1], 0.0f);
  }
}

TEST_F(EndpointsTest, EveryValueReadsBackAsWritten) {
  Add("Speakers");
  const Line handle = OpenDevice(First);
  std::vector<std::uint32_t> values;
  // A float carries 24 significant bits and these values need 16, so dividing by 65535 and
  // rounding on the way back has to return the same number. The whole range is tried because a
  // rounding slip could hit single values only.
  for (std::uint32_t value = 0; value <= 65535; ++value) {
    ASSERT_EQ(Set(handle, Volume, {value}), Done);
    ASSERT_EQ(Get(handle, Volume, 1, values), Done);
    ASSERT_EQ(values[0], value);
    // From one side to the other: the balance moves, so each channel is written as asked.
    const std::vector<std::vector<std::uint32_t>> sides = {{value, 0}, {0, value}};
    for (const auto& side : sides) {
      ASSERT_EQ(Set(handle, Volume, side), Done);
      ASSERT_EQ(Get(handle, Volume, 2, values), Done);
      ASSERT_EQ(values[0], side[0]);
      ASSERT_EQ(values[1], side[1]);
    }
  }
}

// A write that keeps the balance goes through the master level in one call, which moves both sides
// together. When the balance moves, only the sides that differ are set. A write that changes
// nothing makes no call.
TEST_F(EndpointsTest, AVolumeWriteIsOneCallOrNone) {
  // Each row: the front levels before, the levels written, the calls the endpoint is asked to
  // make, and the front levels after.
  struct Case {
    // The levels before are scalars as the endpoint holds them, while the levels written and read
    // back are on the range up to 65535.
    std::vector<float> before;
    std::vector<std::uint32_t> written;
    int calls;
    std::vector<std::uint32_t> after;
  };
  // The fourth row shows the tolerance: 32800 of 65535 is a share of 0.5005 against the 0.5 held,
  // close enough to be the same balance. The master alone moves to 1.0, and the right side reads
  // back as 32768 instead of the 32800 asked for.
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
    // Changes of the master move the levels in proportion, so a master set by hand has to agree
    // with them. Here it is the louder side.
    speakers->master = std::max(c.before[0], c.before[1]);
    // Endpoints of earlier cases stay in the system. The newest has the highest id and is
    // therefore the last device.
    const auto device = First + static_cast<std::uint32_t>(system->endpoints.size()) - 1;
    // From the second case on the driver already exists and knows nothing of the endpoint just
    // added.
    Driver().Refresh();
    const Line handle = OpenDevice(device);
    ASSERT_EQ(Set(handle, Volume, c.written), Done);
    EXPECT_EQ(speakers->writes, c.calls);
    std::vector<std::uint32_t> values;
    ASSERT_EQ(Get(handle, Volume, 2, values), Done);
    EXPECT_EQ(values[0], c.after[0]);
    EXPECT_EQ(values[1], c.after[1]);
  }
}

TEST_F(EndpointsTest, AnUnchangedMuteIsNotWritten) {
  auto speakers = Add("Speakers");
  const Line handle = OpenDevice(First);
  ASSERT_EQ(Set(handle, Mute, {0}), Done);
  // The endpoint starts unmuted, so asking for unmuted makes no call. Of the two requests to mute
  // that follow, only the first reaches the endpoint.
  EXPECT_EQ(speakers->writes, 0);
  ASSERT_EQ(Set(handle, Mute, {1}), Done);
  ASSERT_EQ(Set(handle, Mute, {1}), Done);
  EXPECT_EQ(speakers->writes, 1);
  EXPECT_TRUE(speakers->muted);
}

TEST_F(EndpointsTest, SurroundSpeakersKeepTheirTrims) {
  auto surround = Add("Surround", EndpointFlow::Render, 6);
  // Front left and right, centre, bass, rear left and right, each trimmed by the user.
  surround->levels = {0.5f, 0.5f, 0.4f, 0.25f, 0.3f, 0.3f};
  surround->master = 0.5f;
  const Line handle = OpenDevice(First);

  // The program asks for every channel at the louder side's level; the trims stay in proportion.
  ASSERT_EQ(Set(handle, Volume, {65535, 65535, 65535, 65535, 65535, 65535}), Done);
  // A single write of the master from 0.5 to 1.0 doubles all six levels, the centre going from 0.4
  // to 0.8. Writing the channels as asked would have raised every one to full and lost the trims.
  EXPECT_EQ(surround->writes, 1);
  const std::vector<float> doubled = {1.0f, 1.0f, 0.8f, 0.5f, 0.6f, 0.6f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(surround->levels[i], doubled[i]) << i;

  // The balance moves the front pair alone.
  ASSERT_EQ(Set(handle, Volume, {32768, 65535, 65535, 65535, 65535, 65535}), Done);
  // 32768 of 65535 is slightly more than a half, hence the comparison with a margin. The other
  // five levels must not have moved at all.
  EXPECT_NEAR(surround->levels[0], 0.5f, 1e-4);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_FLOAT_EQ(surround->levels[i], doubled[i]) << i;

  // One channel means the master level.
  ASSERT_EQ(Set(handle, Volume, {32768}), Done);
  // The master falls from 1.0 to a half and takes the levels with it, so the centre goes from 0.8
  // back to 0.4.
  EXPECT_NEAR(surround->master, 0.5f, 1e-4);
  EXPECT_NEAR(surround->levels[2], 0.4f, 1e-4);
}

TEST_F(EndpointsTest, TheFrontPairMovesTheMasterByItsOwnShare) {
  // The centre is the loudest: the master level is the centre's, and the front pair's share of
  // it decides how far the master moves.
  auto surround = Add("Surround", EndpointFlow::Render, 6);
  // The front pair stands at half the master. Taking the value asked for the front as the new
  // master would be wrong here, since it would leave the front at half of what was asked.
  surround->levels = {0.4f, 0.4f, 0.8f, 0.4f, 0.4f, 0.4f};
  surround->master = 0.8f;
  const Line handle = OpenDevice(First);
  ASSERT_EQ(Set(handle, Volume, {13107, 13107, 13107, 13107, 13107, 13107}),
            Done);  // a fifth
  // 13107 is 0.2 of the range, half the front's 0.4. The master is halved too, from 0.8 to 0.4,
  // and the centre follows it down to 0.4.
  EXPECT_NEAR(surround->levels[0], 0.2f, 1e-4);
  EXPECT_NEAR(surround->levels[2], 0.4f, 1e-4);
  // Beyond what the master can reach, the front pair is set on its own.
  ASSERT_EQ(Set(handle, Volume, {65535, 65535, 0, 0, 0, 0}), Done);
  EXPECT_FLOAT_EQ(surround->levels[0], 1.0f);
  EXPECT_FLOAT_EQ(surround->levels[1], 1.0f);
  EXPECT_NEAR(surround->levels[2], 0.4f, 1e-4);
}

TEST_F(EndpointsTest, RequestsBeyondTheEndpointsChannelsAreRejected) {
  auto stereo = Add("Stereo");
  // More channels than a line can have. Its line is described with 32, so a request for 33 is
  // refused even though the endpoint has 40.
  auto many = Add("Many", EndpointFlow::Render, 40);
  const Line stereoLine = OpenDevice(First);
  const Line manyLine = OpenDevice(First + 1);
  struct Case {
    Line line;
    // A plain pointer is enough because the shared pointers above outlive the table.
    EndpointState* state;
    std::uint32_t channels;
    EndpointAnswer expected;
  };
  const std::vector<Case> cases = {
      {stereoLine, stereo.get(), 0, BadRequest}, {stereoLine, stereo.get(), 3, BadRequest},
      {manyLine, many.get(), 33, BadRequest},    {stereoLine, stereo.get(), 2, Done},
      {manyLine, many.get(), 32, Done},
  };
  std::vector<std::uint32_t> values;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.state->name << " with " << c.channels);
    EXPECT_EQ(Get(c.line, Volume, c.channels, values), c.expected);
    if (c.expected != Done) {
      EXPECT_EQ(values[0], Untouched);
    }
    const int writes = c.state->writes;
    // Silence differs from the level an endpoint starts with, so an accepted request has to lead
    // to a write, and the next check can tell the two outcomes apart by the counter.
    EXPECT_EQ(Set(c.line, Volume, std::vector<std::uint32_t>(c.channels, 0)), c.expected);
    EXPECT_EQ(c.state->writes > writes, c.expected == Done);
  }
}

TEST_F(EndpointsTest, MuteReadsAndWritesTheEndpointsMute) {
  auto speakers = Add("Speakers");
  const Line handle = OpenDevice(First);
  std::vector<std::uint32_t> values;
  ASSERT_EQ(Get(handle, Mute, 1, values), Done);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], Untouched);

  // The fixture turns a value into muted or not before the driver sees it, so 7 and 0x80000000
  // both mute and both read back as 1. The zeros in between make every row a real change.
  for (const auto& [written, muted] : std::vector<std::pair<std::uint32_t, bool>>{
           {1, true}, {0, false}, {7, true}, {0, false}, {0x80000000, true}}) {
    ASSERT_EQ(Set(handle, Mute, {written}), Done);
    EXPECT_EQ(speakers->muted, muted) << written;
    ASSERT_EQ(Get(handle, Mute, 1, values), Done);
    EXPECT_EQ(values[0], muted ? 1u : 0u);
  }
}

TEST_F(EndpointsTest, RequestsForNoChannelsOrTooManyWriteNothing) {
  auto speakers = Add("Speakers");
  const Line line = OpenDevice(First);
  // The driver is called directly, since the fixture derives the count from the list and could not
  // ask for 0xFFFFFFFF channels. Only eight values exist here, so such a count has to be refused
  // before the array is touched.
  std::vector<std::uint32_t> values(8, 9);
  for (const std::uint32_t channels : {0u, 3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(channels);
    EXPECT_EQ(Driver().ReadVolume(line, channels, values.data()), BadRequest);
    EXPECT_EQ(values[0], 9u);
    EXPECT_EQ(Driver().WriteVolume(line, channels, values.data()), BadRequest);
  }
  // Still the level the endpoint started with.
  EXPECT_FLOAT_EQ(speakers->master, 0.5f);
  EXPECT_EQ(speakers->writes, 0);
}

TEST_F(EndpointsTest, AFailingEndpointCallIsAnError) {
  // Pairs a call of the endpoint that fails with a request that cannot do without it. One channel
  // goes through the master level and two go through the channels. Writing {1, 2} shifts the
  // balance of an endpoint with equal sides, which forces the channels to be set.
  struct Case {
    Op failing;
    std::function<EndpointAnswer(Line)> request;
  };
  std::vector<std::uint32_t> values;
  const std::vector<Case> cases = {
      {Op::GetMaster, [&](Line h) { return Get(h, Volume, 1, values); }},
      {Op::SetMaster, [&](Line h) { return Set(h, Volume, {1}); }},
      {Op::GetChannel, [&](Line h) { return Get(h, Volume, 2, values); }},
      {Op::SetChannel,
       [&](Line h) {
         return Set(h, Volume, {1, 2});
       }},
      {Op::ChannelCount, [&](Line h) { return Get(h, Volume, 2, values); }},
      {Op::ChannelCount,
       [&](Line h) {
         return Set(h, Volume, {1, 2});
       }},
      {Op::GetMute, [&](Line h) { return Get(h, Mute, 1, values); }},
      {Op::SetMute, [&](Line h) { return Set(h, Mute, {1}); }},
  };
  std::vector<std::shared_ptr<EndpointState>> states;
  // One endpoint per case, so what a request left behind cannot affect the next.
  for (std::size_t i = 0; i < cases.size(); ++i) states.push_back(Add("device"));
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Line handle = OpenDevice(First + i);
    // The failure is set only after the line is open: an endpoint whose level or count does not
    // answer at the reading would not be listed at all.
    states[i]->failing = {cases[i].failing};
    EXPECT_EQ(cases[i].request(handle), Failed);
    states[i]->failing.clear();
    // An error must not stick to the line: once the call works again, so does the next request.
    EXPECT_EQ(Get(handle, Volume, 2, values), Done);
  }
}

// --- Notifications ---------------------------------------------------------------------------

TEST_F(EndpointsTest, OnlyTheWatchedDeviceIsToldWithWhoMadeTheChange) {
  Add("Speakers");
  Add("Headphones");
  OpenDevice(First, true);
  // The number counts endpoints alone, without the two default devices: 0 is the speakers, device
  // First, and 1 the headphones.
  Driver().EndpointChanged(1);
  EXPECT_TRUE(news.told.empty()) << "a device not watched";
  Driver().EndpointChanged(0);
  Driver().EndpointChanged(0, mixer::ChangeOrigin::OtherProgram);
  Driver().EndpointChanged(0, mixer::ChangeOrigin::ThisProgram);
  EXPECT_EQ(news.told, (std::vector<Told>{ValuesTold,
                                          {'v', mixer::ChangeOrigin::OtherProgram},
                                          {'v', mixer::ChangeOrigin::ThisProgram}}));
}

TEST_F(EndpointsTest, NothingIsToldOnceTheWatchEnds) {
  Add("Speakers");
  OpenDevice(First, true);
  // Watching nothing ends the current watch.
  Driver().Watch({});
  Driver().EndpointChanged(0);
  Driver().EndpointChanged(1);
  // The largest number there is, far past any list. It has to be ignored and not used as an index.
  Driver().EndpointChanged(static_cast<std::size_t>(-1));
  EXPECT_TRUE(news.told.empty());
}

TEST_F(EndpointsTest, AnEndpointIsWatchedWhileItIsTheWatchedDevice) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  OpenDevice(First);
  // Having a line is not enough to start a watch; reading and writing work without one.
  EXPECT_EQ(speakers->watchStarts, 0);
  OpenDevice(First, true);
  OpenDevice(First, true);
  // Watching the device that is already watched must not start again, or starts and stops would no
  // longer match.
  EXPECT_EQ(speakers->watchStarts, 1);
  // At most one device is watched, so this ends the watch on the speakers before or while the
  // headset's begins.
  OpenDevice(First + 1, true);
  EXPECT_FALSE(speakers->watching);
  EXPECT_EQ(speakers->watchStops, 1);
  EXPECT_TRUE(headset->watching);
  Driver().Watch({});
  EXPECT_FALSE(headset->watching);

  OpenDevice(First, true);
  EXPECT_EQ(speakers->watchStarts, 2);
  // The driver has to end its watch when it goes, otherwise the endpoint would report to an object
  // that no longer exists.
  DestroyDriver();
  EXPECT_FALSE(speakers->watching);
  EXPECT_EQ(speakers->watchStops, 2);
}

TEST_F(EndpointsTest, AWatchThatCannotStartTellsNothingUntilItIsAskedAgain) {
  auto speakers = Add("Speakers");
  speakers->failing = {Op::Watch};
  const Line line = OpenDevice(First, true);
  EXPECT_FALSE(speakers->watching);
  // Without a running watch the report is dropped, although this is the device that was asked for.
  Driver().EndpointChanged(0);
  EXPECT_TRUE(news.told.empty());
  std::vector<std::uint32_t> values;
  EXPECT_EQ(Get(line, Volume, 2, values), Done) << "the line serves unwatched";
  speakers->failing.clear();
  // The same device as before, but this time the call is not skipped as a repetition, because the
  // earlier watch never ran.
  OpenDevice(First, true);
  EXPECT_TRUE(speakers->watching);
  Driver().EndpointChanged(0);
  EXPECT_EQ(news.told, std::vector<Told>{ValuesTold});
}

TEST_F(EndpointsTest, TheListenerMayEndTheWatchWhileBeingTold) {
  auto speakers = Add("Speakers");
  OpenDevice(First, true);
  // The listener calls back into the driver while the driver is still telling it. The driver must
  // get through that, and the second report then finds no watch and tells nothing.
  news.onTold = [&] { Driver().Watch({}); };
  Driver().EndpointChanged(0);
  Driver().EndpointChanged(0);
  EXPECT_EQ(news.told, std::vector<Told>{ValuesTold});
  EXPECT_FALSE(speakers->watching);
}

}  // namespace

// --- Devices that come and go ----------------------------------------------------------------

namespace {

TEST_F(EndpointsTest, EveryChangeOfTheListIsToldOnceAndNothingElseIs) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  system->defaultOutput = speakers->id;
  // Builds the driver now, so that the first step compares a reading with a list already held.
  Driver();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool told;
    std::vector<std::string> names;
  };
  // The steps capture this pointer by reference and run only later, so it is set by the step that
  // adds the device and used by those after it.
  std::shared_ptr<EndpointState> usb;
  // The steps build on one another and must stay in this order. After the default is removed, the
  // system still names its id, but no listed endpoint has it, so the default device loses its
  // suffix. A list that cannot be read leaves the old one standing: taking it for an empty list
  // would drop every device.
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
    news.told.clear();
    step.change();
    EXPECT_EQ(Driver().Refresh(), step.told);
    // The return value and the news have to agree: one message for a changed list, however much
    // changed, and none otherwise.
    EXPECT_EQ(news.told, step.told ? std::vector<Told>{DevicesTold} : std::vector<Told>{});
    EXPECT_EQ(DeviceNames(), step.names);
  }
}

TEST_F(EndpointsTest, EndpointsStillListedKeepTheirObjectsAndWatches) {
  auto speakers = Add("Speakers");
  const Line handle = OpenDevice(First, true);
  // Counted once the driver has opened the speakers, so only what the next reading opens is added.
  const int opens = system->opens;
  Add("Headset");
  Driver().Refresh();
  EXPECT_EQ(system->opens, opens + 1) << "only the new endpoint is opened";
  EXPECT_EQ(speakers->watchStarts, 1);
  EXPECT_TRUE(speakers->watching);
  news.told.clear();
  // The headset sorts after the speakers, so the speakers are still number 0.
  Driver().EndpointChanged(0);
  EXPECT_EQ(news.told, std::vector<Told>{ValuesTold});
}

TEST_F(EndpointsTest, AWatchedDefaultDeviceFollowsTheDefault) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  system->defaultOutput = speakers->id;
  // The line holds the identity of the default output and not the id of the speakers, so the same
  // line can be served by another endpoint later.
  const Line handle = OpenDevice(DefaultOutput, true);
  speakers->master = 0.25f;
  headset->master = 0.75f;
  std::vector<std::uint32_t> values;
  ASSERT_EQ(Get(handle, Volume, 1, values), Done);
  EXPECT_EQ(values[0], 16384u);

  system->defaultOutput = headset->id;
  Driver().Refresh();
  ASSERT_EQ(Get(handle, Volume, 1, values), Done);
  EXPECT_EQ(values[0], 49151u);
  // The watch moved with it.
  EXPECT_FALSE(speakers->watching);
  EXPECT_TRUE(headset->watching);
  news.told.clear();
  // Both endpoints report, but a single message is expected: the one from the headset, now the
  // default.
  Driver().EndpointChanged(0);  // the speakers: nobody listens to them any more
  Driver().EndpointChanged(1);
  EXPECT_EQ(news.told, std::vector<Told>{ValuesTold});

  // No default: the line stays and answers no values, until one comes.
  system->defaultOutput.clear();
  Driver().Refresh();
  // No endpoint is left to watch, yet the driver remembers that the default output was asked for.
  EXPECT_FALSE(headset->watching);
  EXPECT_EQ(Get(handle, Volume, 1, values), NoDevice);
  EXPECT_EQ(Driver().Channels(handle), 1u);
  system->defaultOutput = speakers->id;
  Driver().Refresh();
  // The watch was not asked for again; the reading that found the new default started it.
  EXPECT_TRUE(speakers->watching);
  EXPECT_EQ(Get(handle, Volume, 1, values), Done);
}

TEST_F(EndpointsTest, ADefaultOfTheWrongFlowOrUnknownIdStandsForNothing) {
  auto speakers = Add("Speakers");
  auto microphone = Add("Microphone", EndpointFlow::Capture);
  // The first id belongs to a listed endpoint, but one that records and so cannot be the default
  // output. The second belongs to none.
  for (const std::string& id : {microphone->id, std::string("{no such endpoint}")}) {
    SCOPED_TRACE(id);
    system->defaultOutput = id;
    Driver().Refresh();
    EXPECT_EQ(DeviceNames()[0], "Default output");
    std::vector<std::uint32_t> values;
    EXPECT_EQ(Get(OpenDevice(DefaultOutput), Volume, 1, values), NoDevice);
  }
}

TEST_F(EndpointsTest, TheLinesOfAnEndpointThatLeftAnswerNoDeviceUntilItIsBack) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  const Line handle = OpenDevice(First + 1, true);
  Remove(headset);
  Driver().Refresh();
  EXPECT_FALSE(headset->watching) << "the watch of an endpoint that left ends";
  EXPECT_EQ(headset->watchStops, 1);
  std::vector<std::uint32_t> values;
  // A default device keeps one channel when nothing is behind it, but an endpoint that left takes
  // its line with it, so there is no count to give.
  EXPECT_EQ(Driver().Channels(handle), std::nullopt);
  EXPECT_EQ(Get(handle, Volume, 2, values), NoDevice);
  EXPECT_EQ(Set(handle, Volume, {1, 1}), NoDevice);
  // A late report of the endpoint that left reaches nobody.
  news.told.clear();
  // Only the speakers remain, so 1 now lies past the end of the list.
  Driver().EndpointChanged(1);
  EXPECT_TRUE(news.told.empty());

  // It is back: the line, which names it by id, works again, and is watched again.
  headset = Add("Headset", EndpointFlow::Render, 2, headset->id);
  Driver().Refresh();
  // The watch goes by id as well, so the return of that id is enough to start it on the new
  // object.
  EXPECT_TRUE(headset->watching);
  EXPECT_EQ(Get(handle, Volume, 2, values), Done);
  Driver().Watch({});
  EXPECT_FALSE(headset->watching);
}

TEST_F(EndpointsTest, TheListenerMayReadTheListAgainWhileBeingTold) {
  auto speakers = Add("Speakers");
  OpenDevice(First, true);
  news.onTold = [&] {
    // The Refresh below tells of the changed list while the first message is still being handled,
    // so this function is entered a second time. By then two messages are recorded, and it returns
    // at once instead of removing and reading again.
    if (news.told.size() != 1) return;
    Remove(speakers);
    Driver().Refresh();
  };
  Driver().EndpointChanged(0);
  EXPECT_EQ(news.told, (std::vector<Told>{ValuesTold, DevicesTold}));
  EXPECT_FALSE(speakers->watching);
}

TEST_F(EndpointsTest, SixteenEndpointsComeAndGoWithoutLosingTrack) {
  std::vector<std::shared_ptr<EndpointState>> endpoints;
  for (int i = 0; i < 16; ++i) {
    // Even numbers play and odd ones record, so the removal below takes out every render endpoint.
    endpoints.push_back(
        Add("Endpoint " + std::to_string(i), i % 2 ? EndpointFlow::Capture : EndpointFlow::Render));
  }
  EXPECT_EQ(Driver().DeviceCount(), 18u);
  // Every other one leaves; the rest keep their order and identities.
  for (int i = 0; i < 16; i += 2) Remove(endpoints[static_cast<std::size_t>(i)]);
  Driver().Refresh();
  // Eight endpoints are left, plus the two default devices.
  ASSERT_EQ(Driver().DeviceCount(), 10u);
  for (std::uint32_t device = First; device < 10; ++device) {
    const std::string id = Driver().DeviceIdentity(device);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // that the fixture gives to capture endpoints.
    EXPECT_EQ(id.rfind("{0.0.1", 0), 0u) << "only capture endpoints remain: " << id;
  }
}

}  // namespace

// --- Programs as source lines ----------------------------------------------------------------

namespace {

// A program is kept in the same kind of state as an endpoint, with its path as the id. It
// therefore has its own levels, mute, failures and counters, and becomes known by being put in an
// endpoint's sessions.
std::shared_ptr<EndpointState> Program(std::string path, std::string name,
                                       std::uint32_t channels = 2) {
  auto state = NewState(std::move(name), EndpointFlow::Render, channels);
  state->id = std::move(path);
  return state;
}

TEST_F(EndpointsTest, ProgramsPlayingThroughARenderEndpointHaveLinesOnIt) {
  auto speakers = Add("Speakers");
  auto microphone = Add("Microphone", EndpointFlow::Capture);
  system->defaultOutput = speakers->id;
  auto player = Program("c:\\program files\\player\\player.exe", "Music Player");
  auto sounds = Program(mixer::SystemSoundsId, "System Sounds");
  auto browser = Program("c:\\apps\\browser.exe", "browser", 6);
  speakers->sessions = {player, sounds, browser};
  // The recorder is there to be left out: the capture endpoint has a session, and its list must
  // still be empty.
  microphone->sessions = {Program("c:\\apps\\recorder.exe", "recorder")};

  // The default output shows the programs of the endpoint it stands for, so both devices must give
  // the same list.
  for (const std::uint32_t device : {DefaultOutput, First}) {
    SCOPED_TRACE(device);
    // In the order of the programs' ids.
    const std::vector<mixer::SessionListing> expected = {
        {browser->id, "browser"}, {player->id, "Music Player"}, {sounds->id, "System Sounds"}};
    EXPECT_EQ(Driver().Programs(Driver().DeviceIdentity(device)), expected);
    // In the order of the sorted list: the browser has six channels of its own although the
    // speakers have two.
    const std::vector<std::uint32_t> channels = {6, 2, 2};
    for (std::size_t j = 0; j < 3; ++j)
      EXPECT_EQ(Driver().Channels(ProgramOf(device, j)), channels[j]) << j;
  }
  // A capture endpoint lists none.
  EXPECT_TRUE(Driver().Programs(Driver().DeviceIdentity(First + 1)).empty());
}

TEST_F(EndpointsTest, AProgramsLineReachesItsVolume) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  const Line line = ProgramOf(First, 0);
  std::vector<std::uint32_t> values;
  // Set after the line was made, which shows that a request reads the present level and not one
  // kept from the listing.
  player->levels = {0.25f, 0.25f};
  player->master = 0.25f;
  ASSERT_EQ(Get(line, Volume, 2, values), Done);
  EXPECT_EQ(values[0], 16384u);
  ASSERT_EQ(Set(line, Volume, {65535, 65535}), Done);
  EXPECT_FLOAT_EQ(player->master, 1.0f);
  EXPECT_FLOAT_EQ(speakers->master, 0.5f) << "the endpoint's own level is left alone";
  ASSERT_EQ(Set(line, Mute, {1}), Done);
  EXPECT_TRUE(player->muted);
  EXPECT_FALSE(speakers->muted);
  // The endpoint has one program, number 0, so 1 names none.
  EXPECT_EQ(Get(ProgramOf(First, 1), Volume, 1, values), NoLine);
  EXPECT_EQ(Set(ProgramOf(First, 1), Mute, {1}), NoLine);
}

TEST_F(EndpointsTest, ProgramsThatStartEndOrAreRenamedRebuildAndStateAloneDoesNot) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  auto browser = Program("c:\\browser.exe", "Browser");
  speakers->sessions = {player};
  Driver();
  // Reading the programs again must not open the endpoint again, which is checked against this
  // count at the end.
  const int opens = system->opens;
  struct Step {
    const char* what;
    std::function<void()> change;
    bool told;
    std::vector<std::string> lines;
  };
  // Each step starts from what the one before left. A second session with the same id adds no
  // line, while a new name counts as a change although the ids stay the same. Sessions that cannot
  // be read keep the old list, and a program that cannot be opened is left out without any news.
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
    for (const mixer::SessionListing& program : Driver().Programs(speakers->id))
      lines.push_back(program.Id);
    EXPECT_EQ(lines, step.lines);
  }
  EXPECT_EQ(system->opens, opens) << "the endpoint itself is never opened again";
}

TEST_F(EndpointsTest, ProgramsAreWatchedWithTheirDevice) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  OpenDevice(First);
  // Opening the device's line without a watch leaves its programs unwatched too.
  EXPECT_FALSE(player->watching);
  OpenDevice(First, true);
  EXPECT_TRUE(player->watching);
  auto browser = Program("c:\\browser.exe", "Browser");
  speakers->sessions.push_back(browser);
  Driver().Refresh();
  EXPECT_TRUE(browser->watching) << "a program that starts while its device is watched";
  speakers->sessions = {browser};
  // Only the reading notices that the player is gone, and it has to end that watch itself, exactly
  // once.
  Driver().Refresh();
  EXPECT_FALSE(player->watching) << "a program that ended";
  EXPECT_EQ(player->watchStops, 1);
  Driver().Watch({});
  EXPECT_FALSE(browser->watching);
}

// News of programs names their endpoint: only its programs are read again, and the list itself
// only for news of the devices or of an endpoint the driver does not know.
TEST_F(EndpointsTest, NewsOfProgramsReadsOnlyTheirEndpoint) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  Add("Microphone", EndpointFlow::Capture);
  system->defaultOutput = speakers->id;
  auto player = Program("c:\\player.exe", "Player");
  auto browser = Program("c:\\browser.exe", "Browser");
  speakers->sessions = {player};
  OpenDevice(First, true);
  using News = Endpoints::News;
  struct Case {
    const char* what;
    std::function<void()> change;
    // The flag stands for news of the devices, the list for the ids of the endpoints whose
    // programs changed.
    News news;
    bool wholeList;
    int speakersReads;
    int headsetReads;
    bool told;
  };
  // The cases build on one another. Naming an endpoint twice reads it once. An id that is not
  // listed, an empty one or the flag for the devices leads to a reading of the whole list, which
  // reads the programs of both render endpoints.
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
    // The counters run on from case to case, so each check compares with the value just before the
    // call.
    const int lists = system->lists;
    const int speakersReads = speakers->sessionReads;
    const int headsetReads = headset->sessionReads;
    news.told.clear();
    EXPECT_EQ(Driver().Refresh(c.news), c.told);
    EXPECT_EQ(system->lists - lists, c.wholeList ? 1 : 0);
    EXPECT_EQ(speakers->sessionReads - speakersReads, c.speakersReads);
    EXPECT_EQ(headset->sessionReads - headsetReads, c.headsetReads);
    EXPECT_EQ(news.told.size(), c.told ? 1u : 0u);
  }
  // What was read is what the devices show, the default output's included, and watched as its
  // device is.
  const auto ids = [&](std::uint32_t device) {
    std::vector<std::string> found;
    for (const auto& program : Driver().Programs(Driver().DeviceIdentity(device)))
      found.push_back(program.Id);
    return found;
  };
  EXPECT_EQ(ids(First), std::vector<std::string>{browser->id});
  EXPECT_EQ(ids(DefaultOutput), std::vector<std::string>{browser->id});
  EXPECT_EQ(ids(First + 1), std::vector<std::string>{"c:\\game.exe"});
  EXPECT_TRUE(browser->watching);
  EXPECT_FALSE(player->watching);
  // The player's watch ended in the case where it left the speakers, and the later readings must
  // not end it again.
  EXPECT_EQ(player->watchStops, 1);
}

// --- A change of format ----------------------------------------------------------------------

// Another speaker setup, or a program that opened its stream again, gives a line other channels
// than it was described with, and may leave the objects taken before answering nothing. Until
// the list is read again the line answers in its old shape: the objects are taken afresh, the
// channels it no longer has read as its level, and the user's level goes through.
TEST_F(EndpointsTest, ALineWhoseChannelsChangedKeepsServingAndIsDescribedAnew) {
  struct Case {
    const char* what;
    bool program;
    std::uint32_t before;
    std::uint32_t after;
    // Whether the objects taken before the change stop answering. If they still answer, the
    // changed count alone has to give the change away.
    bool staleObjects;
    // The channels written in the old shape; none: each at 49151.
    std::vector<std::uint32_t> written = {};
  };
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
    // In the cases about a program the endpoint stays in stereo, and only the program's channels
    // change.
    auto speakers = Add("Speakers", EndpointFlow::Render, c.program ? 2 : c.before);
    auto line = speakers;
    if (c.program) {
      line = Program("c:\\player.exe", "Player", c.before);
      speakers->sessions = {line};
    }
    // The watch is set here and has to survive the change. The line taken next is not watched
    // again.
    OpenDevice(First, true);
    const Line handle = c.program ? ProgramOf(First, 0) : OpenDevice(First);
    // A line that is gone counts as zero channels, which matches none of the cases.
    const auto describedChannels = [&] { return Driver().Channels(handle).value_or(0); };
    ASSERT_EQ(describedChannels(), c.before);

    line->channels = c.after;
    line->levels.assign(c.after, 0.25f);
    line->master = 0.25f;
    // A new format makes the objects already taken stop answering until they are taken afresh.
    if (c.staleObjects) ++line->format;
    std::vector<std::uint32_t> values;
    ASSERT_EQ(Get(handle, Volume, c.before, values), Done);
    // All channels of the old shape read 0.25, that is 16384. With six before and two after, the
    // four that no longer exist give the line's level instead of an error.
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.begin() + c.before),
              std::vector<std::uint32_t>(c.before, 16384));
    EXPECT_EQ(values[c.before], Untouched);
    const std::vector<std::uint32_t> written =
        c.written.empty() ? std::vector<std::uint32_t>(c.before, 49151) : c.written;
    // The uneven case writes 32768 and 65535 to what is now one channel. The louder value becomes
    // the level, so the master ends at 1.0.
    const std::uint32_t loudest = *std::max_element(written.begin(), written.end());
    ASSERT_EQ(Set(handle, Volume, written), Done);
    EXPECT_NEAR(line->master, loudest / 65535.0f, 1e-4);
    ASSERT_EQ(line->levels.size(), c.after);
    for (const float level : line->levels) EXPECT_NEAR(level, line->master, 1e-6);
    EXPECT_EQ(line->reopens, 1) << "taken afresh once, not at every request";
    const bool reshaped = c.before != c.after;
    // A reading is asked for only when the number of channels differs, since with the same count
    // the description is still right. Two requests were made, but it is asked for once.
    EXPECT_EQ(RefreshesAsked(), reshaped ? 1 : 0);
    EXPECT_TRUE(news.told.empty()) << "told within the request";

    // The reading asked for describes the line anew, and the sink rebuilds.
    EXPECT_EQ(Driver().Refresh(), reshaped);
    EXPECT_EQ(describedChannels(), c.after);
    ASSERT_EQ(Get(handle, Volume, c.after, values), Done);
    EXPECT_EQ(std::vector<std::uint32_t>(values.begin(), values.begin() + c.after),
              std::vector<std::uint32_t>(c.after, loudest));
    // After the reading the old count is too large. Going from mono to stereo is left out, because
    // asking for one channel stays valid there.
    if (c.before > c.after) {
      EXPECT_EQ(Get(handle, Volume, c.before, values), BadRequest);
    }
    EXPECT_TRUE(line->watching);
  }
}

TEST_F(EndpointsTest, AReadingOfTheListFindsChangedChannelsByItself) {
  auto speakers = Add("Speakers", EndpointFlow::Render, 6);
  const Line handle = OpenDevice(First);
  speakers->channels = 2;
  speakers->levels.assign(2, 0.5f);
  ++speakers->format;
  // No request came first: the reading itself compares the channels, finds two instead of six and
  // tells of a changed list.
  EXPECT_TRUE(Driver().Refresh());
  EXPECT_EQ(news.told, std::vector<Told>{DevicesTold});
  EXPECT_EQ(Driver().Channels(handle), 2u);
  EXPECT_EQ(speakers->reopens, 1);
  EXPECT_FALSE(Driver().Refresh()) << "once described, the same channels are no change";
}

TEST_F(EndpointsTest, ObjectsThatCannotBeTakenAfreshLeaveTheLineFailingAndUntouched) {
  auto speakers = Add("Speakers", EndpointFlow::Render, 6);
  const Line handle = OpenDevice(First);
  speakers->channels = 2;
  speakers->levels.assign(2, 0.25f);
  ++speakers->format;
  speakers->failing = {Op::Reopen};
  std::vector<std::uint32_t> values;
  // An error is better than values from objects that no longer answer. Even one channel fails,
  // since the master level comes from the same objects.
  EXPECT_EQ(Get(handle, Volume, 6, values), Failed);
  EXPECT_EQ(Get(handle, Volume, 1, values), Failed);
  EXPECT_EQ(Set(handle, Volume, std::vector<std::uint32_t>(6, 65535)), Failed);
  EXPECT_EQ(Set(handle, Mute, {1}), Failed);
  EXPECT_EQ(speakers->writes, 0);
  EXPECT_FALSE(speakers->muted);
  // The new number of channels was never learnt, so there is nothing to describe anew and no
  // reading to ask for.
  EXPECT_EQ(RefreshesAsked(), 0);
  EXPECT_FALSE(Driver().Refresh()) << "what cannot be read is no change";

  // Once they can be had, the line answers again.
  speakers->failing.clear();
  // No reading has succeeded since the change, so the line still has its six channels and a
  // request in the old shape is accepted.
  ASSERT_EQ(Get(handle, Volume, 6, values), Done);
  EXPECT_EQ(values[0], 16384u);
}

TEST_F(EndpointsTest, ProgramNamesAreListedCutToTheTreesField) {
  auto speakers = Add("Speakers");
  speakers->sessions = {Program("c:\\long.exe", std::string(100, 'n'))};
  EXPECT_EQ(Driver().Programs(speakers->id).at(0).Name, std::string(100, 'n')) << "kept whole";
  mixer::EndpointLines lines(Driver(), nullptr);
  const std::vector<sound::ListedDevice> listed = lines.List();
  // The device's own line comes first and the program's second, hence the index 1 below.
  ASSERT_EQ(listed.at(First).Destinations.at(0).Lines.size(), 2u);
  EXPECT_EQ(listed[First].Destinations[0].Lines[1].ConnectionName, std::string(63, 'n'));
}

// --- Objects gone: an invalidated device, the audio service restarted, sleep -----------------

// A driver reset, a removal, or the audio service restarting leaves every object taken from the
// endpoint answering nothing, for good. The request that found it so takes the endpoint afresh
// from the system, with its programs, and goes through on the new objects; the handle, the line
// and the watch stay.
TEST_F(EndpointsTest, ARequestThatFindsTheObjectsGoneGoesThroughOnNewOnes) {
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
    const What what = c.mute ? Mute : Volume;
    const Line handle = c.program ? ProgramOf(First, 0) : OpenDevice(First);
    // Watches the device and with it the player, so the test can see both watches move to the new
    // objects.
    OpenDevice(First, true);
    ASSERT_TRUE(player->watching);

    // From here on the old objects answer nothing. The values set next can therefore be read or
    // changed only through new ones.
    Invalidate(*speakers);
    line->levels = {0.25f, 0.25f};
    line->master = 0.25f;
    // Muted beforehand, so that reading must give 1 and writing 0 is a real change that cannot be
    // skipped.
    line->muted = true;
    std::vector<std::uint32_t> values;
    if (c.write) {
      const std::vector<std::uint32_t> wanted =
          c.mute ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{49151, 49151};
      ASSERT_EQ(Set(handle, what, wanted), Done);
      if (c.mute) {
        EXPECT_FALSE(line->muted);
      } else {
        EXPECT_NEAR(line->master, 0.75f, 1e-4);
      }
    } else {
      ASSERT_EQ(Get(handle, what, c.mute ? 1 : 2, values), Done);
      EXPECT_EQ(values[0], c.mute ? 1u : 16384u);
    }
    EXPECT_EQ(speakers->recovers, 1);
    // The other kind of line of the endpoint serves too, without taking it afresh again.
    const Line other = c.program ? OpenDevice(First) : ProgramOf(First, 0);
    EXPECT_EQ(Get(other, Volume, 2, values), Done);
    // The first request renewed the endpoint together with its programs. Were only the one line
    // renewed, this second request would have had to do it again.
    EXPECT_EQ(speakers->recovers, 1);
    EXPECT_TRUE(speakers->watching);
    EXPECT_TRUE(player->watching) << "the program's watch moved to its new volume";
    // Once on the old volume and once on the new.
    EXPECT_EQ(player->watchStarts, 2);
    EXPECT_EQ(news.Devices(), 0) << "the line stays where it is";
    // Still watched: a change is told.
    news.told.clear();
    Driver().EndpointChanged(0);
    EXPECT_EQ(news.told, std::vector<Told>{ValuesTold});
  }
}

// Objects that cannot be had anew leave the request failing, after one attempt per request:
// never a loop. Once the system serves again, the next request goes through.
TEST_F(EndpointsTest, ObjectsGoneAndNotToBeHadAreAskedForOncePerRequest) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  const Line handle = OpenDevice(First, true);
  Invalidate(*speakers);
  // Keeps every attempt to take the endpoint afresh from succeeding, while the counter still goes
  // up.
  speakers->recoverFails = true;
  std::vector<std::uint32_t> values;
  EXPECT_EQ(Get(handle, Volume, 2, values), Failed);
  EXPECT_EQ(speakers->recovers, 1);
  EXPECT_EQ(Set(handle, Volume, {0, 0}), Failed);
  EXPECT_EQ(speakers->recovers, 2);
  EXPECT_EQ(Set(ProgramOf(First, 0), Mute, {1}), Failed);
  EXPECT_EQ(speakers->recovers, 3);
  EXPECT_EQ(Get(handle, Mute, 1, values), Failed);
  EXPECT_EQ(speakers->recovers, 4);
  // None of the failed requests may have reached the endpoint or the program.
  EXPECT_EQ(speakers->writes + player->writes, 0);
  EXPECT_FALSE(player->muted);

  speakers->recoverFails = false;
  ASSERT_EQ(Get(handle, Volume, 2, values), Done);
  // The failed attempts did not cost the endpoint its list of programs.
  EXPECT_EQ(Driver().Programs(speakers->id).size(), 1u);
  ASSERT_EQ(Set(ProgramOf(First, 0), Mute, {1}), Done);
  EXPECT_TRUE(player->muted);
  // One successful attempt, the fifth, served the read and also the program's mute after it.
  EXPECT_EQ(speakers->recovers, 5);
}

// An endpoint that left and came back within the settle time is listed as before, but its old
// objects are gone: the reading takes it afresh with its programs, and the watched line reads
// what it holds now, without a rebuild of the devices.
TEST_F(EndpointsTest, AnEndpointBackWithinTheSettleTimeIsTakenAfreshAtTheReading) {
  auto speakers = Add("Speakers");
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  const Line handle = OpenDevice(First, true);
  Invalidate(*speakers);
  speakers->master = 0.25f;
  speakers->levels = {0.25f, 0.25f};

  // No change of the list, since ids, names and channels are the same. The watched device's values
  // are told instead, because they may have moved while the objects were gone.
  EXPECT_FALSE(Driver().Refresh());
  EXPECT_EQ(speakers->recovers, 1);
  EXPECT_EQ(news.told, std::vector<Told>{ValuesTold});
  std::vector<std::uint32_t> values;
  ASSERT_EQ(Get(handle, Volume, 2, values), Done);
  EXPECT_EQ(values[0], 16384u);
  ASSERT_EQ(Get(ProgramOf(First, 0), Volume, 2, values), Done);
  EXPECT_TRUE(player->watching);
  news.told.clear();
  EXPECT_FALSE(Driver().Refresh()) << "objects that serve are kept";
  EXPECT_EQ(speakers->recovers, 1);
  EXPECT_TRUE(news.told.empty());
}

// After sleep the world is read again: every endpoint taken afresh. A line keeps what it stands
// for (an endpoint by its id, a default device the default of now); when the devices are the
// same, the watched device's values are told, otherwise the devices.
TEST_F(EndpointsTest, AResumeTakesEveryEndpointAfreshAndKeepsTheChosenLine) {
  struct Case {
    const char* what;
    bool newDefault;
    bool listFails;
  };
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
    const Line byDefault = OpenDevice(DefaultOutput);
    // The headset is watched and the default device is not, so only the headset's watch should
    // appear on the new objects.
    const Line chosen = OpenDevice(First + 1, true);
    Invalidate(*speakers);
    Invalidate(*headset);
    headset->master = 0.25f;
    headset->levels = {0.25f, 0.25f};
    if (c.newDefault) system->defaultOutput = headset->id;
    system->listFails = c.listFails;
    const int opens = system->opens;

    Driver().SystemResumed();
    std::vector<std::uint32_t> values;
    // A resume whose list cannot be read opens nothing and tells nothing. The second attempt must
    // then end exactly as if the first had not happened.
    if (c.listFails) {
      EXPECT_EQ(system->opens, opens);
      EXPECT_TRUE(news.told.empty());
      system->listFails = false;
      Driver().SystemResumed();
    }
    EXPECT_EQ(system->opens, opens + 2) << "every endpoint taken afresh";
    // The endpoints were opened from the system again rather than renewed one by one when a
    // request failed.
    EXPECT_EQ(speakers->recovers + headset->recovers, 0);
    EXPECT_EQ(news.told, std::vector<Told>{c.newDefault ? DevicesTold : ValuesTold});
    EXPECT_EQ(Driver().DeviceIdentity(First + 1), headset->id);
    ASSERT_EQ(Get(chosen, Volume, 2, values), Done);
    EXPECT_EQ(values[0], 16384u);
    ASSERT_EQ(Get(byDefault, Volume, 2, values), Done);
    // The line of the default output reads the speakers at their starting level of a half, or the
    // headset at a quarter once that is the default.
    EXPECT_EQ(values[0], c.newDefault ? 16384u : 32768u);
    // The watch is on the new objects, and only on the watched device.
    EXPECT_TRUE(headset->watching);
    EXPECT_EQ(headset->watchStarts, 2);
    EXPECT_FALSE(speakers->watching);
    EXPECT_EQ(speakers->watchStarts, 0);
  }
}

}  // namespace

namespace {

// The audio service restarting: the list still reads, but no endpoint can be opened until the
// service is back. Taken afresh meanwhile, each endpoint keeps its line, and the renewal says
// that the system did not answer, so that it is asked again; once it answers, the lines are
// served by new objects. Each time the watched device's values are told, to be read again.
TEST_F(EndpointsTest, ARenewalWhileTheServiceIsAwayKeepsTheLinesAndSaysSo) {
  auto speakers = Add("Speakers");
  auto headset = Add("Headset");
  system->defaultOutput = speakers->id;
  const Line line = OpenDevice(First, true);
  // Three things block each endpoint: its objects are gone, taking it afresh on request fails, and
  // opening it from the list fails too.
  for (const auto& endpoint : {speakers, headset}) {
    Invalidate(*endpoint);
    endpoint->recoverFails = true;
    system->unreachable.insert(endpoint->id);
  }
  const std::vector<std::string> names = DeviceNames();

  EXPECT_FALSE(Driver().Renew());
  EXPECT_EQ(DeviceNames(), names) << "the lines stay";
  EXPECT_EQ(news.told, std::vector<Told>{ValuesTold}) << "read again, to show what answers";
  std::vector<std::uint32_t> values;
  // The line is kept but has nothing to serve it, so it fails; NoDevice would mean that the
  // endpoint had left.
  EXPECT_EQ(Get(line, Volume, 2, values), Failed);
  news.told.clear();

  // Only opening works again, and a request still could not renew the objects by itself. The read
  // below succeeds solely because Renew opened the endpoints anew.
  system->unreachable.clear();
  speakers->master = 0.25f;
  speakers->levels = {0.25f, 0.25f};
  EXPECT_TRUE(Driver().Renew());
  EXPECT_EQ(news.told, std::vector<Told>{ValuesTold});
  ASSERT_EQ(Get(line, Volume, 2, values), Done);
  EXPECT_EQ(values[0], 16384u);
  EXPECT_EQ(speakers->watchStarts, 2) << "watched on the new objects";

  // A list that cannot be read is no answer either.
  system->listFails = true;
  // The lines are being served at this point, but the result speaks of whether the system
  // answered, and the caller has to ask again.
  EXPECT_FALSE(Driver().Renew());
}

}  // namespace
