// Tray icons on the native backend: added to and removed from the notification area, mouse
// messages from the shell, Explorer restarting, icon-file pictures and long hints.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skins/iconfile.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/trayicon.h"
#include "win32/peers/backend.h"
#include "win32/peers/dpi.h"
#include "win32/peers/trayiconpeer.h"

#include "wine/messageloop.h"

namespace {

class TrayForm : public ui::Form {
 public:
  TrayForm() : ui::Form("TrayForm") {}
  ~TrayForm() override { Destroying(); }

  ui::PopupMenu Menu{this, "Menu"};
  ui::TrayIcon OptionsIcon{*this, "OptionsIcon"};
  ui::TrayIcon AdjustIcon{*this, "AdjustIcon"};
};

// Names an icon to the shell the way its peer does.
struct ShellName {
  HWND Window = nullptr;
  UINT Id = 0;
};

// Asks the shell itself: a modify that changes nothing succeeds only for an icon it holds.
bool ShellHolds(ShellName name) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = name.Window;
  data.uID = name.Id;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void ShellForgets(ShellName name) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = name.Window;
  data.uID = name.Id;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

ui::Icon Solid(std::uint32_t argb) {
  ui::Icon icon;
  icon.Drawn = [argb](int size) { return ui::Picture(size, size, argb); };
  return icon;
}

ui::Icon Drawing(ui::Picture picture) {
  ui::Icon icon;
  icon.Drawn = [picture](int) { return picture; };
  return icon;
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One icon-file image: a 32-bit DIB of one colour, rows from the bottom, then the mask.
skins::IconImage SolidImage(int side, std::uint32_t argb) {
  const auto count = static_cast<std::uint32_t>(side) * static_cast<std::uint32_t>(side);
  const std::uint32_t maskBytes = (static_cast<std::uint32_t>(side) + 31) / 32 * 4 * side;
  std::vector<std::uint8_t> dib;
  PutLe(dib, 40, 4);        // biSize
  PutLe(dib, side, 4);      // biWidth
  PutLe(dib, 2 * side, 4);  // biHeight: colour rows and mask rows
  PutLe(dib, 1, 2);         // biPlanes
  PutLe(dib, 32, 2);        // biBitCount
  PutLe(dib, 0, 4);         // biCompression
  PutLe(dib, count * 4 + maskBytes, 4);
  for (int i = 0; i < 4; ++i) PutLe(dib, 0, 4);
  for (std::uint32_t i = 0; i < count; ++i) PutLe(dib, argb, 4);
  dib.insert(dib.end(), maskBytes, 0);  // every pixel shown
  return skins::IconImage{side, side, 32, false, std::move(dib)};
}

ui::Icon FileIcon(std::vector<skins::IconImage> images) {
  ui::Icon icon;
  icon.Images = std::make_shared<const std::vector<skins::IconImage>>(std::move(images));
  return icon;
}

// The colour pixels of an icon, top row first, with their side.
struct IconPixels {
  int Side = 0;
  std::vector<std::uint32_t> Pixels;
};

IconPixels PixelsOf(HICON icon) {
  IconPixels result;
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return result;
  BITMAP bitmap{};
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = bitmap.bmWidth;
    header.bmiHeader.biHeight = -bitmap.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    result.Pixels.resize(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight);
    HDC screen = GetDC(nullptr);
    if (GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight),
                  result.Pixels.data(), &header, DIB_RGB_COLORS) == bitmap.bmHeight &&
        bitmap.bmWidth == bitmap.bmHeight) {
      result.Side = bitmap.bmWidth;
    } else {
      result.Pixels.clear();
    }
    ReleaseDC(nullptr, screen);
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return result;
}

bool AllPixelsAre(const IconPixels& pixels, std::uint32_t argb) {
  if (pixels.Pixels.empty()) return false;
  for (std::uint32_t pixel : pixels.Pixels) {
    if (pixel != argb) return false;
  }
  return true;
}

constexpr std::uint32_t Red = 0xFFE02020;
constexpr std::uint32_t Green = 0xFF20C040;
constexpr std::uint32_t Blue = 0xFF2040E0;

class NativeTray : public ::testing::Test {
 protected:
  // Wine hides its tray window when the last icon goes, which takes it seconds; an icon of the
  // suite's own keeps the window up.
  static void SetUpTestSuite() {
    keeper = {CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr),
              1};
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = keeper.Window;
    data.uID = keeper.Id;
    data.uFlags = NIF_ICON;
    data.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    Shell_NotifyIconW(NIM_ADD, &data);
  }

  static void TearDownTestSuite() {
    ShellForgets(keeper);
    DestroyWindow(keeper.Window);
  }

  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    form = std::make_unique<TrayForm>();
    ui::App().CreateForm(*form);
    form->OptionsIcon.Menu = &form->Menu;
    // Stands in for the native menu, which would wait for the user.
    form->Menu.Show = [this](ui::PopupMenu&, int x, int y) {
      events.push_back("menu " + std::to_string(x) + "," + std::to_string(y));
    };
    for (ui::TrayIcon* tray : {&form->OptionsIcon, &form->AdjustIcon}) {
      tray->OnMouseDown = [this](ui::MouseButton button) {
        events.push_back("down " + ButtonName(button));
      };
      tray->OnMouseUp = [this](ui::MouseButton button) {
        events.push_back("up " + ButtonName(button));
      };
    }
  }

  void TearDown() override {
    form.reset();
    ui::App().Reset();
    win32::TrayIconPeer::Notify = &Shell_NotifyIconW;
    win32::TrayIconPeer::NotificationAreaDpi = &win32::dpi::ForNotificationArea;
    win32::TrayIconPeer::Clock = &GetTickCount64;
  }

  static std::string ButtonName(ui::MouseButton button) {
    switch (button) {
      case ui::MouseButton::Left:
        return "left";
      case ui::MouseButton::Right:
        return "right";
      case ui::MouseButton::Middle:
        return "middle";
    }
    return "?";
  }

  static win32::TrayIconPeer& Peer(ui::TrayIcon& tray) {
    auto* peer = dynamic_cast<win32::TrayIconPeer*>(tray.GetPeer());
    EXPECT_NE(peer, nullptr);
    return *peer;
  }

  static ShellName NameOf(ui::TrayIcon& tray) { return {Peer(tray).Handle(), Peer(tray).Id()}; }

  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  std::unique_ptr<TrayForm> form;
  std::vector<std::string> events;
  static inline ShellName keeper;
};

TEST_F(NativeTray, IsInTheTrayOnlyWhileActiveWithAPicture) {
  ui::TrayIcon& tray = form->OptionsIcon;
  const ShellName name = NameOf(tray);
  ASSERT_NE(name.Window, nullptr);
  EXPECT_NE(name.Id, NameOf(form->AdjustIcon).Id);

  struct Case {
    bool Active;
    bool WithPicture;
    bool Shown;
  };
  const Case cases[] = {
      {true, false, false}, {true, true, true},   {false, true, false},
      {true, true, true},   {true, false, false}, {false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.Active << ", picture " << c.WithPicture);
    tray.SetIcon(c.WithPicture ? Solid(Red) : ui::Icon{});
    tray.SetActive(c.Active);
    EXPECT_EQ(Peer(tray).InTray(), c.Shown);
    EXPECT_EQ(ShellHolds(name), c.Shown);
  }
}

TEST_F(NativeTray, ShowsTheDrawnPictureAtTheTraySizeAndFreesTheOldOne) {
  ui::TrayIcon& tray = form->OptionsIcon;
  std::vector<int> drawnSizes;
  ui::Icon red = Solid(Red);
  red.Drawn = [&drawnSizes](int size) {
    drawnSizes.push_back(size);
    return ui::Picture(size, size, Red);
  };
  tray.SetIcon(red);
  tray.SetActive(true);
  ASSERT_TRUE(ShellHolds(NameOf(tray)));

  const int side = win32::TrayIconPeer::TaskbarSize();
  EXPECT_EQ(drawnSizes, std::vector<int>{side});
  EXPECT_EQ(Peer(tray).IconSize(), side);
  const IconPixels shown = PixelsOf(Peer(tray).IconHandle());
  EXPECT_EQ(shown.Side, side);
  EXPECT_TRUE(AllPixelsAre(shown, Red));

  const HICON old = Peer(tray).IconHandle();
  tray.SetIcon(Solid(Green));
  EXPECT_TRUE(Peer(tray).InTray());
  EXPECT_NE(Peer(tray).IconHandle(), old);
  EXPECT_TRUE(AllPixelsAre(PixelsOf(Peer(tray).IconHandle()), Green));
  ICONINFO info{};
  EXPECT_FALSE(GetIconInfo(old, &info));
}

TEST_F(NativeTray, DestroyingTheFormRemovesItsIcons) {
  form->OptionsIcon.SetIcon(Solid(Red));
  form->AdjustIcon.SetIcon(Solid(Blue));
  form->OptionsIcon.SetActive(true);
  form->AdjustIcon.SetActive(true);
  const ShellName names[] = {NameOf(form->OptionsIcon), NameOf(form->AdjustIcon)};
  ASSERT_TRUE(ShellHolds(names[0]) && ShellHolds(names[1]));
  form.reset();
  for (const ShellName& name : names) {
    EXPECT_FALSE(ShellHolds(name));
    EXPECT_FALSE(IsWindow(name.Window));
  }
}

TEST_F(NativeTray, CallbackMessagesBecomeMouseEvents) {
  form->Menu.Add("open", "Open").OnClick = [this] { events.push_back("open"); };
  ui::MenuItem& restore = form->Menu.Add("restore", "Restore");
  restore.SetDefault(true);
  restore.OnClick = [this] { events.push_back("default"); };
  form->OptionsIcon.SetIcon(Solid(Red));
  form->AdjustIcon.SetIcon(Solid(Blue));
  form->OptionsIcon.SetActive(true);
  form->AdjustIcon.SetActive(true);
  POINT cursor{};
  ASSERT_TRUE(GetCursorPos(&cursor));
  const std::string menuAt = "menu " + std::to_string(cursor.x) + "," + std::to_string(cursor.y);

  struct Case {
    ui::TrayIcon* Tray;
    UINT Message;
    std::vector<std::string> Events;
  };
  const Case cases[] = {
      {&form->OptionsIcon, WM_LBUTTONDOWN, {"down left"}},
      {&form->OptionsIcon, WM_LBUTTONUP, {"up left"}},
      {&form->OptionsIcon, WM_RBUTTONDOWN, {"down right"}},
      {&form->OptionsIcon, WM_RBUTTONUP, {"up right", menuAt}},
      {&form->OptionsIcon, WM_MBUTTONDOWN, {"down middle"}},
      {&form->OptionsIcon, WM_MBUTTONUP, {"up middle"}},
      {&form->OptionsIcon, WM_LBUTTONDBLCLK, {"default", "down left"}},
      {&form->OptionsIcon, WM_MOUSEMOVE, {}},
      {&form->AdjustIcon, WM_RBUTTONUP, {"up right"}},
      {&form->AdjustIcon, WM_LBUTTONDBLCLK, {"down left"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Tray->Name() << " message 0x" << std::hex << c.Message);
    events.clear();
    SendMessageW(Peer(*c.Tray).Handle(), win32::TrayIconPeer::CallbackMessage, Peer(*c.Tray).Id(),
                 c.Message);
    EXPECT_EQ(events, c.Events);
  }

  // Posted, as the shell does, through the program's own message loop.
  events.clear();
  PostMessageW(Peer(form->OptionsIcon).Handle(), win32::TrayIconPeer::CallbackMessage,
               Peer(form->OptionsIcon).Id(), WM_RBUTTONUP);
  EXPECT_TRUE(PumpUntil([this] { return events.size() >= 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{"up right", menuAt}));
  EXPECT_EQ(form->Menu.PopupCount(), 2);
}

// The time as the tests set it, in milliseconds.
struct StandInClock {
  static inline ULONGLONG now = 1000000;
  static ULONGLONG WINAPI Now() { return now; }
  static void Install() { win32::TrayIconPeer::Clock = &Now; }
};

// Version 4 of the shell's messages: the event in LOWORD(lParam), the icon's id in HIWORD and the
// point in wParam. Enter or Space and the context-menu key do what the mouse does; after a click
// the shell's NIN_SELECT or WM_CONTEXTMENU only repeats the click.
TEST_F(NativeTray, TheKeyboardInVersion4MessagesDoesWhatTheMouseDoes) {
  ui::MenuItem& restore = form->Menu.Add("restore", "Restore");
  restore.SetDefault(true);
  restore.OnClick = [this] { events.push_back("default"); };
  form->AdjustIcon.OnKeyClick = [this](ui::MouseButton button) {
    events.push_back("key " + ButtonName(button));
  };
  ui::TrayIcon& options = form->OptionsIcon;
  ui::TrayIcon& adjust = form->AdjustIcon;
  options.SetIcon(Solid(Red));
  adjust.SetIcon(Solid(Blue));
  options.SetActive(true);
  adjust.SetActive(true);
  ASSERT_TRUE(Peer(options).Version4()) << "Wine's tray takes version 4";
  ASSERT_TRUE(Peer(adjust).Version4());
  POINT cursor{};
  ASSERT_TRUE(GetCursorPos(&cursor));
  const std::string menuAtCursor =
      "menu " + std::to_string(cursor.x) + "," + std::to_string(cursor.y);
  const WPARAM anchor = MAKEWPARAM(321, 654);

  struct Case {
    const char* label;
    ui::TrayIcon* tray;
    std::vector<UINT> messages;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"Enter or Space", &options, {NIN_KEYSELECT}, {"default"}},
      {"selected without a click", &options, {NIN_SELECT}, {"default"}},
      {"the context-menu key, at the icon's point", &options, {WM_CONTEXTMENU}, {"menu 321,654"}},
      {"a left click",
       &options,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT},
       {"down left", "up left"}},
      {"a right click",
       &options,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU},
       {"down right", "up right", menuAtCursor}},
      {"a double click",
       &options,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_LBUTTONDBLCLK, WM_LBUTTONUP, NIN_SELECT},
       {"down left", "up left", "default", "down left", "up left"}},
      {"a click, then Enter",
       &options,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, NIN_KEYSELECT},
       {"down left", "up left", "default"}},
      {"a click, then a key's select",
       &options,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, NIN_SELECT},
       {"down left", "up left", "default"}},
      {"Enter on the adjustment icon", &adjust, {NIN_KEYSELECT}, {"key left"}},
      {"the context-menu key on the adjustment icon", &adjust, {WM_CONTEXTMENU}, {"key right"}},
      {"a left click on the adjustment icon",
       &adjust,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT},
       {"down left", "up left"}},
      {"a right click on the adjustment icon",
       &adjust,
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU},
       {"down right", "up right"}},
  };
  StandInClock::Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events.clear();
    // Each case a key of its own.
    StandInClock::now += 10 * GetDoubleClickTime();
    for (const UINT message : c.messages) {
      SendMessageW(Peer(*c.tray).Handle(), win32::TrayIconPeer::CallbackMessage, anchor,
                   MAKELPARAM(message, Peer(*c.tray).Id()));
    }
    EXPECT_EQ(events, c.events);
  }

  // Posted, as the shell does, through the program's own message loop: one menu for a right
  // click, which the shell's WM_CONTEXTMENU that follows does not open again.
  events.clear();
  const int popups = form->Menu.PopupCount();
  for (const UINT message : {WM_RBUTTONUP, WM_CONTEXTMENU, NIN_KEYSELECT}) {
    PostMessageW(Peer(options).Handle(), win32::TrayIconPeer::CallbackMessage, anchor,
                 MAKELPARAM(message, Peer(options).Id()));
  }
  EXPECT_TRUE(PumpUntil([this] { return events.size() >= 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"up right", menuAtCursor, "default"}));
  EXPECT_EQ(form->Menu.PopupCount(), popups + 1);
}

// One press of Enter may reach the icon as two selects, one right after the other: they count
// once. A second select after the double-click time, or after anything else, is a key of its own.
TEST_F(NativeTray, TwoSelectsOfOneKeyCountOnce) {
  StandInClock::Install();
  ui::MenuItem& restore = form->Menu.Add("restore", "Restore");
  restore.SetDefault(true);
  restore.OnClick = [this] { events.push_back("default"); };
  ui::TrayIcon& options = form->OptionsIcon;
  options.SetIcon(Solid(Red));
  options.SetActive(true);
  const ULONGLONG later = GetDoubleClickTime();

  struct Step {
    UINT message;
    ULONGLONG after;  // milliseconds since the step before
  };
  struct Case {
    const char* label;
    std::vector<Step> steps;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"Enter told twice", {{NIN_KEYSELECT, 0}, {NIN_KEYSELECT, 0}}, {"default"}},
      {"told as NIN_SELECT and NIN_KEYSELECT", {{NIN_SELECT, 0}, {NIN_KEYSELECT, 1}}, {"default"}},
      {"a second press later",
       {{NIN_KEYSELECT, 0}, {NIN_KEYSELECT, later}},
       {"default", "default"}},
      {"a menu between",
       {{NIN_KEYSELECT, 0}, {WM_CONTEXTMENU, 0}, {NIN_KEYSELECT, 0}},
       {"default", "menu 7,8", "default"}},
      {"a click before",
       {{WM_LBUTTONUP, 0}, {NIN_SELECT, 0}, {NIN_KEYSELECT, 0}},
       {"up left", "default"}},
  };
  const ShellName name = NameOf(options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    events.clear();
    // Far from the case before.
    StandInClock::now += 10 * later;
    for (const Step& step : c.steps) {
      StandInClock::now += step.after;
      SendMessageW(name.Window, win32::TrayIconPeer::CallbackMessage, MAKEWPARAM(7, 8),
                   MAKELPARAM(step.message, name.Id));
    }
    EXPECT_EQ(events, c.events);
  }
}

// Records the shell's NIM_SETFOCUS requests, and passes every call on to the shell.
struct FocusRecorder {
  static inline std::vector<ShellName> focused;
  static BOOL WINAPI Notify(DWORD message, PNOTIFYICONDATAW data) {
    if (message == NIM_SETFOCUS) focused.push_back({data->hWnd, data->uID});
    return Shell_NotifyIconW(message, data);
  }
  static void Install() {
    focused.clear();
    win32::TrayIconPeer::Notify = &FocusRecorder::Notify;
  }
};

bool operator==(const ShellName& a, const ShellName& b) {
  return a.Window == b.Window && a.Id == b.Id;
}

// A menu the keyboard opened and Escape closed gives the keyboard back to the notification area
// (NIM_SETFOCUS for that icon); a choice, or the mouse's menu, does not.
TEST_F(NativeTray, AKeyboardMenuLeftWithEscapeGivesTheKeyboardBackToTheTray) {
  FocusRecorder::Install();
  ui::MenuItem& item = form->Menu.Add("item", "Item");
  item.OnClick = [this] { events.push_back("chosen"); };
  bool choose = false;
  form->Menu.Show = [&](ui::PopupMenu& menu, int, int) {
    if (choose) {
      item.Click();
    } else if (menu.OnDismiss) {
      menu.OnDismiss();
    }
  };
  ui::TrayIcon& options = form->OptionsIcon;
  options.SetIcon(Solid(Red));
  options.SetActive(true);
  const ShellName name = NameOf(options);
  const auto send = [&](UINT message) {
    SendMessageW(name.Window, win32::TrayIconPeer::CallbackMessage, MAKEWPARAM(40, 50),
                 MAKELPARAM(message, name.Id));
  };
  send(WM_CONTEXTMENU);
  EXPECT_EQ(FocusRecorder::focused, std::vector<ShellName>{name});
  send(WM_RBUTTONUP);
  send(WM_CONTEXTMENU);
  choose = true;
  send(WM_CONTEXTMENU);
  EXPECT_EQ(events, (std::vector<std::string>{"up right", "chosen"}));
  EXPECT_EQ(FocusRecorder::focused, std::vector<ShellName>{name});
  EXPECT_TRUE(ShellHolds(name)) << "the icon stays";
}

TEST_F(NativeTray, ANewTaskbarGetsEveryActiveIconBack) {
  form->OptionsIcon.SetIcon(Solid(Red));
  form->AdjustIcon.SetIcon(Solid(Blue));
  form->OptionsIcon.SetHint("Volume");
  form->OptionsIcon.SetActive(true);
  form->AdjustIcon.SetActive(true);
  const ShellName first = NameOf(form->OptionsIcon);
  const ShellName second = NameOf(form->AdjustIcon);
  ASSERT_TRUE(ShellHolds(first) && ShellHolds(second));

  // What a restarted Explorer knows: nothing.
  ShellForgets(first);
  ShellForgets(second);
  ASSERT_FALSE(ShellHolds(first) || ShellHolds(second));
  form->AdjustIcon.SetActive(false);

  PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return ShellHolds(first); }));
  EXPECT_TRUE(Peer(form->OptionsIcon).InTray());
  EXPECT_EQ(Peer(form->OptionsIcon).Tip(), L"Volume");
  EXPECT_FALSE(ShellHolds(second));
  EXPECT_FALSE(Peer(form->AdjustIcon).InTray());

  form->AdjustIcon.SetActive(true);
  EXPECT_TRUE(ShellHolds(second));
}

// The icons' windows are message-only: no top-level window of the system's for each icon. What
// they miss, the taskbar's broadcast, their form hands on; another form's copy of it is not theirs.
TEST_F(NativeTray, IconWindowsAreMessageOnlyAndTheirFormHandsOnANewTaskbar) {
  std::vector<HWND> messageOnly;
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, L"Lorvanquil.TrayIcon", nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, L"Lorvanquil.TrayIcon", nullptr))
    messageOnly.push_back(w);
  for (ui::TrayIcon* tray : {&form->OptionsIcon, &form->AdjustIcon}) {
    SCOPED_TRACE(tray->Name());
    const HWND window = Peer(*tray).Handle();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(std::find(messageOnly.begin(), messageOnly.end(), window), messageOnly.end());
  }

  form->OptionsIcon.SetIcon(Solid(Red));
  form->OptionsIcon.SetActive(true);
  const ShellName name = NameOf(form->OptionsIcon);
  ASSERT_TRUE(ShellHolds(name));
  ShellForgets(name);
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

  TrayForm other;
  ui::App().CreateForm(other);
  SendMessageW(win32::HandleOf(other), taskbarCreated, 0, 0);
  EXPECT_FALSE(ShellHolds(name));

  SendMessageW(win32::HandleOf(*form), taskbarCreated, 0, 0);
  EXPECT_TRUE(ShellHolds(name));
  EXPECT_TRUE(Peer(form->OptionsIcon).InTray());
}

TEST_F(NativeTray, ShowsTheIconFileImageOfTheTraySize) {
  ui::TrayIcon& tray = form->AdjustIcon;
  const int side = win32::TrayIconPeer::TaskbarSize();
  tray.SetIcon(FileIcon({SolidImage(2 * side, Green), SolidImage(side, Blue)}));
  tray.SetActive(true);
  EXPECT_TRUE(Peer(tray).InTray());
  EXPECT_TRUE(ShellHolds(NameOf(tray)));
  const IconPixels shown = PixelsOf(Peer(tray).IconHandle());
  EXPECT_EQ(shown.Side, side);
  EXPECT_TRUE(AllPixelsAre(shown, Blue));
}

// Whatever the pictures hold, the icon stays in the tray (and clickable) and nothing is read
// outside them.
TEST_F(NativeTray, SurvivesBrokenPictures) {
  skins::IconImage truncated = SolidImage(16, Red);
  truncated.Data.resize(60);
  skins::IconImage hugeHeader = SolidImage(16, Red);
  hugeHeader.Data[4] = 0xFF;  // biWidth far beyond the bytes there are
  hugeHeader.Data[7] = 0x7F;
  skins::IconImage noPng = SolidImage(16, Red);
  noPng.Png = true;
  ui::Picture ragged(16, 16, Red);
  ragged.Pixels.resize(7);

  struct Case {
    const char* Name;
    ui::Icon Icon;
  };
  const Case cases[] = {
      {"empty data", FileIcon({skins::IconImage{16, 16, 32, false, {}}})},
      {"truncated", FileIcon({truncated})},
      {"huge header", FileIcon({hugeHeader})},
      {"not a PNG", FileIcon({noPng})},
      {"empty picture", Drawing(ui::Picture())},
      {"small picture", Drawing(ui::Picture(3, 3, Red))},
      {"large picture", Drawing(ui::Picture(300, 300, Red))},
      {"ragged picture", Drawing(ragged)},
  };
  ui::TrayIcon& tray = form->OptionsIcon;
  tray.SetActive(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    tray.SetIcon(c.Icon);
    EXPECT_TRUE(Peer(tray).InTray());
    EXPECT_TRUE(ShellHolds(NameOf(tray)));
  }
}

TEST_F(NativeTray, HintIsCutToWhatTheTrayShows) {
  const std::string longHint(200, 'x');
  struct Case {
    std::string Hint;
    std::wstring Tip;
  };
  const Case cases[] = {
      {"Volume 40%", L"Volume 40%"},
      {std::string(63, 'a'), std::wstring(63, L'a')},
      {std::string(63, 'a') + "bcd", std::wstring(63, L'a')},
      {longHint, std::wstring(63, L'x')},
      {std::string("in\0side", 7), L"in"},
      {"", L""},
  };
  ui::TrayIcon& tray = form->OptionsIcon;
  tray.SetIcon(Solid(Red));
  tray.SetActive(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hint.size());
    tray.SetHint(c.Hint);
    EXPECT_EQ(Peer(tray).Tip(), c.Tip);
    EXPECT_TRUE(Peer(tray).InTray());
    EXPECT_TRUE(ShellHolds(NameOf(tray)));
  }
}

// Plays a shell that is busy or not there yet: while refusing, it takes no icon; every add is
// counted.
struct BusyShell {
  static inline bool refusing = false;
  static inline int adds = 0;
  static BOOL WINAPI Notify(DWORD message, PNOTIFYICONDATAW data) {
    if (message == NIM_ADD) ++adds;
    if (refusing && message != NIM_DELETE) return FALSE;
    return Shell_NotifyIconW(message, data);
  }
  static void Install() {
    refusing = false;
    adds = 0;
    win32::TrayIconPeer::Notify = &BusyShell::Notify;
  }
};

// Whether the peer's window has its retry timer, asked of the system; the timer is gone after.
bool RetryTimerRuns(ui::TrayIcon& tray) {
  auto* peer = dynamic_cast<win32::TrayIconPeer*>(tray.GetPeer());
  return peer && KillTimer(peer->Handle(), win32::TrayIconPeer::RetryTimer) != FALSE;
}

TEST_F(NativeTray, RefusedIconIsAskedForAgainUntilTheShellTakesIt) {
  BusyShell::Install();
  form->AdjustIcon.SetIcon(Solid(Blue));
  form->AdjustIcon.SetActive(true);
  // Nothing failed: no timer wakes the program.
  EXPECT_TRUE(Peer(form->AdjustIcon).InTray());
  EXPECT_FALSE(Peer(form->AdjustIcon).RetryPending());
  EXPECT_FALSE(RetryTimerRuns(form->AdjustIcon));

  ui::TrayIcon& tray = form->OptionsIcon;
  BusyShell::refusing = true;
  tray.SetIcon(Solid(Red));
  tray.SetActive(true);
  EXPECT_FALSE(Peer(tray).InTray());
  EXPECT_TRUE(Peer(tray).RetryPending());
  const int addsWhileRefused = BusyShell::adds;

  BusyShell::refusing = false;
  ASSERT_TRUE(PumpUntil([&] { return ShellHolds(NameOf(tray)); }, 10000));
  EXPECT_TRUE(Peer(tray).InTray());
  EXPECT_EQ(BusyShell::adds, addsWhileRefused + 1);
  EXPECT_FALSE(Peer(tray).RetryPending());
  EXPECT_FALSE(RetryTimerRuns(tray));
}

TEST_F(NativeTray, RetriesEndAndANewTaskbarOrAChangeAsksAgain) {
  BusyShell::Install();
  BusyShell::refusing = true;
  ui::TrayIcon& tray = form->OptionsIcon;
  tray.SetIcon(Solid(Red));
  tray.SetActive(true);
  ASSERT_TRUE(Peer(tray).RetryPending());

  // Each timer tick is one more attempt; the ticks are delivered at once rather than waited for.
  const HWND window = Peer(tray).Handle();
  int ticks = 0;
  while (Peer(tray).RetryPending() && ticks < 100) {
    SendMessageW(window, WM_TIMER, win32::TrayIconPeer::RetryTimer, 0);
    ++ticks;
  }
  EXPECT_EQ(ticks, ui::TrayRetries::Attempts);
  EXPECT_FALSE(Peer(tray).InTray());
  EXPECT_FALSE(RetryTimerRuns(tray));

  // Spent: a change asks once, and sets no timer.
  int adds = BusyShell::adds;
  tray.SetHint("Volume");
  EXPECT_GT(BusyShell::adds, adds);
  EXPECT_FALSE(Peer(tray).RetryPending());

  // A new taskbar is worth a new round.
  adds = BusyShell::adds;
  SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_GT(BusyShell::adds, adds);
  EXPECT_TRUE(Peer(tray).RetryPending());

  // An icon that leaves the tray is no longer asked for.
  tray.SetActive(false);
  EXPECT_FALSE(Peer(tray).RetryPending());
  EXPECT_FALSE(RetryTimerRuns(tray));

  BusyShell::refusing = false;
  tray.SetActive(true);
  EXPECT_TRUE(ShellHolds(NameOf(tray)));
  EXPECT_FALSE(Peer(tray).RetryPending());
}

// The main window may sit on a monitor of another DPI than the taskbar's: the icon follows the
// taskbar.
TEST_F(NativeTray, PictureSizeFollowsTheTaskbarNotTheWindowsMonitor) {
  const UINT system = win32::dpi::ForSystem();
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(static_cast<int>(system), GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(win32::TrayIconPeer::TaskbarSize(), win32::TrayIconPeer::TraySize(system));

  // The window moves to a monitor of twice the DPI.
  const HWND window = win32::HandleOf(*form);
  RECT suggested{0, 0, 200, 200};
  const UINT doubled = 2 * system;
  SendMessageW(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(doubled, doubled),
               reinterpret_cast<LPARAM>(&suggested));
  auto* formPeer = dynamic_cast<win32::FormPeer*>(form->GetPeer());
  ASSERT_NE(formPeer, nullptr);
  ASSERT_EQ(formPeer->Dpi(), doubled);
  ASSERT_NE(win32::TrayIconPeer::TraySize(doubled), win32::TrayIconPeer::TaskbarSize());

  ui::TrayIcon& tray = form->OptionsIcon;
  tray.SetIcon(Solid(Red));
  tray.SetActive(true);
  EXPECT_EQ(Peer(tray).IconSize(), win32::TrayIconPeer::TaskbarSize());
  EXPECT_EQ(PixelsOf(Peer(tray).IconHandle()).Side, win32::TrayIconPeer::TaskbarSize());
}

// The user changes the main display's scale: the notification area draws at another DPI (Wine
// never does, so a stand-in tells it), and the program hears of it through the messages that
// reach its top-level window.
struct StandInScale {
  static inline UINT dpi = 96;
  static UINT Dpi() { return dpi; }
  // The icons the shell was handed by modifications, in order.
  static inline std::vector<HICON> modified;
  static BOOL WINAPI Notify(DWORD message, PNOTIFYICONDATAW data) {
    if (message == NIM_MODIFY && (data->uFlags & NIF_ICON)) modified.push_back(data->hIcon);
    return Shell_NotifyIconW(message, data);
  }
  static void Install(UINT at) {
    dpi = at;
    modified.clear();
    win32::TrayIconPeer::NotificationAreaDpi = &StandInScale::Dpi;
    win32::TrayIconPeer::Notify = &StandInScale::Notify;
  }
};

TEST_F(NativeTray, BothIconsAreDrawnAgainAtTheNotificationAreasNewScale) {
  StandInScale::Install(96);
  std::vector<int> drawn;
  ui::Icon red = Solid(Red);
  red.Drawn = [&drawn](int size) {
    drawn.push_back(size);
    return ui::Picture(size, size, Red);
  };
  for (ui::TrayIcon* tray : {&form->OptionsIcon, &form->AdjustIcon}) {
    tray->SetIcon(red);
    tray->SetActive(true);
    ASSERT_EQ(Peer(*tray).IconSize(), win32::TrayIconPeer::TraySize(96));
  }
  const HWND window = win32::HandleOf(*form);
  auto* formPeer = dynamic_cast<win32::FormPeer*>(form->GetPeer());
  ASSERT_NE(formPeer, nullptr);
  RECT place{};
  ASSERT_TRUE(GetWindowRect(window, &place));
  struct Case {
    const char* what;
    UINT message;
    UINT dpi;
  };
  // Each message with the scale it brings; the window's own DPI stays (it may sit on another
  // monitor), only the notification area's counts.
  const Case cases[] = {
      {"a setting changed", WM_SETTINGCHANGE, 144},
      {"the display changed", WM_DISPLAYCHANGE, 192},
      {"the window's DPI changed", 0x02E0 /* WM_DPICHANGED */, 120},
      {"the taskbar started again", RegisterWindowMessageW(L"TaskbarCreated"), 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInScale::dpi = c.dpi;
    StandInScale::modified.clear();
    drawn.clear();
    const int size = win32::TrayIconPeer::TraySize(c.dpi);
    if (c.message == 0x02E0) {
      const UINT own = formPeer->Dpi();
      SendMessageW(window, c.message, MAKEWPARAM(own, own), reinterpret_cast<LPARAM>(&place));
    } else {
      SendMessageW(window, c.message, 0, 0);
    }
    EXPECT_EQ(drawn, (std::vector<int>{size, size}));
    for (ui::TrayIcon* tray : {&form->OptionsIcon, &form->AdjustIcon}) {
      EXPECT_EQ(Peer(*tray).IconSize(), size);
      EXPECT_EQ(PixelsOf(Peer(*tray).IconHandle()).Side, size);
      EXPECT_TRUE(ShellHolds(NameOf(*tray)));
    }
    // A new taskbar takes the icons by adding them; otherwise the shell's are replaced.
    if (c.message == WM_SETTINGCHANGE || c.message == WM_DISPLAYCHANGE || c.message == 0x02E0) {
      EXPECT_EQ(StandInScale::modified, (std::vector<HICON>{Peer(form->OptionsIcon).IconHandle(),
                                                            Peer(form->AdjustIcon).IconHandle()}));
    }
  }

  // The same scale again: nothing is drawn or handed to the shell.
  drawn.clear();
  StandInScale::modified.clear();
  SendMessageW(window, WM_SETTINGCHANGE, 0, 0);
  SendMessageW(window, WM_DISPLAYCHANGE, 0, 0);
  EXPECT_TRUE(drawn.empty());
  EXPECT_TRUE(StandInScale::modified.empty());
}

TEST_F(NativeTray, AnIconOutOfTheTrayIsMadeAtTheScaleOfTheMomentItIsShown) {
  StandInScale::Install(96);
  ui::TrayIcon& tray = form->OptionsIcon;
  tray.SetIcon(Solid(Green));
  tray.SetActive(true);
  tray.SetActive(false);
  ASSERT_FALSE(ShellHolds(NameOf(tray)));
  StandInScale::dpi = 144;
  SendMessageW(win32::HandleOf(*form), WM_SETTINGCHANGE, 0, 0);
  EXPECT_FALSE(ShellHolds(NameOf(tray))) << "a new scale brings no icon back";
  tray.SetActive(true);
  EXPECT_EQ(Peer(tray).IconSize(), win32::TrayIconPeer::TraySize(144));
  EXPECT_TRUE(AllPixelsAre(PixelsOf(Peer(tray).IconHandle()), Green));
}

// Wine has the function, but as a stub that would end the process: the system DPI stands in.
TEST(NotificationAreaDpi, WithoutTheShellsAnswerTheSystemDpiCounts) {
  EXPECT_EQ(win32::dpi::ForNotificationArea(), win32::dpi::ForSystem());
  EXPECT_EQ(win32::TrayIconPeer::TaskbarSize(),
            win32::TrayIconPeer::TraySize(win32::dpi::ForSystem()));
}

}  // namespace
