// The mouse wheel on the tray icons' peers: raw mouse input is listened to from the icon's
// mouse-move notification until an input finds the pointer off the icon, with stand-ins for the
// shell's icon rectangle and the cursor position, and raw input records handed in as WM_INPUT
// brings them.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/form.h"
#include "ui/trayicon.h"
#include "win32/peers/backend.h"
#include "win32/peers/trayiconpeer.h"

#include "wine/messageloop.h"

namespace {

class WheelForm : public ui::Form {
 public:
  WheelForm() : ui::Form("WheelForm") {}
  ~WheelForm() override { Destroying(); }

  ui::TrayIcon OptionsIcon{*this, "OptionsIcon"};
  ui::TrayIcon AdjustIcon{*this, "AdjustIcon"};
};

// Where the stand-in shell has each icon (by its uID); an icon it has no rectangle for gets the
// answer Wine gives for every icon.
struct StandInShell {
  static inline std::map<UINT, RECT> Rects;
  static HRESULT WINAPI IconRect(const NOTIFYICONIDENTIFIER* icon, RECT* rect) {
    const auto found = Rects.find(icon->uID);
    if (found == Rects.end()) return E_NOTIMPL;
    *rect = found->second;
    return S_OK;
  }
};

// The pointer, where the test puts it; unknown plays a secure desktop in front.
struct StandInPointer {
  static inline POINT At{};
  static inline bool Known = true;
  static BOOL WINAPI Cursor(LPPOINT point) {
    if (!Known) return FALSE;
    *point = At;
    return TRUE;
  }
};

RAWINPUT MouseRecord(USHORT buttonFlags, SHORT wheel = 0, LONG dx = 0) {
  RAWINPUT record{};
  record.header.dwType = RIM_TYPEMOUSE;
  record.header.dwSize = sizeof record;
  record.data.mouse.usButtonFlags = buttonFlags;
  record.data.mouse.usButtonData = static_cast<USHORT>(wheel);
  record.data.mouse.lLastX = dx;
  return record;
}
RAWINPUT Move(LONG dx = 1) {
  return MouseRecord(0, 0, dx);
}
RAWINPUT Wheel(SHORT delta) {
  return MouseRecord(RI_MOUSE_WHEEL, delta);
}

// The process's registration for raw mouse input, as the system holds it.
std::optional<RAWINPUTDEVICE> RawMouse() {
  UINT count = 0;
  GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
  std::vector<RAWINPUTDEVICE> devices(count);
  if (count == 0 ||
      GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE)) == UINT(-1))
    return std::nullopt;
  for (const RAWINPUTDEVICE& device : devices) {
    if (device.usUsagePage == 1 && device.usUsage == 2) return device;
  }
  return std::nullopt;
}

ui::Icon Solid(std::uint32_t argb) {
  ui::Icon icon;
  icon.Drawn = [argb](int size) { return ui::Picture(size, size, argb); };
  return icon;
}

class WheelTray : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    StandInShell::Rects.clear();
    StandInPointer::At = {};
    StandInPointer::Known = true;
    win32::TrayIconPeer::IconRect = &StandInShell::IconRect;
    win32::TrayIconPeer::Cursor = &StandInPointer::Cursor;
    form = std::make_unique<WheelForm>();
    ui::App().CreateForm(*form);
    for (ui::TrayIcon* tray : {&form->OptionsIcon, &form->AdjustIcon}) {
      tray->SetIcon(Solid(0xFF2040E0));
      tray->SetActive(true);
      const std::string name = tray->Name();
      tray->OnWheel = [this, name](int delta) {
        events.push_back(name + " wheel " + std::to_string(delta));
      };
      tray->OnMouseLeave = [this, name] { events.push_back(name + " leave"); };
    }
  }

  void TearDown() override {
    form.reset();
    ui::App().Reset();
    win32::TrayIconPeer::IconRect = &Shell_NotifyIconGetRect;
    win32::TrayIconPeer::Cursor = &GetCursorPos;
  }

  static win32::TrayIconPeer& Peer(ui::TrayIcon& tray) {
    auto* peer = dynamic_cast<win32::TrayIconPeer*>(tray.GetPeer());
    EXPECT_NE(peer, nullptr);
    return *peer;
  }

  // The shell's mouse-move notification with the pointer at point.
  static void PointerAt(ui::TrayIcon& tray, POINT point) {
    StandInPointer::At = point;
    SendMessageW(Peer(tray).Handle(), win32::TrayIconPeer::CallbackMessage, Peer(tray).Id(),
                 WM_MOUSEMOVE);
  }

  // A record as WM_INPUT brings it with the pointer where the stand-in has it.
  static void Feed(ui::TrayIcon& tray, const RAWINPUT& input) {
    Peer(tray).RawInput(input, StandInPointer::At);
  }

  // Raw input goes to this icon's window, also while another program is in front.
  static bool RawMouseGoesTo(ui::TrayIcon& tray) {
    const std::optional<RAWINPUTDEVICE> mouse = RawMouse();
    return mouse && mouse->hwndTarget == Peer(tray).Handle() &&
           (mouse->dwFlags & RIDEV_INPUTSINK) != 0;
  }

  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }

  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  std::unique_ptr<WheelForm> form;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(WheelTray, ListensFromTheMouseMoveUntilAnInputFindsThePointerOffTheIconsBounds) {
  ui::TrayIcon& tray = form->OptionsIcon;
  StandInShell::Rects[Peer(tray).Id()] = RECT{100, 740, 124, 768};
  EXPECT_FALSE(Peer(tray).Listening());
  EXPECT_FALSE(RawMouse());  // nothing registered while the pointer is elsewhere

  PointerAt(tray, {101, 741});
  EXPECT_TRUE(Peer(tray).Listening());
  EXPECT_TRUE(Peer(tray).BoundsKnown());
  EXPECT_TRUE(RawMouseGoesTo(tray));

  struct Step {
    POINT Pointer;
    RAWINPUT Input;
    Events Heard;
    bool Listening;
  };
  const Step steps[] = {
      {{101, 741}, Wheel(WHEEL_DELTA), {"OptionsIcon wheel 120"}, true},
      {{123, 767}, Move(), {}, true},  // the far corner is still the icon
      {{123, 767}, Wheel(-2 * WHEEL_DELTA), {"OptionsIcon wheel -240"}, true},
      {{110, 750}, Wheel(30), {"OptionsIcon wheel 30"}, true},  // a high-resolution wheel's part
      {{110, 750}, MouseRecord(RI_MOUSE_LEFT_BUTTON_DOWN), {}, true},
      {{124, 750}, Move(), {"OptionsIcon leave"}, false},  // right and bottom are outside
      {{110, 750}, Wheel(WHEEL_DELTA), {}, false},         // no longer listening
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.Pointer.x << "," << step.Pointer.y);
    StandInPointer::At = step.Pointer;
    Peer(tray).RawInput(step.Input, step.Pointer);
    EXPECT_EQ(Take(), step.Heard);
    EXPECT_EQ(Peer(tray).Listening(), step.Listening);
  }
  EXPECT_FALSE(RawMouse());  // removed: nothing wakes the program now

  // A notch turned off the icon is not the icon's.
  PointerAt(tray, {110, 750});
  StandInPointer::At = {99, 750};
  Peer(tray).RawInput(Wheel(WHEEL_DELTA), {99, 750});
  EXPECT_EQ(Take(), Events{"OptionsIcon leave"});
  // One turned on it counts, though the pointer has left by the time it is read.
  PointerAt(tray, {110, 750});
  StandInPointer::At = {99, 750};
  Peer(tray).RawInput(Wheel(WHEEL_DELTA), {110, 750});
  EXPECT_EQ(Take(), (Events{"OptionsIcon wheel 120", "OptionsIcon leave"}));
  EXPECT_FALSE(Peer(tray).Listening());
}

TEST_F(WheelTray, WithoutBoundsTheWheelCountsWhereTheIconLastSawThePointer) {
  ui::TrayIcon& tray = form->AdjustIcon;
  // As under Wine: the shell gives no rectangle.
  win32::TrayIconPeer::IconRect = &Shell_NotifyIconGetRect;
  PointerAt(tray, {30, 10});
  EXPECT_TRUE(Peer(tray).Listening());
  EXPECT_FALSE(Peer(tray).BoundsKnown());
  Feed(tray, Wheel(WHEEL_DELTA));
  EXPECT_EQ(Take(), Events{"AdjustIcon wheel 120"});

  // A move: until the icon reports the pointer again, it may be on a neighbour.
  StandInPointer::At = {31, 10};
  Feed(tray, Move());
  EXPECT_EQ(Take(), Events{"AdjustIcon leave"});
  EXPECT_FALSE(RawMouse());
  PointerAt(tray, {31, 10});
  Feed(tray, Wheel(-WHEEL_DELTA));
  EXPECT_EQ(Take(), Events{"AdjustIcon wheel -120"});

  // Moves the icon reports keep it listening without a gap.
  PointerAt(tray, {33, 12});
  Feed(tray, Move(2));
  Feed(tray, Wheel(WHEEL_DELTA));
  EXPECT_EQ(Take(), Events{"AdjustIcon wheel 120"});
}

TEST_F(WheelTray, BoundsThatDoNotHoldThePointerAreNotTheIcons) {
  ui::TrayIcon& tray = form->OptionsIcon;
  struct Case {
    const char* What;
    RECT Bounds;
  };
  const Case cases[] = {
      {"an empty rectangle, as for an icon in the overflow area", RECT{100, 740, 124, 740}},
      {"a rectangle elsewhere", RECT{0, 0, 24, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    StandInShell::Rects[Peer(tray).Id()] = c.Bounds;
    PointerAt(tray, {110, 750});
    EXPECT_TRUE(Peer(tray).Listening());
    EXPECT_FALSE(Peer(tray).BoundsKnown());
    StandInPointer::At = {111, 750};
    Feed(tray, Wheel(WHEEL_DELTA));
    EXPECT_FALSE(Peer(tray).Listening());
    EXPECT_EQ(Take(), Events{"OptionsIcon leave"});
  }
}

TEST_F(WheelTray, TheIconThePointerIsOnListensForTheWholeProcess) {
  StandInShell::Rects[Peer(form->OptionsIcon).Id()] = RECT{100, 740, 124, 768};
  StandInShell::Rects[Peer(form->AdjustIcon).Id()] = RECT{124, 740, 148, 768};
  PointerAt(form->OptionsIcon, {110, 750});
  ASSERT_TRUE(RawMouseGoesTo(form->OptionsIcon));

  // Straight onto the neighbour: its notification may come before the input that leaves.
  PointerAt(form->AdjustIcon, {130, 750});
  EXPECT_TRUE(Peer(form->AdjustIcon).Listening());
  EXPECT_FALSE(Peer(form->OptionsIcon).Listening());
  EXPECT_TRUE(RawMouseGoesTo(form->AdjustIcon));
  EXPECT_EQ(Take(), Events{"OptionsIcon leave"});
  // A record still on its way to the first icon changes nothing there.
  Feed(form->OptionsIcon, Move());
  Feed(form->OptionsIcon, Wheel(WHEEL_DELTA));
  EXPECT_TRUE(RawMouseGoesTo(form->AdjustIcon));
  Feed(form->AdjustIcon, Wheel(WHEEL_DELTA));
  EXPECT_EQ(Take(), Events{"AdjustIcon wheel 120"});
}

TEST_F(WheelTray, OtherRecordsAndAnUnknownPointer) {
  ui::TrayIcon& tray = form->OptionsIcon;
  StandInShell::Rects[Peer(tray).Id()] = RECT{100, 740, 124, 768};
  PointerAt(tray, {110, 750});

  RAWINPUT keyboard{};
  keyboard.header.dwType = RIM_TYPEKEYBOARD;
  Feed(tray, keyboard);
  // A horizontal wheel is not the volume's.
  Feed(tray, MouseRecord(RI_MOUSE_HWHEEL, WHEEL_DELTA));
  // The wheel together with a button in one record.
  Feed(tray, MouseRecord(RI_MOUSE_WHEEL | RI_MOUSE_RIGHT_BUTTON_UP, -WHEEL_DELTA));
  EXPECT_EQ(Take(), Events{"OptionsIcon wheel -120"});
  EXPECT_TRUE(Peer(tray).Listening());

  // Without a cursor position (a secure desktop in front) the pointer counts as off the icon
  // from now on.
  StandInPointer::Known = false;
  Feed(tray, Wheel(WHEEL_DELTA));
  EXPECT_EQ(Take(), (Events{"OptionsIcon wheel 120", "OptionsIcon leave"}));
  EXPECT_FALSE(RawMouse());
  // And no notification can start listening then.
  PointerAt(tray, {110, 750});
  EXPECT_FALSE(Peer(tray).Listening());
}

TEST_F(WheelTray, AnIconLeavingTheTrayOrGoneStopsListening) {
  StandInShell::Rects[Peer(form->OptionsIcon).Id()] = RECT{100, 740, 124, 768};
  PointerAt(form->OptionsIcon, {110, 750});
  form->OptionsIcon.SetActive(false);
  EXPECT_FALSE(Peer(form->OptionsIcon).Listening());
  EXPECT_FALSE(RawMouse());
  EXPECT_EQ(Take(), Events{"OptionsIcon leave"});

  PointerAt(form->AdjustIcon, {30, 10});
  ASSERT_TRUE(RawMouseGoesTo(form->AdjustIcon));
  const HWND window = Peer(form->AdjustIcon).Handle();
  form.reset();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(RawMouse());
  EXPECT_TRUE(events.empty());  // nothing told to components being destroyed
}

// The real road: wheel input sent to the system comes back as WM_INPUT to the listening icon.
TEST_F(WheelTray, WheelInputReachesTheListeningIconThroughItsWindow) {
  win32::TrayIconPeer::Cursor = &GetCursorPos;
  // Wine's server learns the pointer only from input it handled; a pointer that never crossed one
  // of its windows reads as 0,0 once injected input has been seen.
  ASSERT_TRUE(SetCursorPos(300, 300));
  ui::TrayIcon& tray = form->AdjustIcon;
  SendMessageW(Peer(tray).Handle(), win32::TrayIconPeer::CallbackMessage, Peer(tray).Id(),
               WM_MOUSEMOVE);
  ASSERT_TRUE(Peer(tray).Listening());
  // After tests that closed their windows, Wine passed injected input on as raw input only once a
  // window was in front again.
  const HWND front = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(front);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == front; }));
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_WHEEL;
  input.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
  EXPECT_TRUE(PumpUntil([this] { return !events.empty(); }));
  EXPECT_EQ(Take(), Events{"AdjustIcon wheel -120"});
  DestroyWindow(front);
}

}  // namespace
