// Windows' default devices switched through the real policy layer over a stand-in for the
// system's policy-configuration object (Wine has none that switches anything): what it is given
// for each role, a refusal told in a message box, and the tray menu of the real main window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mixer/endpoints.h"
#include "settings/options.h"
#include "support/endpointfakes.h"
#include "tray/hotkeys.h"
#include "win32/audio/coreaudiotext.h"
#include "win32/audio/defaultendpoints.h"
#include "win32/peers/backend.h"
#include "wine/coreaudiostandins.h"
#include "wine/messageloop.h"
#include "wine/modalsteps.h"
#include "wine/nativewindow.h"
#include "wine/standindesktop.h"
#include "wine/standinpolicy.h"

namespace {

using namespace endpointfakes;
using mixer::DefaultEndpointPolicy;
using mixer::EndpointRole;
using standin::Call;
using standin::StandInPolicy;

TEST(PolicyConfigDefaults, EachRoleGoesToTheSystemAsItsOwnAndAFailureIsTold) {
  StandInPolicy standIn;
  win32::PolicyConfigDefaults policy(standIn.Factory());
  const std::string id = "{0.0.0.00000000}.{a1b2}";
  for (EndpointRole role :
       {EndpointRole::Console, EndpointRole::Multimedia, EndpointRole::Communications})
    EXPECT_EQ(policy.SetDefault(id, role), DefaultEndpointPolicy::Answer::Done);
  const std::wstring wide = L"{0.0.0.00000000}.{a1b2}";
  EXPECT_EQ(standIn.calls,
            (std::vector<Call>{{wide, eConsole}, {wide, eMultimedia}, {wide, eCommunications}}));
  EXPECT_EQ(standIn.refs, 0u) << "every object made is let go of";

  standIn.answer = E_ACCESSDENIED;
  EXPECT_EQ(policy.SetDefault(id, EndpointRole::Console), DefaultEndpointPolicy::Answer::Refused);
  standIn.creation = REGDB_E_CLASSNOTREG;
  const std::size_t before = standIn.calls.size();
  EXPECT_EQ(policy.SetDefault(id, EndpointRole::Console),
            DefaultEndpointPolicy::Answer::Unavailable);
  EXPECT_EQ(standIn.calls.size(), before);
  EXPECT_EQ(standIn.refs, 0u);
}

class SystemPolicyConfig : public standin::UnderWineWithCom {};

// Wine registers no policy-configuration class: the switch is told as unavailable, never tried.
TEST_F(SystemPolicyConfig, WineHasNoPolicyObject) {
  IUnknown* made = nullptr;
  const HRESULT answer = win32::SystemPolicyConfigFactory()(&made);
  EXPECT_EQ(answer, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(made, nullptr);
  if (made) made->Release();
  win32::PolicyConfigDefaults policy;
  EXPECT_FALSE(policy.Answers());
  EXPECT_EQ(policy.SetDefault("{0.0.0.00000000}.{1}", EndpointRole::Console),
            DefaultEndpointPolicy::Answer::Unavailable);
}

TEST(PolicyConfigDefaults, AFactoryThatAnswersSuccessWithoutAnObjectIsUnavailable) {
  win32::PolicyConfigDefaults policy([](IUnknown** made) {
    *made = nullptr;
    return S_OK;
  });
  EXPECT_FALSE(policy.Answers());
  EXPECT_EQ(policy.SetDefault("x", EndpointRole::Console),
            DefaultEndpointPolicy::Answer::Unavailable);
}

// Whether the object speaks the interface is asked of a real object through QueryInterface, once
// when the answer is sure; a failure that may pass is asked about again.
TEST(PolicyConfigDefaults, TheInterfaceIsAskedForOnceAndAnObjectWithoutItSwitchesNothing) {
  struct Case {
    const char* what;
    HRESULT creation;
    bool speaks;
    bool answers;
    bool askedAgain;
  };
  const Case cases[] = {
      {"the object speaks it", S_OK, true, true, false},
      {"the object knows it under another identifier", S_OK, false, false, false},
      {"no such class", REGDB_E_CLASSNOTREG, true, false, false},
      {"out of memory for a moment", E_OUTOFMEMORY, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInPolicy standIn;
    standIn.creation = c.creation;
    standIn.speaks = c.speaks;
    win32::PolicyConfigDefaults policy(standIn.Factory());
    EXPECT_EQ(policy.Answers(), c.answers);
    const int made = standIn.made_;
    EXPECT_EQ(policy.Answers(), c.answers);
    EXPECT_EQ(standIn.made_ > made, c.askedAgain);
    EXPECT_EQ(standIn.refs, 0u) << "the object asked is let go of";
    if (!c.answers) {
      EXPECT_EQ(policy.SetDefault("{0.0.0.00000000}.{2}", EndpointRole::Console),
                DefaultEndpointPolicy::Answer::Unavailable);
      EXPECT_TRUE(standIn.calls.empty());
    }
  }
  // The passing failure passed: the next question is answered.
  StandInPolicy standIn;
  standIn.creation = E_OUTOFMEMORY;
  win32::PolicyConfigDefaults policy(standIn.Factory());
  EXPECT_FALSE(policy.Answers());
  standIn.creation = S_OK;
  EXPECT_TRUE(policy.Answers());
  EXPECT_EQ(standIn.asked, 1);
}

std::shared_ptr<EndpointState> Endpoint(const char* id, const char* name,
                                        EndpointFlow flow = EndpointFlow::Render) {
  auto state = NewState(name, flow, 2);
  state->id = id;
  return state;
}

// Speakers (the default), USB headphones and a microphone.
std::shared_ptr<SourceState> Desktop() {
  auto system = std::make_shared<SourceState>();
  system->endpoints = {
      Endpoint("{0.0.0.00000000}.{1}", "Speakers (Realtek Audio)"),
      Endpoint("{0.0.0.00000000}.{2}", "Headphones (USB Audio)"),
      Endpoint("{0.0.1.00000000}.{3}", "Microphone (Realtek Audio)", EndpointFlow::Capture)};
  system->endpoints[1]->levels = {0.8f, 0.8f};
  system->endpoints[1]->master = 0.8f;
  system->defaultOutput = system->endpoints[0]->id;
  system->defaultInput = system->endpoints[2]->id;
  return system;
}

class DeviceMenu : public NativeWindowTest<StandInDesktop<Desktop>> {
 protected:
  void PrepareDriver() override {
    // A switch the stand-in takes becomes the default, as Windows' own does.
    standIn.onSwitch = [this](PCWSTR device, ERole role) {
      if (role != eConsole) return;
      for (const auto& endpoint : driver.system->endpoints) {
        if (win32::Wide(endpoint->id) != device) continue;
        (endpoint->flow == EndpointFlow::Render ? driver.system->defaultOutput
                                                : driver.system->defaultInput) = endpoint->id;
      }
    };
    services.DefaultEndpoints = &policy;
  }

  ui::MenuItem* Item(ui::MenuItem& menu, const std::string& caption) {
    for (ui::MenuItem* item : menu.Items())
      if (item->Caption() == caption) return item;
    return nullptr;
  }

  StandInPolicy standIn;
  win32::PolicyConfigDefaults policy{standIn.Factory()};
};

TEST_F(DeviceMenu, AChoiceReachesThePolicyForEveryRoleAndTheControlledLineFollows) {
  form->PopupMenu.OnPopup();
  ASSERT_TRUE(form->pmnOutputDevice.Visible());
  ui::MenuItem* headphones = Item(form->pmnOutputDevice, "Headphones (USB Audio)");
  ASSERT_NE(headphones, nullptr);
  ASSERT_EQ(form->Line.CurrentLine().MixerName, "Default output - Speakers (Realtek Audio)");

  headphones->Click();
  const std::wstring id = L"{0.0.0.00000000}.{2}";
  EXPECT_EQ(standIn.calls,
            (std::vector<Call>{{id, eConsole}, {id, eMultimedia}, {id, eCommunications}}));
  // Windows' news of the new default, as the Core Audio driver reads it.
  driver.Refresh();
  EXPECT_TRUE(PumpUntil([&] {
    return form->Line.CurrentLine().MixerName == "Default output - Headphones (USB Audio)";
  }));
  EXPECT_EQ(form->VolumeSlider.Value(), 80);
  wchar_t title[64] = L"";
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Volume - 80%");
}

TEST_F(DeviceMenu, ARefusalIsToldInABoxAndTheDefaultStays) {
  standIn.answer = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  form->PopupMenu.OnPopup();
  ui::MenuItem* headphones = Item(form->pmnOutputDevice, "Headphones (USB Audio)");
  ASSERT_NE(headphones, nullptr);
  std::wstring text;
  StepsInside answer(SystemDialog(L"Lorvanquil"), [&text](HWND box) {
    text = BoxText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  headphones->Click();
  EXPECT_EQ(
      text,
      L"Lorvanquil - Windows refused to make this the default device: Headphones (USB Audio)");
  ASSERT_EQ(standIn.calls.size(), 1u) << "nothing after the first role refused";
  EXPECT_EQ(standIn.calls[0].role, eConsole);
  EXPECT_EQ(driver.system->defaultOutput, "{0.0.0.00000000}.{1}");
  form->PopupMenu.OnPopup();
  EXPECT_TRUE(Item(form->pmnOutputDevice, "Speakers (Realtek Audio)")->Checked());
  EXPECT_FALSE(Item(form->pmnOutputDevice, "Headphones (USB Audio)")->Checked());
}

TEST_F(DeviceMenu, KeepingTheCommunicationsDeviceSwitchesTheOtherTwoRolesOnly) {
  const std::wstring headphones = L"{0.0.0.00000000}.{2}";
  const std::wstring speakers = L"{0.0.0.00000000}.{1}";
  struct Case {
    bool keep;
    const char* choose;
    std::vector<Call> calls;
  };
  const Case cases[] = {
      {true, "Headphones (USB Audio)", {{headphones, eConsole}, {headphones, eMultimedia}}},
      {false,
       "Speakers (Realtek Audio)",
       {{speakers, eConsole}, {speakers, eMultimedia}, {speakers, eCommunications}}},
  };
  const bool kept = Options.KeepCommunicationsDevice;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep ? "kept" : "switched with the others");
    Options.KeepCommunicationsDevice = c.keep;
    standIn.calls.clear();
    form->PopupMenu.OnPopup();
    ui::MenuItem* item = Item(form->pmnOutputDevice, c.choose);
    ASSERT_NE(item, nullptr);
    item->Click();
    EXPECT_EQ(standIn.calls, c.calls);
  }
  Options.KeepCommunicationsDevice = kept;
  EXPECT_EQ(standIn.refs, 0u);
}

// An object that knows the interface under another identifier (Windows 10 1507, 1511).
class DeviceMenuWithoutTheInterface : public DeviceMenu {
 protected:
  void PrepareSettings() override {
    kept_ = Options.DeviceHotKeys;
    for (THotKeySetting& key : Options.DeviceHotKeys) key.Enabled = true;
  }
  void PrepareDriver() override {
    DeviceMenu::PrepareDriver();
    standIn.speaks = false;
  }
  void TearDown() override {
    DeviceMenu::TearDown();
    Options.DeviceHotKeys = kept_;
  }
  TDeviceHotKeys kept_{};
};

TEST_F(DeviceMenuWithoutTheInterface, NeitherTheListsNorTheDeviceHotKeysAreOffered) {
  form->PopupMenu.OnPopup();
  EXPECT_FALSE(form->pmnOutputDevice.Visible());
  EXPECT_FALSE(form->pmnInputDevice.Visible());
  EXPECT_FALSE(form->pmnDevicesSeparator.Visible());
  // The combinations were never taken from the system: another program may register them.
  for (const int id : {HotKeyNextOutputDevice, HotKeyNextInputDevice}) {
    SCOPED_TRACE(id);
    const THotKeySetting& key = Options.DeviceHotKeys[id - HotKeyCount - 1];
    const UINT modifiers = (key.Ctrl ? MOD_CONTROL : 0) | (key.Alt ? MOD_ALT : 0);
    const UINT virtualKey = static_cast<UINT>(KeyNameToVirtualKey(key.KeyName.View()));
    ASSERT_TRUE(RegisterHotKey(nullptr, 0x7000 + id, modifiers, virtualKey));
    UnregisterHotKey(nullptr, 0x7000 + id);
  }
  // A press that reaches the window anyway asks nothing and shows no box (one that opened would
  // be read and closed, so the test does not wait on it).
  std::wstring box;
  {
    StepsInside answer(SystemDialog(L"Lorvanquil"), [&box](HWND found) {
      box = BoxText(found);
      PostMessageW(found, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(hwnd, WM_HOTKEY, HotKeyNextOutputDevice, 0);
  }
  EXPECT_EQ(box, L"");
  EXPECT_TRUE(standIn.calls.empty());
  EXPECT_EQ(standIn.asked, 1) << "asked once";
  EXPECT_EQ(standIn.refs, 0u);
}

// The menu as the user sees it, open on the output devices, for the README when asked for:
// LV_SHOT_DEVICE_MENU names a file that the test writes once the submenu is up and waits to be
// removed (by whoever takes the screenshot) before it closes the menu.
TEST_F(DeviceMenu, TheMenuOpensOnItsDevices) {
  const char* marker = std::getenv("LV_SHOT_DEVICE_MENU");
  if (!marker) GTEST_SKIP() << "only for the README's picture";
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return InFront(hwnd); }));
  bool shot = false;
  const auto menus = [] {
    int open = 0;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr))
      open += IsWindowVisible(w) ? 1 : 0;
    return open;
  };
  StepsInside open([&]() -> HWND { return menus() == 1 ? hwnd : nullptr; },
                   [&](HWND) {
                     // Down to "Output device" (the fourth command), then into it; the
                     // menu's own loop takes the keys from the queue.
                     for (int i = 0; i < 4; ++i) PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 1);
                     PostMessageW(hwnd, WM_KEYDOWN, VK_RIGHT, 1);
                   });
  StepsInside take(
      [&]() -> HWND { return menus() == 2 ? hwnd : nullptr; },
      [&](HWND) {
        if (FILE* out = std::fopen(marker, "w")) std::fclose(out);
        PumpUntil([&] { return GetFileAttributesA(marker) == INVALID_FILE_ATTRIBUTES; });
        shot = true;
        EndMenu();
      });
  form->PopupMenu.Popup(200, 200);
  EXPECT_TRUE(shot);
}

}  // namespace
