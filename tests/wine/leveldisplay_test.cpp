// The on-screen level display's window for real: its styles, that it leaves the foreground and the
// focus alone, its place and size for a monitor's DPI, its colours under high contrast, the native
// timer that hides it; and, through the real Core Audio layer, that the program's own writes
// reported back never show it as another program's change.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "annotationstandins.h"
#include "coreaudiostandins.h"
#include "mixer/audiomixer.h"
#include "mixer/endpointlines.h"
#include "mixer/mixerlines.h"
#include "osd/leveldisplay.h"
#include "support/linerecorder.h"
#include "support/numberedline.h"
#include "support/simmixer.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/placement.h"
#include "win32/peers/backend.h"
#include "win32/peers/osdwindowpeer.h"

#include "wine/messageloop.h"

namespace {

const TxMixerControls MasterLine =
    NumberedLine(0, 0, -1, "Sim Codec 97", "Volume Control", "Master Volume");

struct Codec : sim::SimMixerDriver {
  Codec() { Devices = {sim::ClassicCodec()}; }
};

class DisplayForm : public ui::Form {
 public:
  explicit DisplayForm(TLineModel& line) : ui::Form("DisplayForm"), Display(*this, line) {}
  ~DisplayForm() override { Destroying(); }

  TLevelDisplay Display;
};

class NativeLevelDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    line.Control(MasterLine);
    form = std::make_unique<DisplayForm>(line);
    ui::App().CreateForm(*form);
    // The pointer where Wine and the X server agree on it.
    SetCursorPos(100, 100);
  }
  void TearDown() override {
    form.reset();
    ui::App().Reset();
    win32::OsdWindowPeer::MonitorDpi = standardDpi;
    win32::OsdWindowPeer::HighContrast = &win32::OsdWindowPeer::SystemHighContrast;
    win32::OsdWindowPeer::NotificationState = &SHQueryUserNotificationState;
    win32::OsdWindowPeer::Position = &SetWindowPos;
    StandInAnnotations::Uninstall();
  }

  // Brings the display up as a hot key does.
  HWND ShowByHotKey() {
    line.SetVolume(line.Volume() == 50 ? 60 : 50, LineSource::HotKey);
    PumpPending();
    return win32::HandleOf(form->Display.Window);
  }
  win32::OsdWindowPeer& Peer() {
    return dynamic_cast<win32::OsdWindowPeer&>(*form->Display.Window.GetPeer());
  }

  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  Codec driver;
  mixer::MixerLines mixer{driver, nullptr};
  TLineModel line{mixer};
  std::unique_ptr<DisplayForm> form;
  const win32::OsdWindowPeer::MonitorDpiFunction standardDpi = win32::OsdWindowPeer::MonitorDpi;
};

TEST_F(NativeLevelDisplay, AQuietTopmostWindowThatClicksGoThrough) {
  EXPECT_EQ(win32::HandleOf(form->Display.Window), nullptr) << "made when first shown";
  const HWND hwnd = ShowByHotKey();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  const DWORD styles[] = {WS_EX_NOACTIVATE, WS_EX_TOOLWINDOW, WS_EX_TOPMOST, WS_EX_TRANSPARENT,
                          WS_EX_LAYERED};
  for (const DWORD style : styles) {
    EXPECT_EQ(exStyle & style, style) << std::hex << style;
  }
  EXPECT_EQ(exStyle & WS_EX_APPWINDOW, 0u) << "not in the taskbar";
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), nullptr);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_CAPTION, 0u);
  EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(5, 5)), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(hwnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags));
  EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));
  EXPECT_EQ(alpha, win32::OsdWindowPeer::Opacity);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[128] = L"";
  GetWindowTextW(hwnd, text, 128);
  return text;
}

// Its window text is what it shows, for screen readers and for whoever asks the window.
TEST_F(NativeLevelDisplay, ItsTextIsTheNameAndTheValueShown) {
  const HWND hwnd = ShowByHotKey();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(TextOf(hwnd), L"Sim Codec 97 " + std::to_wstring(line.Volume()) + L"%");
  line.SetVolume(line.Volume() + 1, LineSource::Wheel);  // updated in place
  PumpPending();
  EXPECT_EQ(TextOf(hwnd), L"Sim Codec 97 " + std::to_wstring(line.Volume()) + L"%");
  // A line with the device beside its name, and the balance in place of the level.
  ui::OsdContent content;
  content.Shows = ui::OsdContent::Kind::Balance;
  content.Title = "CD Audio";
  content.Detail = "Sim Codec 97";
  content.Value = "L 100 | R 67";
  form->Display.Window.Show(content);
  PumpPending();
  EXPECT_EQ(TextOf(hwnd), L"CD Audio Sim Codec 97 L 100 | R 67");
}

// A window below the display, which counts the clicks it gets.
LRESULT CALLBACK BelowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, GetWindowLongPtrW(hwnd, GWLP_USERDATA) + 1);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(NativeLevelDisplay, AClickOnItReachesTheWindowBelow) {
  const HWND hwnd = ShowByHotKey();
  RECT r{};
  ASSERT_TRUE(GetWindowRect(hwnd, &r));
  WNDCLASSW wc{};
  wc.lpfnWndProc = &BelowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"LevelDisplayTest.Below";
  RegisterClassW(&wc);
  const HWND below = CreateWindowExW(
      0, wc.lpszClassName, L"below", WS_POPUP | WS_VISIBLE, r.left - 20, r.top - 20,
      r.right - r.left + 40, r.bottom - r.top + 40, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(below, nullptr);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(WindowFromPoint(centre), below);
  SetCursorPos(centre.x, centre.y);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
  EXPECT_TRUE(PumpUntil([&] { return GetWindowLongPtrW(below, GWLP_USERDATA) == 1; }));
  EXPECT_NE(GetForegroundWindow(), hwnd);
  DestroyWindow(below);
}

TEST_F(NativeLevelDisplay, ShowingAndUpdatingItLeaveTheForegroundAndTheFocusAlone) {
  const HWND front =
      CreateWindowExW(0, L"STATIC", L"front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  const HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 24, front,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  SetForegroundWindow(front);
  SetFocus(edit);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == front && GetFocus() == edit; }));

  const HWND hwnd = ShowByHotKey();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }));
  line.SetVolume(line.Volume() + 1, LineSource::Wheel);  // updated in place
  PumpPending();
  EXPECT_EQ(GetForegroundWindow(), front);
  EXPECT_EQ(GetActiveWindow(), front);
  EXPECT_EQ(GetFocus(), edit);
  DestroyWindow(front);
}

// When the active window hides, the system activates another window; never the display.
TEST_F(NativeLevelDisplay, NotActivatedInPlaceOfAWindowThatHides) {
  const HWND front =
      CreateWindowExW(0, L"STATIC", L"front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(front);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == front; }));
  const HWND hwnd = ShowByHotKey();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  ShowWindow(front, SW_HIDE);
  PumpPending();
  EXPECT_NE(GetForegroundWindow(), hwnd);
  EXPECT_NE(GetActiveWindow(), hwnd);
  DestroyWindow(front);
}

// The native timer counts the time: nothing but the window's messages is needed to hide it.
TEST_F(NativeLevelDisplay, TheTimerHidesItAndStops) {
  const HWND hwnd = ShowByHotKey();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  ASSERT_TRUE(PumpUntil([&] { return !form->Display.Window.Visible(); }));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_FALSE(form->Display.Timer.Enabled());
  // Shown again, the same window comes back.
  EXPECT_EQ(ShowByHotKey(), hwnd);
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(NativeLevelDisplay, SizedAndPlacedForTheDpiOfItsMonitor) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const ui::Rect area{work.left, work.top, work.right - work.left, work.bottom - work.top};
  for (const UINT dpi : {96u, 144u, 192u}) {
    SCOPED_TRACE(dpi);
    static UINT asked;
    asked = dpi;
    win32::OsdWindowPeer::MonitorDpi = [](HMONITOR) { return asked; };
    form->Display.Window.Hide();
    const HWND hwnd = ShowByHotKey();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(Peer().Dpi(), dpi);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    const int width = MulDiv(ui::OsdWindow::Width, static_cast<int>(dpi), 96);
    const int height = MulDiv(ui::OsdWindow::Height, static_cast<int>(dpi), 96);
    const ui::Rect want = ui::PlaceOsd(area, ui::TaskbarEdge::Bottom, width, height,
                                       MulDiv(ui::OsdWindow::Margin, static_cast<int>(dpi), 96),
                                       ui::OsdPlace::BottomCentre);
    EXPECT_EQ((ui::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}), want);
  }
}

TEST_F(NativeLevelDisplay, OpaqueUnderHighContrast) {
  win32::OsdWindowPeer::HighContrast = [] { return true; };
  const HWND hwnd = ShowByHotKey();
  BYTE alpha = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 255);
  // Off again, the next appearance is translucent.
  win32::OsdWindowPeer::HighContrast = [] { return false; };
  form->Display.Window.Hide();
  ShowByHotKey();
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, win32::OsdWindowPeer::Opacity);
}

// The shell's word on the screen, as the tests set it; Wine's always accepts notifications.
struct StandInScreen {
  static inline HRESULT answer = S_OK;
  static inline QUERY_USER_NOTIFICATION_STATE state = QUNS_ACCEPTS_NOTIFICATIONS;
  static HRESULT WINAPI Query(QUERY_USER_NOTIFICATION_STATE* now) {
    *now = state;
    return answer;
  }
  static void Install(QUERY_USER_NOTIFICATION_STATE now, HRESULT result = S_OK) {
    state = now;
    answer = result;
    win32::OsdWindowPeer::NotificationState = &Query;
  }
};

// Counts each time the display is put on top of the topmost windows, and puts it there.
struct TopmostCount {
  static inline int count = 0;
  static BOOL WINAPI Position(HWND hwnd, HWND after, int x, int y, int width, int height,
                              UINT flags) {
    if (after == HWND_TOPMOST && !(flags & SWP_NOZORDER)) ++count;
    return SetWindowPos(hwnd, after, x, y, width, height, flags);
  }
  static void Install() {
    count = 0;
    win32::OsdWindowPeer::Position = &Position;
  }
};

// Over an exclusive full-screen game or a presentation the display stays away while the level
// changes all the same; in every other state, and when the shell does not answer, it comes up.
TEST_F(NativeLevelDisplay, StaysAwayOverAFullScreenGameOrAPresentation) {
  struct Case {
    const char* label;
    QUERY_USER_NOTIFICATION_STATE state;
    HRESULT answer;
    bool shown;
  };
  const Case cases[] = {
      {"a Direct3D program full screen", QUNS_RUNNING_D3D_FULL_SCREEN, S_OK, false},
      {"presentation mode", QUNS_PRESENTATION_MODE, S_OK, false},
      {"a full-screen video", QUNS_BUSY, S_OK, true},
      {"nothing in the way", QUNS_ACCEPTS_NOTIFICATIONS, S_OK, true},
      {"screen saver or locked", QUNS_NOT_PRESENT, S_OK, true},
      {"quiet time", QUNS_QUIET_TIME, S_OK, true},
      {"a store app", static_cast<QUERY_USER_NOTIFICATION_STATE>(7), S_OK, true},
      {"a state unknown today", static_cast<QUERY_USER_NOTIFICATION_STATE>(42), S_OK, true},
      {"the shell does not answer", QUNS_RUNNING_D3D_FULL_SCREEN, E_FAIL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StandInScreen::Install(c.state, c.answer);
    form->Display.Window.Hide();
    const int before = line.Volume();
    ShowByHotKey();
    EXPECT_NE(line.Volume(), before) << "the level changes whatever the screen";
    EXPECT_TRUE(form->Display.Window.Visible());
    EXPECT_EQ(Peer().Shown(), c.shown);
    const HWND hwnd = win32::HandleOf(form->Display.Window);
    EXPECT_EQ(hwnd != nullptr && IsWindowVisible(hwnd), c.shown);
  }
}

// A full-screen game that takes the screen while the display is up takes the display away at the
// next change; once the game is gone, the next change brings it back.
TEST_F(NativeLevelDisplay, AGameThatTakesTheScreenTakesTheDisplayAwayUntilItLeaves) {
  StandInScreen::Install(QUNS_ACCEPTS_NOTIFICATIONS);
  const HWND hwnd = ShowByHotKey();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  StandInScreen::state = QUNS_RUNNING_D3D_FULL_SCREEN;
  line.SetVolume(line.Volume() + 1, LineSource::Wheel);
  PumpPending();
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(form->Display.Window.Visible()) << "its time runs as before";
  StandInScreen::state = QUNS_ACCEPTS_NOTIFICATIONS;
  line.SetVolume(line.Volume() + 1, LineSource::Wheel);
  PumpPending();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(TextOf(hwnd), L"Sim Codec 97 " + std::to_wstring(line.Volume()) + L"%");
}

// It goes on top when it appears, not at every step of a ramp: a window put above an exclusive
// full-screen program again and again costs it its place.
TEST_F(NativeLevelDisplay, GoesOnTopOnceEachTimeItAppears) {
  TopmostCount::Install();
  const HWND hwnd = ShowByHotKey();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(TopmostCount::count, 1);
  // The steps of a ramp update it in place.
  for (int i = 0; i < 5; ++i) {
    line.SetVolume(line.Volume() + 2, LineSource::Ramp);
    PumpPending();
  }
  EXPECT_EQ(TextOf(hwnd), L"Sim Codec 97 " + std::to_wstring(line.Volume()) + L"%");
  EXPECT_EQ(TopmostCount::count, 1);
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // Hidden and shown again: on top once more.
  form->Display.Window.Hide();
  PumpPending();
  ASSERT_FALSE(IsWindowVisible(hwnd));
  ShowByHotKey();
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_EQ(TopmostCount::count, 2);
}

// Its window never has the focus, so it is a live region: annotated as polite, and each new text
// (and each appearance) is told to the readers by EVENT_OBJECT_LIVEREGIONCHANGED, which an
// in-process WinEvent hook receives as a screen reader's would.
TEST_F(NativeLevelDisplay, ALiveRegionThatTellsEachNewText) {
  StandInAnnotations::Install();
  WinEventWatch watch(win32::Annotations::LiveRegionChangedEvent);
  ASSERT_TRUE(watch.Hooked());
  const HWND hwnd = ShowByHotKey();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(StandInAnnotations::ValuesOf(hwnd, win32::Annotations::LiveSettingProperty),
            std::vector<std::wstring>{L"1"})
      << "polite, once for the window";
  const WinEventWatch::Event told{hwnd, OBJID_CLIENT, CHILDID_SELF};
  ASSERT_TRUE(PumpUntil([&] { return watch.heard.size() == 1; }));
  EXPECT_EQ(watch.heard.front(), told);

  // A change that leaves the text as it is (the level picture's silence alone) tells nothing; the
  // next new text does, once.
  ui::OsdContent silent = form->Display.Window.Content();
  silent.Silent = !silent.Silent;
  form->Display.Window.Show(silent);
  line.SetVolume(line.Volume() + 1, LineSource::Wheel);
  ASSERT_TRUE(PumpUntil([&] { return watch.heard.size() >= 2; }));
  EXPECT_EQ(watch.heard.back(), told);

  // Over a presentation the display stays away and says nothing; shown again, it speaks.
  StandInScreen::Install(QUNS_PRESENTATION_MODE);
  line.SetVolume(line.Volume() + 1, LineSource::Wheel);
  PumpPending();
  StandInScreen::state = QUNS_ACCEPTS_NOTIFICATIONS;
  line.SetVolume(line.Volume() + 1, LineSource::Wheel);
  ASSERT_TRUE(PumpUntil([&] { return watch.heard.size() >= 3; }));
  // The hook's events come through this thread's queue, which each pump empties: had the silent
  // change or the presentation told anything, it would be here by now.
  PumpPending();
  EXPECT_EQ(watch.heard, (std::vector<WinEventWatch::Event>{told, told, told}));

  // The annotation goes with the window.
  form.reset();
  EXPECT_EQ(StandInAnnotations::cleared,
            (std::vector<Annotation>{{hwnd, win32::Annotations::LiveSettingProperty, L""}}));
}

// Without the annotation service (or with Wine's, which refuses every annotation) the display
// shows and tells its changes all the same, and nothing is cleared that was never set.
TEST_F(NativeLevelDisplay, WithoutTheAnnotationServiceItStillShowsAndTells) {
  struct Case {
    const char* label;
    bool standIn;
  };
  for (const Case& c : {Case{"a refusing service", true}, Case{"the system's own", false}}) {
    SCOPED_TRACE(c.label);
    if (c.standIn) {
      StandInAnnotations::Install();
      StandInAnnotations::refusing = true;
    } else {
      StandInAnnotations::Uninstall();
    }
    form.reset();
    form = std::make_unique<DisplayForm>(line);
    ui::App().CreateForm(*form);
    WinEventWatch watch(win32::Annotations::LiveRegionChangedEvent);
    const HWND hwnd = ShowByHotKey();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(PumpUntil([&] { return watch.heard.size() == 1; }));
    form.reset();
    EXPECT_TRUE(StandInAnnotations::cleared.empty());
  }
}

// What Wine's own layers give (docs/wine.md): the shell accepts notifications, and the annotation
// service is made but annotates nothing, which the program takes as no service.
TEST(SystemAccessibility, WineAcceptsNotificationsAndMakesAServiceThatAnnotatesNothing) {
  EXPECT_EQ(win32::OsdWindowPeer::ScreenNow(), ui::ScreenState::AcceptsNotifications);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IAccPropServices* services = nullptr;
  ASSERT_EQ(win32::Annotations::SystemServices(&services), S_OK);
  ASSERT_NE(services, nullptr);
  const HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(services->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                     PROPID_ACC_NAME, L"x"),
            E_NOTIMPL);
  services->Release();
  EXPECT_FALSE(win32::Annotations::SetNumber(hwnd, win32::Annotations::LiveSettingProperty,
                                             win32::Annotations::Polite));
  DestroyWindow(hwnd);
  if (SUCCEEDED(com)) CoUninitialize();
}

// Core Audio says who made each change by the context a write passes: the program's own write
// reported back is never another program's, even when the endpoint keeps another level.
class CoreAudioDisplay : public standin::CoreAudio {};

TEST_F(CoreAudioDisplay, TheProgramsOwnWritesReportedBackDoNotShowIt) {
  standin::FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  ASSERT_TRUE(Create());
  mixer::EndpointLines audio{*driver, nullptr};
  TLineModel model{audio};
  model.Control(NumberedLine(2, 0, -1, "Speakers", "Playback", "Master Volume"));
  ui::Form window{"Window"};
  TLevelDisplay display{window, model, {false, true, ui::OsdPlace::BottomCentre}};
  fakes::LineRecorder recorder;
  model.Subscribe(recorder);
  const auto reports = [&] {
    return std::count_if(recorder.told.begin(), recorder.told.end(),
                         [](const fakes::Told& t) { return t.Source == LineSource::Report; });
  };

  model.SetVolume(40, LineSource::Panel);
  ASSERT_FALSE(speakers->contexts.empty());
  // The endpoint keeps a step of its own near the level written (the stand-in keeps the master
  // and the channels apart).
  speakers->master = 0.41f;
  speakers->levels = {0.41f, 0.41f};
  speakers->ReportFromAnotherThread(speakers->contexts.back());
  ASSERT_TRUE(PumpUntil([&] { return reports() == 1; }));
  EXPECT_EQ(model.Volume(), 41);
  EXPECT_FALSE(model.ChangedElsewhere());
  EXPECT_FALSE(display.Window.Visible());

  speakers->master = 0.7f;
  speakers->levels = {0.7f, 0.7f};
  speakers->ReportFromAnotherThread(GUID_NULL);
  ASSERT_TRUE(PumpUntil([&] { return reports() == 2; }));
  EXPECT_TRUE(model.ChangedElsewhere());
  EXPECT_TRUE(display.Window.Visible());
  EXPECT_EQ(display.Window.Content().Value, "70%");
  model.Unsubscribe(recorder);
}

}  // namespace
