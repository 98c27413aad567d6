// The base of the drivers put in front of another: every call reaches the inner driver and its
// answer comes back unchanged, and the inner's notifications reach the sink with their origin.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mixer/forwardingdriver.h"
#include "support/fullsim.h"
#include "support/mixernotice.h"

namespace {

using mixer::ChangeOrigin;
using mixer::MixerDriver;
using mixer::MixerHandle;
using support::Notice;

// Makes equal simulators on every call. The comparison test needs two that start alike, so that
// handles and counters come out the same in both.
std::unique_ptr<sim::FullSimDriver> Codecs() {
  auto driver = std::make_unique<sim::FullSimDriver>();
  driver->Devices = {sim::ClassicCodec(), sim::SimpleDevice("USB Headset", 1000)};
  return driver;
}

// Serves the calls that succeed. Those expected to fail print only the result, because their line
// is not filled in.
std::string LineText(mixer::MMResult result, const mixer::MixerLine& line) {
  return std::to_string(result) + " " + mixer::GetText(line.szName) + " " +
         std::to_string(line.dwLineID) + " " + std::to_string(line.cControls);
}

struct Forwarded {
  const char* call;
  // Makes the call on driver, device 0 open as handle, and describes the answer and what the
  // inner driver (the same one when called directly) was left with.
  std::function<std::string(MixerDriver& driver, sim::FullSimDriver& inner, MixerHandle handle)>
      run;
  // A literal answer besides the comparison of the two drivers: if both runs went wrong in the
  // same way, comparing them alone would still pass.
  std::string expected;
};

const std::vector<Forwarded>& Calls() {
  using mixer::ControlDetails;
  // Built on the first call and kept, so the reference handed out stays good for the whole run.
  static const std::vector<Forwarded> calls = {
      {"GetNumDevs",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) {
         return std::to_string(d.GetNumDevs());
       },
       "2"},
      {"Open",
       [](MixerDriver& d, sim::FullSimDriver& inner, MixerHandle) {
         // The test body already holds device 0 open, so this is a second handle. In "0 4097 1"
         // the last figure is the device the inner driver notes for it, which shows that the
         // device number arrived as well.
         MixerHandle h = 0;
         const auto result = d.Open(1, false, h);
         return std::to_string(result) + " " + std::to_string(h) + " " +
                std::to_string(inner.OpenHandles.at(h).first);
       },
       "0 4097 1"},
      {"Open of a device missing",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) {
         MixerHandle h = 0;
         // Only devices 0 and 1 exist, so 7 has to bring back the inner driver's own error.
         return std::to_string(d.Open(7, true, h));
       },
       std::to_string(mixer::MMSYSERR_BADDEVICEID)},
      {"Close",
       [](MixerDriver& d, sim::FullSimDriver& inner, MixerHandle h) {
         // The handle closed is the one the test body opened, and it was the only one, so no open
         // handle is left in the inner driver.
         const auto result = d.Close(h);
         return std::to_string(result) + " " + std::to_string(inner.OpenHandles.size());
       },
       "0 0"},
      {"Close of a handle unknown",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) { return std::to_string(d.Close(42)); },
       std::to_string(mixer::MMSYSERR_INVALHANDLE)},
      {"GetDevCaps",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) {
         mixer::MixerCaps caps;
         const auto result = d.GetDevCaps(1, caps);
         return std::to_string(result) + " " + mixer::GetText(caps.szPname);
       },
       "0 USB Headset"},
      {"GetDestinationInfo",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle h) {
         mixer::MixerLine line;
         // LineText takes the line by reference, so it reads the filled line whatever order the
         // two arguments are evaluated in. The id 4294901761 is 0xFFFF0001, with the destination
         // number 1 in its low half.
         return LineText(d.GetDestinationInfo(h, 1, line), line);
       },
       "0 Recording Control 4294901761 2"},
      {"GetDestinationInfo of one missing",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle h) {
         mixer::MixerLine line;
         return std::to_string(d.GetDestinationInfo(h, 9, line));
       },
       std::to_string(mixer::MIXERR_INVALLINE)},
      {"GetSourceInfo",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle h) {
         mixer::MixerLine line;
         return LineText(d.GetSourceInfo(h, 0, 3, line), line);
       },
       "0 Line In 3 2"},
      {"GetLineControls",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle h) {
         mixer::MixerControl controls[2];
         // The line asked for is the recording destination of the entry above, which reported two
         // controls, so the count of 2 fits both the line and the array.
         const auto result = d.GetLineControls(h, 0xFFFF0001, 2, controls);
         return std::to_string(result) + " " + std::to_string(controls[0].dwControlID) + " " +
                std::to_string(controls[1].dwControlID);
       },
       "0 13 14"},
      {"GetValues",
       [](MixerDriver& d, sim::FullSimDriver& inner, MixerHandle h) {
         std::uint32_t values[2] = {};
         // The last figure of the answer is the inner driver's count of value requests. It must be
         // 1: the base passes the call on once and adds no reads of its own.
         const auto result = d.GetValues(h, ControlDetails{1, 2, 0}, values);
         return std::to_string(result) + " " + std::to_string(values[0]) + " " +
                std::to_string(values[1]) + " " + std::to_string(inner.ValueRequests);
       },
       "0 49151 49151 1"},
      {"GetValues on a handle unknown",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) {
         std::uint32_t values[2] = {};
         return std::to_string(d.GetValues(42, ControlDetails{1, 2, 0}, values));
       },
       std::to_string(mixer::MMSYSERR_INVALHANDLE)},
      {"GetListTexts",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle h) {
         mixer::MixerListText texts[4];
         // Asks for one channel and four items, matching the array. The third text is checked,
         // with its parameter 65538, which is 0x10002, so an answer that filled only the first
         // entry would not pass.
         const auto result = d.GetListTexts(h, ControlDetails{13, 1, 4}, texts);
         return std::to_string(result) + " " + mixer::GetText(texts[2].szName) + " " +
                std::to_string(texts[2].dwParam1);
       },
       "0 Item 2 65538"},
      {"SetValues",
       [](MixerDriver& d, sim::FullSimDriver& inner, MixerHandle h) {
         // Two different values, so that swapped channels or one value copied to both would show.
         const std::uint32_t values[2] = {100, 200};
         const auto result = d.SetValues(h, ControlDetails{3, 2, 0}, values);
         // Read from the inner simulator directly, not through the driver under test, to see what
         // was really stored.
         const auto stored = inner.ValuesOf(0, 3);
         return std::to_string(result) + " " + std::to_string(stored[0]) + " " +
                std::to_string(stored[1]);
       },
       "0 100 200"},
      {"SetDefaultDeviceNames",
       [](MixerDriver& d, sim::FullSimDriver& inner, MixerHandle) {
         d.SetDefaultDeviceNames("Standardausgabe", "Standardeingabe");
         return inner.OutputName + " " + inner.InputName;
       },
       "Standardausgabe Standardeingabe"},
      {"DeviceIdentity",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) { return d.DeviceIdentity(1); },
       "device-1"},
      {"LineIdentity",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) { return d.LineIdentity(0, 1, -1); },
       "line-0.1.-1"},
      {"ListEndpoints",
       [](MixerDriver& d, sim::FullSimDriver&, MixerHandle) {
         mixer::EndpointChoices choices;
         // The bool becomes "1" in the text, and the names printed after it are those the inner
         // driver filled into choices.
         const bool listed = d.ListEndpoints(choices);
         return std::to_string(listed) + " " + std::to_string(choices.Endpoints.size()) + " " +
                choices.DefaultOutput + " " + choices.DefaultInput;
       },
       "1 2 {out} {in}"},
      {"SystemResumed",
       [](MixerDriver& d, sim::FullSimDriver& inner, MixerHandle) {
         d.SystemResumed();
         return std::to_string(inner.Resumes);
       },
       "1"},
  };
  return calls;
}

// Each call gives through the base what the inner driver gives when called itself, and leaves
// the inner driver as that call would: two simulators alike, one called directly.
TEST(ForwardingDriver, EveryCallReachesTheInnerDriverAndItsAnswerComesBackUnchanged) {
  for (const Forwarded& c : Calls()) {
    SCOPED_TRACE(c.call);
    // New simulators for each entry, because some entries close the handle or change values and
    // would disturb the ones that follow.
    auto direct = Codecs();
    MixerHandle directHandle = 0;
    ASSERT_EQ(direct->Open(0, true, directHandle), mixer::MMSYSERR_NOERROR);
    // Called directly, the driver and its inner driver are the same object, so an entry can
    // inspect the state left behind in the same way in both runs.
    const std::string alone = c.run(*direct, *direct, directHandle);

    auto owned = Codecs();
    // Taken before the move. The move hands over ownership but the object stays where it is, so
    // the reference holds as long as forwarding lives.
    sim::FullSimDriver& inner = *owned;
    mixer::ForwardingMixerDriver forwarding(std::move(owned));
    MixerHandle handle = 0;
    ASSERT_EQ(forwarding.Open(0, true, handle), mixer::MMSYSERR_NOERROR);
    // The entries use the handle and some print handles, so equal handles are what makes the two
    // texts comparable.
    EXPECT_EQ(handle, directHandle) << "the inner driver's handle, untranslated";
    EXPECT_EQ(c.run(forwarding, inner, handle), alone);
    EXPECT_EQ(alone, c.expected);
  }
}

// What the sink was told, and what the driver in front said while telling it.
struct Heard {
  Notice notice;
  ChangeOrigin origin;
  // Lets whole lists be compared at once, so a notification too many, too few or out of order
  // fails the test.
  bool operator==(const Heard&) const = default;
};

// The sink keeps references to both arguments, so they must outlive any notification. The origin
// is asked for inside the callback because it holds only while the sink is being told.
void Listen(MixerDriver& driver, std::vector<Heard>& heard) {
  driver.SetNotifySink([&](std::uint32_t message, MixerHandle handle, std::uint32_t id) {
    heard.push_back({{message, handle, id}, driver.NotifiedOrigin()});
  });
}

TEST(ForwardingDriver, NotificationsReachTheSinkWithTheirOrigin) {
  sim::FullSimDriver inner;
  inner.Devices = {sim::ClassicCodec()};
  // Built here from a reference, so the test keeps ownership; built from a unique_ptr, as in the
  // test above, the driver takes it over. The inner driver is declared first and so is destroyed
  // last.
  mixer::ForwardingMixerDriver forwarding(inner);
  std::vector<Heard> heard;
  Listen(forwarding, heard);

  inner.Tell(mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 3, ChangeOrigin::ThisProgram);
  inner.Tell(mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 4, ChangeOrigin::OtherProgram);
  inner.Tell(mixer::MM_MIXM_LINE_CHANGE, 0x1000, 0xFFFF0000, ChangeOrigin::Unknown);
  inner.Tell(mixer::MixerDevicesChanged, 0, 0, ChangeOrigin::Unknown);
  // The simulator's own, queued and delivered as the message loop would.
  MixerHandle handle = 0;
  // Opened with notify set, so that the change made next is reported for this handle.
  ASSERT_EQ(forwarding.Open(0, true, handle), mixer::MMSYSERR_NOERROR);
  inner.ChangeFromOutside(0, 1, {7, 7});
  // One change of two channels gives one notification, and it is delivered by Pump, not at the
  // moment of the change.
  ASSERT_EQ(inner.Pump(), 1);

  EXPECT_EQ(heard, (std::vector<Heard>{
                       {{mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 3}, ChangeOrigin::ThisProgram},
                       {{mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 4}, ChangeOrigin::OtherProgram},
                       {{mixer::MM_MIXM_LINE_CHANGE, 0x1000, 0xFFFF0000}, ChangeOrigin::Unknown},
                       {{mixer::MixerDevicesChanged, 0, 0}, ChangeOrigin::Unknown},
                       {{mixer::MM_MIXM_CONTROL_CHANGE, handle, 1}, ChangeOrigin::Unknown},
                   }));
  EXPECT_EQ(forwarding.NotifiedOrigin(), ChangeOrigin::Unknown) << "only while the sink is told";
}

// A driver that switches its inner driver at run time, as the one waiting for another does.
class Switching : public mixer::ForwardingMixerDriver {
 public:
  using ForwardingMixerDriver::ForwardingMixerDriver;
  using ForwardingMixerDriver::ForwardTo;
};

TEST(ForwardingDriver, AfterASwitchOnlyTheNewInnerDriverIsCalledAndHeard) {
  auto first = Codecs();
  // Built from a reference, so the first simulator stays alive after the switch and can still
  // speak up below.
  Switching switching(*first);
  std::vector<Heard> heard;
  // Set once, before the switch, and not again. The later notification is heard only if ForwardTo
  // carries the sink over to the new inner driver.
  Listen(switching, heard);

  auto owned = std::make_unique<sim::FullSimDriver>();
  owned->Devices = {sim::SimpleDevice("Speakers")};
  sim::FullSimDriver& second = *owned;
  switching.ForwardTo(std::move(owned));
  // One device tells the new driver from the first, which has two.
  EXPECT_EQ(switching.GetNumDevs(), 1u);
  switching.SystemResumed();
  EXPECT_EQ(second.Resumes, 1);
  // The counter of the first driver shows that the call went to one driver and not to both.
  EXPECT_EQ(first->Resumes, 0);

  first->Tell(mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 3, ChangeOrigin::OtherProgram);
  EXPECT_TRUE(heard.empty()) << "the driver switched from is no longer listened to";
  second.Tell(mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 1, ChangeOrigin::OtherProgram);
  EXPECT_EQ(heard, (std::vector<Heard>{
                       {{mixer::MM_MIXM_CONTROL_CHANGE, 0x1000, 1}, ChangeOrigin::OtherProgram}}));
}

}  // namespace
