// Windows' default output and input chosen from the program: the device lists of the tray menu,
// the order the "next device" hot keys go round in, the switch for every role through the policy,
// and the hot keys' place in the options file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/mainwindow.h"
#include "mixer/deviceswitch.h"
#include "mixer/endpoints.h"
#include "mixer/owninglines.h"
#include "mixer/waitinglines.h"
#include "prefs/preferencesdialog.h"
#include "settings/options.h"
#include "support/endpointfakes.h"
#include "support/endpointwindow.h"
#include "support/simmixer.h"
#include "tray/hotkeys.h"

namespace {

using namespace endpointfakes;
using mixer::DefaultEndpointPolicy;
using mixer::DeviceEntry;
using mixer::DeviceSwitch;
using mixer::EndpointRole;
using mixer::Endpoints;

// One SetDefault call as the policy received it. The defaulted equality compares id and role, so a
// test can check a whole vector of calls at once: their number, their order and their arguments.
struct PolicyCall {
  std::string id;
  EndpointRole role;
  bool operator==(const PolicyCall&) const = default;
};

// Records every call; a switch it takes becomes the system's default of the endpoint's flow, as
// Windows' own does (console role).
class RecordingPolicy : public DefaultEndpointPolicy {
 public:
  // The state is shared with the FakeSource the fixture builds, so a switch accepted here shows in
  // later listings. A test that puts a new state in place of the old one and then switches must
  // rebuild the policy on it as well, or this object goes on changing the old one.
  explicit RecordingPolicy(std::shared_ptr<SourceState> system) : system_(std::move(system)) {}

  Answer SetDefault(const std::string& id, EndpointRole role) override {
    // Recorded before the answer is chosen: a refused call is in the list too, and the size is
    // already this call's own number. With refuseAt 3, the third push makes the size 3 and that
    // call alone is refused. The size is at least 1 here, so 0 matches no call.
    calls.push_back({id, role});
    const Answer answer = calls.size() == refuseAt ? refusal : Answer::Done;
    // Only an accepted console call moves the default. The calls for the other two roles leave
    // nothing but their record, so tests check those through calls.
    if (answer == Answer::Done && role == EndpointRole::Console) {
      for (const auto& endpoint : system_->endpoints) {
        // The endpoint's own flow decides which default is written. An id that is not in the list
        // is recorded and answered Done, but moves nothing.
        if (endpoint->id != id) continue;
        (endpoint->flow == EndpointFlow::Render ? system_->defaultOutput : system_->defaultInput) =
            id;
      }
    }
    return answer;
  }
  // Independent of refuseAt: with answers false, SetDefault would still accept a call. An empty
  // call list therefore shows that the caller asked here first and held back.
  bool Answers() override { return answers; }

  std::vector<PolicyCall> calls;
  // Whether the system's object speaks the interface.
  bool answers = true;
  // The call (counted from 1) that is answered with refusal; 0: none.
  std::size_t refuseAt = 0;
  // Matters only for the call that refuseAt picks. Unavailable stands for a system without the
  // policy object, Refused for one that says no.
  Answer refusal = Answer::Refused;

 private:
  std::shared_ptr<SourceState> system_;
};

// The calls a complete switch makes. Vector equality makes the order part of the check: console,
// then multimedia, then communications.
std::vector<PolicyCall> AllRoles(const std::string& id) {
  return {{id, EndpointRole::Console},
          {id, EndpointRole::Multimedia},
          {id, EndpointRole::Communications}};
}

// Runs DeviceSwitch over the Endpoints model and a fake source, without a window. A test fills
// system first and then calls Start.
class DeviceSwitchModel : public ::testing::Test {
 protected:
  // Returns the state so that a test can later take this very endpoint out of the list. The test
  // picks the id because the expected order of the entries depends on it.
  std::shared_ptr<EndpointState> Add(std::string name, std::string id,
                                     EndpointFlow flow = EndpointFlow::Render) {
    auto state = NewState(std::move(name), flow, 2);
    state->id = std::move(id);
    system->endpoints.push_back(state);
    return state;
  }
  DeviceSwitch& Start() {
    // The source gets the state that system points to at this moment, so a test that wants a fresh
    // state must assign it before this call. A second Start replaces both objects, and a reference
    // returned by the first is then dangling.
    driver = std::make_unique<Endpoints>(std::make_unique<FakeSource>(system));
    // The lister reads the driver member at each call instead of holding one particular model. The
    // policy is passed by address, so assigning a new value to the member later still reaches this
    // object.
    devices = std::make_unique<DeviceSwitch>(
        [this](mixer::EndpointChoices& c) { return driver->ListEndpoints(c); }, &policy);
    return *devices;
  }

  std::shared_ptr<SourceState> system = std::make_shared<SourceState>();
  // Declared after system because its initializer copies that pointer, and before devices because
  // that object keeps its address: members are destroyed in reverse order, so the switch goes
  // before the policy does.
  RecordingPolicy policy{system};
  std::unique_ptr<Endpoints> driver;
  std::unique_ptr<DeviceSwitch> devices;
};

TEST_F(DeviceSwitchModel, EachFlowListsItsUsableEndpointsInTheTreesOrderWithTheDefaultChecked) {
  struct Endpoint {
    const char* name;
    const char* id;
    EndpointFlow flow;
    // False puts the id among the unreachable ones: the source still lists the endpoint, but it
    // does not answer.
    bool usable;
  };
  struct Case {
    const char* what;
    std::vector<Endpoint> endpoints;
    std::string defaultOutput;
    std::string defaultInput;
    std::vector<DeviceEntry> outputs;
    std::vector<DeviceEntry> inputs;
  };
  constexpr EndpointFlow Out = EndpointFlow::Render;
  constexpr EndpointFlow In = EndpointFlow::Capture;
  // Order comes from the ids, not from the order of adding: {3}, {1}, {2} go in and {1}, {2}, {3}
  // are expected, with {2} checked as the default. In the last case the silent endpoint is itself
  // the default, so it is left out and no remaining entry is checked.
  const Case cases[] = {
      {"none", {}, "", "", {}, {}},
      {"one, the default",
       {{"Speakers", "{r}.{1}", Out, true}},
       "{r}.{1}",
       "",
       {{"{r}.{1}", "Speakers", true}},
       {}},
      {"several, by id, the default among them",
       {{"USB Headset", "{r}.{3}", Out, true},
        {"Speakers", "{r}.{1}", Out, true},
        {"HDMI", "{r}.{2}", Out, true},
        {"Microphone", "{c}.{1}", In, true},
        {"Line In", "{c}.{0}", In, true}},
       "{r}.{2}",
       "{c}.{1}",
       {{"{r}.{1}", "Speakers", false},
        {"{r}.{2}", "HDMI", true},
        {"{r}.{3}", "USB Headset", false}},
       {{"{c}.{0}", "Line In", false}, {"{c}.{1}", "Microphone", true}}},
      {"the default is none of them",
       {{"Speakers", "{r}.{1}", Out, true}, {"Microphone", "{c}.{1}", In, true}},
       "{r}.{gone}",
       "",
       {{"{r}.{1}", "Speakers", false}},
       {{"{c}.{1}", "Microphone", false}}},
      {"one that does not answer is not listed",
       {{"Speakers", "{r}.{1}", Out, true}, {"Broken", "{r}.{0}", Out, false}},
       "{r}.{0}",
       "",
       {{"{r}.{1}", "Speakers", false}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh state for each case. The policy keeps the first one, which does not matter here
    // because listing makes no call to it.
    system = std::make_shared<SourceState>();
    for (const Endpoint& e : c.endpoints) {
      Add(e.name, e.id, e.flow);
      // Set before Start, so the model meets the silent endpoint from its first reading on.
      if (!e.usable) system->unreachable.insert(e.id);
    }
    system->defaultOutput = c.defaultOutput;
    system->defaultInput = c.defaultInput;
    DeviceSwitch& d = Start();
    EXPECT_TRUE(d.Available());
    EXPECT_EQ(d.Entries(EndpointFlow::Render), c.outputs);
    EXPECT_EQ(d.Entries(EndpointFlow::Capture), c.inputs);
  }
  // The policy is not replaced between the cases, so this one check covers all of them.
  EXPECT_TRUE(policy.calls.empty()) << "listing asks nothing of the policy";
}

TEST_F(DeviceSwitchModel, AnEndpointUnpluggedOrDisabledLeavesTheListAtTheNextReading) {
  auto speakers = Add("Speakers", "{r}.{1}");
  auto headset = Add("Headset", "{r}.{2}");
  DeviceSwitch& d = Start();
  ASSERT_EQ(d.Entries(EndpointFlow::Render).size(), 2u);
  // Compares shared pointers, so exactly this object goes and the speakers stay.
  std::erase(system->endpoints, headset);  // the system lists only active endpoints
  // Makes the model read the source again. The DeviceSwitch is the same one as before, which shows
  // that it keeps no list from its first answer.
  driver->Refresh();
  EXPECT_EQ(d.Entries(EndpointFlow::Render),
            (std::vector<DeviceEntry>{{"{r}.{1}", "Speakers", false}}));
}

TEST_F(DeviceSwitchModel, TheNextDeviceGoesRoundInTheTreesOrder) {
  struct Case {
    const char* what;
    std::vector<const char*> ids;  // the render endpoints, in order
    std::string defaultId;
    // No value means that there is nothing to go on to. That differs from a lone device, which is
    // its own successor.
    std::optional<std::string> next;
  };
  // From {3} of three the round wraps to {1}. A default that is not in the list, such as {9}
  // beside {1} and {2}, gives no place to go on from, so the round begins at the first entry.
  const Case cases[] = {
      {"after the default", {"{r}.{1}", "{r}.{2}", "{r}.{3}"}, "{r}.{1}", "{r}.{2}"},
      {"from the last back to the first", {"{r}.{1}", "{r}.{2}", "{r}.{3}"}, "{r}.{3}", "{r}.{1}"},
      {"the default missing from the list", {"{r}.{1}", "{r}.{2}"}, "{r}.{9}", "{r}.{1}"},
      {"no default at all", {"{r}.{1}", "{r}.{2}"}, "", "{r}.{1}"},
      {"one device only: itself", {"{r}.{1}"}, "{r}.{1}", "{r}.{1}"},
      {"none", {}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system = std::make_shared<SourceState>();
    for (const char* id : c.ids) Add(std::string("Device ") + id, id);
    // Present in every case to show that the round stays within its flow: in the case without
    // outputs, a round that mixed the flows would return the microphone instead of nothing.
    Add("Microphone", "{c}.{1}", EndpointFlow::Capture);
    system->defaultOutput = c.defaultId;
    DeviceSwitch& d = Start();
    const std::optional<DeviceEntry> next = d.Next(EndpointFlow::Render);
    // Must stop the test on a mismatch, because the comparison below dereferences both optionals
    // after testing only one.
    ASSERT_EQ(next.has_value(), c.next.has_value());
    if (next) {
      EXPECT_EQ(next->Id, *c.next);
    }
  }
}

TEST_F(DeviceSwitchModel, ASwitchSetsEveryRoleConsoleFirst) {
  Add("Speakers", "{r}.{1}");
  Add("Headset", "{r}.{2}");
  system->defaultOutput = "{r}.{1}";
  DeviceSwitch& d = Start();
  EXPECT_EQ(d.MakeDefault("{r}.{2}", EndpointFlow::Render), DeviceSwitch::Outcome::Switched);
  EXPECT_EQ(policy.calls, AllRoles("{r}.{2}"));
  // The accepted console call has moved the default to {r}.{2}, the last entry, so the round wraps
  // to {r}.{1}. The test calls no Refresh in between: the new default counts at once.
  EXPECT_EQ(d.Next(EndpointFlow::Render)->Id, "{r}.{1}") << "the next press goes on from there";
}

TEST_F(DeviceSwitchModel, AnEndpointNoLongerListedOrOfTheOtherFlowCallsNothing) {
  auto headset = Add("Headset", "{r}.{2}");
  Add("Microphone", "{c}.{1}", EndpointFlow::Capture);
  DeviceSwitch& d = Start();
  std::erase(system->endpoints, headset);
  driver->Refresh();
  EXPECT_EQ(d.MakeDefault("{r}.{2}", EndpointFlow::Render), DeviceSwitch::Outcome::Gone);
  // This id is listed, but as an input. The id alone is not enough; it has to be found among the
  // endpoints of the flow that was asked for.
  EXPECT_EQ(d.MakeDefault("{c}.{1}", EndpointFlow::Render), DeviceSwitch::Outcome::Gone);
  EXPECT_EQ(d.MakeDefault("", EndpointFlow::Render), DeviceSwitch::Outcome::Gone);
  EXPECT_TRUE(policy.calls.empty());
}

// When a role is refused, the roles before it are set back to the old default in the same order
// and the refused one is left alone. A refusal of the third role thus makes five calls: three
// attempts and two restorations.
TEST_F(DeviceSwitchModel, ARefusalEndsTheSwitchAndPutsBackTheRolesAlreadySwitched) {
  using Answer = DefaultEndpointPolicy::Answer;
  struct Case {
    const char* what;
    // Matches a single call number, so the restoring calls that follow a refusal are accepted:
    // with 3, calls 4 and 5 succeed.
    std::size_t refuseAt;
    Answer refusal;
    DeviceSwitch::Outcome outcome;
    std::vector<PolicyCall> calls;
  };
  const std::string was = "{r}.{1}";
  const std::string wanted = "{r}.{2}";
  const Case cases[] = {
      {"the first role refused",
       1,
       Answer::Refused,
       DeviceSwitch::Outcome::Refused,
       {{wanted, EndpointRole::Console}}},
      {"no policy object",
       1,
       Answer::Unavailable,
       DeviceSwitch::Outcome::Unavailable,
       {{wanted, EndpointRole::Console}}},
      {"the third role refused",
       3,
       Answer::Refused,
       DeviceSwitch::Outcome::Refused,
       {{wanted, EndpointRole::Console},
        {wanted, EndpointRole::Multimedia},
        {wanted, EndpointRole::Communications},
        {was, EndpointRole::Console},
        {was, EndpointRole::Multimedia}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system = std::make_shared<SourceState>();
    // Assigning in place empties the record, so refuseAt counts from 1 again, and ties the policy
    // to the new state. It has to come before refuseAt and refusal are set, since it resets both.
    policy = RecordingPolicy(system);
    Add("Speakers", was);
    Add("Headset", wanted);
    system->defaultOutput = was;
    policy.refuseAt = c.refuseAt;
    policy.refusal = c.refusal;
    DeviceSwitch& d = Start();
    EXPECT_EQ(d.MakeDefault(wanted, EndpointFlow::Render), c.outcome);
    EXPECT_EQ(policy.calls, c.calls);
    // Holds for different reasons: with the first role refused the default never moved, while with
    // the third refused it moved to the headset and the fourth call brought it back.
    EXPECT_EQ(system->defaultOutput, was);
  }
}

// A build of Windows whose policy object speaks other interfaces: a switch would fail at every
// use, so none is offered.
TEST_F(DeviceSwitchModel, WhereThePolicyDoesNotAnswerNothingIsOfferedOrSwitched) {
  Add("Speakers", "{r}.{1}");
  Add("Headset", "{r}.{2}");
  Add("Microphone", "{c}.{1}", EndpointFlow::Capture);
  system->defaultOutput = "{r}.{1}";
  // refuseAt stays 0, so any call made would be accepted and recorded. The empty record below
  // proves that the switch stops before it calls.
  policy.answers = false;
  DeviceSwitch& d = Start();
  EXPECT_FALSE(d.Available());
  EXPECT_TRUE(d.Entries(EndpointFlow::Render).empty());
  EXPECT_TRUE(d.Entries(EndpointFlow::Capture).empty());
  EXPECT_FALSE(d.Next(EndpointFlow::Render).has_value());
  // The headset is plugged in and of the right flow, so the outcome is Unavailable rather than
  // Gone: whether switching is possible at all is settled before the id counts.
  EXPECT_EQ(d.MakeDefault("{r}.{2}", EndpointFlow::Render), DeviceSwitch::Outcome::Unavailable);
  EXPECT_TRUE(policy.calls.empty());
  EXPECT_EQ(system->defaultOutput, "{r}.{1}");
}

TEST_F(DeviceSwitchModel, KeepingTheCommunicationsDeviceSetsOnlyTheOtherRoles) {
  const std::string was = "{r}.{1}";
  const std::string wanted = "{r}.{2}";
  struct Case {
    const char* what;
    // Without a value, KeepCommunications is left unassigned, and the switch has to behave as if
    // it were off.
    std::optional<bool> keep;  // none: the policy is never told
    std::size_t refuseAt;
    DeviceSwitch::Outcome outcome;
    std::vector<PolicyCall> calls;
  };
  // With the option on, a full switch is two calls. If the second is refused, only the console
  // role has to be put back, which makes three calls, none of them for communications.
  const Case cases[] = {
      {"never told", std::nullopt, 0, DeviceSwitch::Outcome::Switched, AllRoles(wanted)},
      {"off", false, 0, DeviceSwitch::Outcome::Switched, AllRoles(wanted)},
      {"on",
       true,
       0,
       DeviceSwitch::Outcome::Switched,
       {{wanted, EndpointRole::Console}, {wanted, EndpointRole::Multimedia}}},
      {"on, the multimedia role refused",
       true,
       2,
       DeviceSwitch::Outcome::Refused,
       {{wanted, EndpointRole::Console},
        {wanted, EndpointRole::Multimedia},
        {was, EndpointRole::Console}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system = std::make_shared<SourceState>();
    policy = RecordingPolicy(system);
    Add("Speakers", was);
    Add("Headset", wanted);
    system->defaultOutput = was;
    policy.refuseAt = c.refuseAt;
    int asked = 0;
    if (c.keep) {
      // Returns a fixed answer and counts the questions. The exact count of one shows that the
      // option is read once for each switch, not when the DeviceSwitch is built and not once per
      // role, so a changed preference applies to the next switch.
      policy.KeepCommunications = [&asked, keep = *c.keep] {
        ++asked;
        return keep;
      };
    }
    DeviceSwitch& d = Start();
    EXPECT_EQ(d.MakeDefault(wanted, EndpointFlow::Render), c.outcome);
    EXPECT_EQ(policy.calls, c.calls);
    EXPECT_EQ(asked, c.keep ? 1 : 0) << "asked at the switch";
    // A nonzero refuseAt means that the case ends in a restoration, so the old default is
    // expected; otherwise the wanted one is.
    EXPECT_EQ(system->defaultOutput, c.refuseAt ? was : wanted);
  }
}

TEST(DeviceSwitchWinmm, NothingIsListedOrSwitchedWhereTheDevicesAreNoEndpoints) {
  sim::SimMixerDriver winmm;
  winmm.Devices = {sim::ClassicCodec()};
  auto system = std::make_shared<SourceState>();
  RecordingPolicy policy(system);
  // The policy itself answers here, so it is the list from the winmm driver that makes switching
  // unavailable. Both sides are needed before anything is offered.
  DeviceSwitch d([&](mixer::EndpointChoices& c) { return winmm.ListEndpoints(c); }, &policy);
  EXPECT_FALSE(d.Available());
  EXPECT_TRUE(d.Entries(EndpointFlow::Render).empty());
  EXPECT_FALSE(d.Next(EndpointFlow::Render).has_value());
  EXPECT_EQ(d.MakeDefault("0", EndpointFlow::Render), DeviceSwitch::Outcome::Unavailable);
  EXPECT_TRUE(policy.calls.empty());
}

// The main window over endpoints, with the policy recorded.
class DeviceMenus : public EndpointWindowTest {
 protected:
  // The ids sort the speakers before the headset, so the menus list them in that order and a hot
  // key press from the speakers leads to the headset. Each flow has a default, and the policy is
  // in the services before any test opens the window.
  void SetUp() override {
    EndpointWindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    speakers = Add("Speakers", "{0.0.0}.{1-speakers}");
    headset = Add("Headset", "{0.0.0}.{2-headset}");
    microphone = Add("Microphone", "{0.0.1}.{1-mic}", EndpointFlow::Capture);
    system->defaultOutput = speakers->id;
    system->defaultInput = microphone->id;
    services.DefaultEndpoints = &policy;
  }
  // The tray menu as the user opens it: its sub-items' captions, each checked one marked "*".
  static std::vector<std::string> Shown(const ui::MenuItem& menu) {
    std::vector<std::string> shown;
    for (const ui::MenuItem* item : menu.Items())
      shown.push_back(item->Caption() + (item->Checked() ? " *" : ""));
    return shown;
  }
  // Captions are compared exactly as the menu holds them, so a name with an ampersand has to be
  // asked for in its doubled form.
  ui::MenuItem& Item(const ui::MenuItem& menu, const std::string& caption) {
    for (ui::MenuItem* item : menu.Items())
      if (item->Caption() == caption) return *item;
    ADD_FAILURE() << "no item " << caption;
    return *menu.Items().front();
  }
  // Both device hot keys on in the options file the next start reads.
  static void EnableDeviceHotKeys() {
    // Starts from the default options and changes nothing but Enabled, so the keys stay the
    // default ones. Call it before the window is opened, because the file is read at the start.
    TOptions options;
    for (THotKeySetting& key : options.DeviceHotKeys) key.Enabled = true;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when the function returns. Binary mode leaves the line ends as FormatOptions wrote them.
    std::ofstream(OptionsPath(), std::ios::binary) << FormatOptions(options);
  }
  // Calls the handler directly and does not look at what is registered, so a test can also press a
  // hot key that was never taken up and check that nothing happens.
  void PressHotKey(int id) { form->HotKeys.WMHotKey(static_cast<std::uintptr_t>(id)); }
  static std::string OptionsText() {
    std::ifstream in(OptionsPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::shared_ptr<EndpointState> speakers, headset, microphone;
  RecordingPolicy policy{system};
};

TEST_F(DeviceMenus, TheTrayMenuListsEachFlowAndAChoiceSwitchesEveryRole) {
  TMainWindow& f = Start();
  f.PopupMenu.Popup(10, 10);
  EXPECT_TRUE(f.pmnOutputDevice.Visible());
  EXPECT_TRUE(f.pmnInputDevice.Visible());
  EXPECT_EQ(f.pmnOutputDevice.Caption(), "Output device");
  EXPECT_EQ(Shown(f.pmnOutputDevice), (std::vector<std::string>{"Speakers *", "Headset"}));
  EXPECT_EQ(Shown(f.pmnInputDevice), (std::vector<std::string>{"Microphone *"}));

  Item(f.pmnOutputDevice, "Headset").Click();
  EXPECT_EQ(policy.calls, AllRoles(headset->id));
  EXPECT_TRUE(backend.errors.empty());
  // The menu is opened again before its marks are read, as a user would see them after the switch.
  f.PopupMenu.Popup(10, 10);
  EXPECT_EQ(Shown(f.pmnOutputDevice), (std::vector<std::string>{"Speakers", "Headset *"}));
}

TEST_F(DeviceMenus, TheControlledDefaultOutputFollowsASwitchMadeHere) {
  // Gives the headset a volume of its own, so that the slider's 80 below can be recognised as 0.8
  // of the headset.
  headset->levels = {0.8f, 0.8f};
  headset->master = 0.8f;
  TMainWindow& f = Start();
  ASSERT_EQ(f.Line.CurrentLine().MixerName, "Default output - Speakers");
  f.PopupMenu.Popup(10, 10);
  Item(f.pmnOutputDevice, "Headset").Click();
  endpoints->Refresh();  // as Windows' news of the new default would
  // The controlled line keeps its place at index 0 while the device behind it changes. Only the
  // name and the volume follow the new default.
  EXPECT_EQ(f.Line.CurrentLine().Mixer, 0);
  EXPECT_EQ(f.Line.CurrentLine().MixerName, "Default output - Headset");
  EXPECT_EQ(f.VolumeSlider.Value(), 80);
}

TEST_F(DeviceMenus, ADeviceThatLeftWhileTheMenuWasOpenChangesNothing) {
  TMainWindow& f = Start();
  f.PopupMenu.Popup(10, 10);
  // Held across the Refresh on purpose: the open menu still shows the item although its device is
  // gone. The click must end quietly, without a call to the policy and without an error box.
  ui::MenuItem& item = Item(f.pmnOutputDevice, "Headset");
  std::erase(system->endpoints, headset);
  endpoints->Refresh();  // the news arrives while the menu is open
  item.Click();
  EXPECT_TRUE(policy.calls.empty());
  EXPECT_TRUE(backend.errors.empty());
  EXPECT_EQ(system->defaultOutput, speakers->id);
}

TEST_F(DeviceMenus, ARefusalIsToldAndChangesNothing) {
  policy.refuseAt = 1;
  TMainWindow& f = Start();
  f.PopupMenu.Popup(10, 10);
  Item(f.pmnOutputDevice, "Headset").Click();
  // One call and no more: the refusal comes at the console role, so there is nothing to put back.
  EXPECT_EQ(policy.calls.size(), 1u);
  ASSERT_EQ(backend.errors.size(), 1u);
  EXPECT_EQ(backend.errors[0],
            "Lorvanquil: Lorvanquil - Windows refused to make this the default device: Headset");
  f.PopupMenu.Popup(10, 10);
  EXPECT_EQ(Shown(f.pmnOutputDevice), (std::vector<std::string>{"Speakers *", "Headset"}));

  // Needed for the second refusal, because refuseAt is compared with the length of this list.
  // Without it the next call would be number 2 and would be accepted.
  policy.calls.clear();
  policy.refusal = DefaultEndpointPolicy::Answer::Unavailable;
  Item(f.pmnOutputDevice, "Headset").Click();
  ASSERT_EQ(backend.errors.size(), 2u);
  // This message names no device, unlike the refusal before it, since the reason lies with the
  // system and not with the headset.
  EXPECT_EQ(backend.errors[1],
            "Lorvanquil: Lorvanquil - Windows does not let the default device be changed here");
}

TEST_F(DeviceMenus, NamesThatAMenuWouldBendShowAsTheyAre) {
  headset->name = "Speakers & Headphones";
  speakers->name = "-";
  TMainWindow& f = Start();
  f.PopupMenu.Popup(10, 10);
  // A caption of a single hyphen would make a separator line, so a space is put before it. A
  // single ampersand would mark the next character as the access key, so it is doubled.
  EXPECT_EQ(Shown(f.pmnOutputDevice), (std::vector<std::string>{" - *", "Speakers && Headphones"}));
  Item(f.pmnOutputDevice, "Speakers && Headphones").Click();
  // The click finds the endpoint although the caption differs from its name, so the caption is not
  // what identifies it.
  EXPECT_EQ(policy.calls, AllRoles(headset->id));
}

TEST_F(DeviceMenus, NoEndpointsOfAFlowGreyTheirList) {
  std::erase(system->endpoints, microphone);
  system->defaultInput.clear();
  TMainWindow& f = Start();
  f.PopupMenu.Popup(10, 10);
  EXPECT_TRUE(f.pmnInputDevice.Visible());
  // Visible but disabled, because devices can be switched here and only this flow is empty. Under
  // winmm the entries are hidden altogether.
  EXPECT_FALSE(f.pmnInputDevice.Enabled());
  EXPECT_TRUE(f.pmnInputDevice.Items().empty());
  EXPECT_TRUE(f.pmnOutputDevice.Enabled());
}

TEST_F(DeviceMenus, TheNextDeviceHotKeysGoRoundAndTheDisplayNamesTheDevice) {
  EnableDeviceHotKeys();
  TMainWindow& f = Start();
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 1u);
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextInputDevice), 1u);

  PressHotKey(HotKeyNextOutputDevice);
  EXPECT_EQ(policy.calls, AllRoles(headset->id));
  EXPECT_TRUE(f.Display.Window.Visible());
  EXPECT_EQ(f.Display.Window.Content().Title, "Headset");
  PressHotKey(HotKeyNextOutputDevice);
  // The record now holds the calls of both presses, so the default itself is checked instead.
  EXPECT_EQ(system->defaultOutput, speakers->id) << "round to the first";
  EXPECT_EQ(f.Display.Window.Content().Title, "Speakers");

  // One input device only: named, nothing to switch.
  policy.calls.clear();
  // The round from a lone device leads back to itself. The hot key still shows its name but skips
  // the switch, as it is the default already.
  PressHotKey(HotKeyNextInputDevice);
  EXPECT_TRUE(policy.calls.empty());
  EXPECT_EQ(f.Display.Window.Content().Title, "Microphone");
}

// The audio service started late: the program began on winmm and took Core Audio some seconds
// later. The device hot keys enabled in the options file are taken up then, once.
TEST_F(DeviceMenus, TheDeviceHotKeysAreTakenUpWhenTheEndpointsComeLate) {
  // Arm does nothing here, so no timer runs and the wait moves on only when the test calls Tick.
  class LateWait : public mixer::WaitingLines {
   public:
    using WaitingLines::WaitingLines;

   protected:
    void Arm(unsigned) override {}
  };
  using ModelLines = mixer::OwningLines<mixer::EndpointLines, Endpoints>;
  EnableDeviceHotKeys();
  bool comes = false;
  Endpoints* arrived = nullptr;
  sim::SimMixerDriver standIn;
  standIn.Devices = {sim::ClassicCodec()};
  LateWait wait(std::make_unique<mixer::MixerLines>(standIn, &policy), [&] {
    mixer::WaitingLines::Outcome outcome;
    outcome.Later = true;
    if (!comes) return outcome;
    auto model = std::make_unique<Endpoints>(std::make_unique<FakeSource>(system));
    // Taken before the model is moved into the lines. It is a plain pointer without ownership,
    // kept so that the test can send news through the model later.
    arrived = model.get();
    outcome.Lines = std::make_unique<ModelLines>(std::move(model), &policy);
    return outcome;
  });
  wait.Start();
  givenLines = &wait;
  TMainWindow& f = Open();
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 0u);

  wait.Tick();  // still waiting
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 0u);
  comes = true;
  wait.Tick();
  ASSERT_NE(arrived, nullptr);
  EXPECT_TRUE(f.CanSwitchDevices());
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 1u);
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextInputDevice), 1u);
  // The setting was on all along, even while the keys could not be registered.
  EXPECT_TRUE(Options.DeviceHotKeys[0].Enabled);
  PressHotKey(HotKeyNextOutputDevice);
  EXPECT_EQ(policy.calls, AllRoles(headset->id));

  // Later news of the devices registers nothing twice.
  arrived->Refresh();
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 1u);
  // The wait is a local of this test, while the form belongs to the fixture and would outlive it.
  form.reset();  // before the lines it uses
  givenLines = nullptr;
}

TEST_F(DeviceMenus, AllIsAbsentUnderWinmm) {
  EnableDeviceHotKeys();
  TMainWindow& f = Open();  // the simulated codec: winmm's way of listing devices
  f.PopupMenu.Popup(10, 10);
  EXPECT_FALSE(f.pmnOutputDevice.Visible());
  EXPECT_FALSE(f.pmnInputDevice.Visible());
  EXPECT_FALSE(f.pmnDevicesSeparator.Visible());
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 0u);
  // The key is not registered, but the handler must still do nothing if its id arrives.
  PressHotKey(HotKeyNextOutputDevice);
  EXPECT_TRUE(policy.calls.empty());
  EXPECT_TRUE(Options.DeviceHotKeys[0].Enabled) << "kept for a later start under Core Audio";
}

TEST_F(DeviceMenus, ThePreferencesShowTheDeviceRowsOnlyWhereDevicesCanBeSwitched) {
  for (bool endpointsThere : {false, true}) {
    SCOPED_TRACE(endpointsThere);
    // The form goes before the lines because it uses them. Each pass then opens a window of its
    // own.
    form.reset();
    lines.reset();
    TMainWindow& f = endpointsThere ? Start() : Open();
    std::vector<std::string> rows;
    backend.OnModal = [&](ui::Form& dialog) {
      auto& d = dynamic_cast<TPreferencesDialog&>(dialog);
      for (const auto& item : d.ListView.Items()) rows.push_back(item.Caption);
      // Without endpoints only the row names are collected; the rows edited below do not exist in
      // that dialog.
      if (!endpointsThere) return;
      // Enabling the next-output row registers it and keeps it in the options.
      d.ListView.SetSelected(HotKeyNextOutputDevice - 1);
      EXPECT_EQ(d.KeyEdit.Text(), "O");
      d.EnabledBox.SetChecked(true);
      d.ApplyHotKey();
      d.Accept();
    };
    f.mnPreferences.Click();
    // The handler refers to locals of this pass and must not stay behind for a later dialog.
    backend.OnModal = nullptr;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(endpointsThere ? AllHotKeyCount : HotKeyCount));
    if (!endpointsThere) continue;
    EXPECT_EQ(rows[HotKeyNextOutputDevice - 1], "Next output device");
    EXPECT_EQ(rows[HotKeyNextInputDevice - 1], "Next input device");
    EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 1u);
    // Read from the disk, since the options in memory would not show that accepting the dialog
    // saved them.
    std::ifstream in(OptionsPath(), std::ios::binary);
    const TOptions saved = ParseOptions(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_TRUE(saved.DeviceHotKeys[0].Enabled);
    EXPECT_EQ(saved.DeviceHotKeys[0].KeyName.Str(), "O");
  }
}

// The system's object is there but does not speak the interface (Windows 10 1507, 1511): as
// under winmm, no lists, no device hot keys, no rows, and no box from a hot key over a game.
TEST_F(DeviceMenus, AnObjectThatDoesNotAnswerTheInterfaceOffersNothing) {
  EnableDeviceHotKeys();
  policy.answers = false;
  TMainWindow& f = Start();
  EXPECT_FALSE(f.CanSwitchDevices());
  f.PopupMenu.Popup(10, 10);
  EXPECT_FALSE(f.pmnOutputDevice.Visible());
  EXPECT_FALSE(f.pmnInputDevice.Visible());
  EXPECT_FALSE(f.pmnDevicesSeparator.Visible());
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextOutputDevice), 0u);
  EXPECT_EQ(hotKeys.registered.count(HotKeyNextInputDevice), 0u);
  PressHotKey(HotKeyNextOutputDevice);
  EXPECT_TRUE(policy.calls.empty());
  EXPECT_TRUE(backend.errors.empty());
  std::size_t rows = 0;
  // The starting values are the wrong ones on purpose: if the dialog never opened, the checks on
  // the box and the rows would fail.
  bool boxShown = true;
  int groupEnd = 0;
  int boxEnd = 0;
  backend.OnModal = [&](ui::Form& dialog) {
    auto& d = dynamic_cast<TPreferencesDialog&>(dialog);
    rows = d.ListView.Items().size();
    boxShown = d.KeepCommunicationsBox.Visible();
    // Lower edges, each the top plus the height. If they are equal, the group reaches down to
    // where the hidden box would have ended.
    groupEnd = d.HotKeysGroup.Bounds().Top + d.HotKeysGroup.Bounds().Height;
    boxEnd = d.KeepCommunicationsBox.Bounds().Top + d.KeepCommunicationsBox.Bounds().Height;
    d.Accept();
  };
  f.mnPreferences.Click();
  backend.OnModal = nullptr;
  EXPECT_EQ(rows, static_cast<std::size_t>(HotKeyCount));
  EXPECT_FALSE(boxShown);
  EXPECT_EQ(groupEnd, boxEnd) << "the hot keys take the hidden box's room";
  EXPECT_TRUE(Options.DeviceHotKeys[0].Enabled) << "kept for a system that answers";
}

// The box on the hot keys page, the options file, and the switches of the menu and the hot keys.
TEST_F(DeviceMenus, TheCommunicationsDeviceIsKeptWhileThePreferencesSaySo) {
  EnableDeviceHotKeys();
  TMainWindow& f = Start();
  const auto setInPreferences = [&](bool keep) {
    // Starts false so that a dialog that never opened is noticed. The value in was could not tell,
    // as it already starts at what is expected.
    bool shown = false;
    bool was = !keep;
    backend.OnModal = [&](ui::Form& dialog) {
      auto& d = dynamic_cast<TPreferencesDialog&>(dialog);
      shown = d.KeepCommunicationsBox.Visible();
      was = d.KeepCommunicationsBox.Checked();
      d.KeepCommunicationsBox.SetChecked(keep);
      d.Accept();
    };
    f.mnPreferences.Click();
    backend.OnModal = nullptr;
    EXPECT_TRUE(shown);
    EXPECT_EQ(was, !keep) << "the box shows the option as it was";
  };
  const std::vector<PolicyCall> twoRoles = {{headset->id, EndpointRole::Console},
                                            {headset->id, EndpointRole::Multimedia}};

  setInPreferences(true);
  EXPECT_TRUE(Options.KeepCommunicationsDevice);
  EXPECT_TRUE(ParseOptions(OptionsText()).KeepCommunicationsDevice);
  f.PopupMenu.Popup(10, 10);
  Item(f.pmnOutputDevice, "Headset").Click();
  EXPECT_EQ(policy.calls, twoRoles);
  policy.calls.clear();
  // The menu's console call made the headset the default, so this press wraps to the speakers. It
  // makes two calls as well: menu and hot key obey the same option.
  PressHotKey(HotKeyNextOutputDevice);
  EXPECT_EQ(policy.calls, (std::vector<PolicyCall>{{speakers->id, EndpointRole::Console},
                                                   {speakers->id, EndpointRole::Multimedia}}));

  // Kept across a start.
  form.reset();
  lines.reset();
  // Reads the options file again in a new window, so the setting must come from the disk. The
  // speakers are the default by now, which makes the headset a real switch again.
  TMainWindow& second = Start();
  EXPECT_TRUE(Options.KeepCommunicationsDevice);
  policy.calls.clear();
  second.PopupMenu.Popup(10, 10);
  Item(second.pmnOutputDevice, "Headset").Click();
  EXPECT_EQ(policy.calls, twoRoles);
  (void)f;
}

TEST_F(DeviceMenus, OffTheCommunicationsDeviceFollowsEverySwitch) {
  TMainWindow& f = Start();
  // Starts true, so the check for off holds only if the dialog was opened and read.
  bool checked = true;
  backend.OnModal = [&](ui::Form& dialog) {
    auto& d = dynamic_cast<TPreferencesDialog&>(dialog);
    checked = d.KeepCommunicationsBox.Checked();
    d.Accept();
  };
  f.mnPreferences.Click();
  backend.OnModal = nullptr;
  EXPECT_FALSE(checked) << "off at first";
  // The option is written out even when it is off, on a line of its own with its line end.
  EXPECT_NE(OptionsText().find("keep communications device=off\r\n"), std::string::npos);
  f.PopupMenu.Popup(10, 10);
  Item(f.pmnOutputDevice, "Headset").Click();
  EXPECT_EQ(policy.calls, AllRoles(headset->id));
}

TEST(DeviceHotKeyOptions, WhatIsWrittenReadsBackAndADamagedValueGivesTheDefault) {
  TOptions options;
  options.DeviceHotKeys[0].Enabled = true;
  options.DeviceHotKeys[0].Ctrl = false;
  options.DeviceHotKeys[0].Shift = true;
  options.DeviceHotKeys[0].KeyName = "Numpad+";
  options.DeviceHotKeys[1].KeyName = "";
  const std::string text = FormatOptions(options);
  // The key begins as Ctrl Alt; dropping Ctrl and adding Shift leaves Alt Shift, written before
  // the key name. The plus sign belongs to the name and does not separate anything.
  EXPECT_NE(text.find("hot key next output device=on Alt Shift Numpad+\r\n"), std::string::npos)
      << text;
  // With an empty key name the line ends right after the modifiers, without a trailing space, and
  // must still read back equal.
  EXPECT_NE(text.find("hot key next input device=off Ctrl Alt\r\n"), std::string::npos) << text;
  EXPECT_EQ(ParseOptions(text), options);
  EXPECT_EQ(TOptions{}.DeviceHotKeys, DefaultDeviceHotKeys());

  const std::string head = "Lorvanquil options 1\r\ndisplay place=top centre\r\n";
  // One wrong part rejects the whole value: an unknown or missing switch word, a modifier given
  // twice, a key name of 18 characters, a capital letter in the switch word, or no space after it.
  // No half of such a value is kept.
  for (const char* value : {"yes Ctrl O", "", "on Ctrl Ctrl O", "on Ctrl AVeryLongKeyName12",
                            "On Ctrl O", "onCtrl O"}) {
    SCOPED_TRACE(value);
    const TOptions read = ParseOptions(head + "hot key next output device=" + value + "\r\n" +
                                       "hot key next input device=on Shift F9\r\n");
    EXPECT_EQ(read.DeviceHotKeys[0], DefaultDeviceHotKeys()[0]);
    EXPECT_TRUE(read.DeviceHotKeys[1].Enabled) << "the other one is read on its own";
    EXPECT_EQ(read.DeviceHotKeys[1].KeyName.Str(), "F9");
    EXPECT_EQ(read.Display.Place, DisplayPlace::TopCentre);
    // A damaged value under a known name is dropped, not kept among the unknown lines.
    EXPECT_TRUE(read.Unknown.empty());
  }
}

}  // namespace
