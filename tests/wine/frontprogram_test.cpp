// The program in front found for real, over windows of other processes (copies of the test
// helper under names of their own), and matched to the programs' lines that the Core Audio
// driver reads from stand-in sessions of those processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "coreaudiostandins.h"
#include "line/frontprogram.h"
#include "line/linemodel.h"
#include "mixer/audiomixer.h"
#include "mixer/endpointlines.h"
#include "mixer/mixerlines.h"
#include "settings/settings.h"
#include "support/tempfolder.h"
#include "win32/system/foreground.h"
#include "wine/messageloop.h"

namespace {

using namespace standin;

// A program's identity as the driver gives it, for the ASCII paths of this test machine.
std::string LowerAscii(const std::wstring& path) {
  std::string result;
  for (wchar_t c : path) {
    EXPECT_LT(c, 0x80) << "the test expects an ASCII path";
    result += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return result;
}

std::wstring HelperPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return (std::filesystem::path(path).parent_path() / L"wintool.exe").wstring();
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

// A process that the one given started; 0 when there is none (yet).
DWORD ChildOf(DWORD parent) {
  DWORD child = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !child;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent)
      child = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return child;
}

BOOL CALLBACK FindForeignChild(HWND child, LPARAM context) {
  auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(context);
  if (ProcessOf(child) != found->first) {
    found->second = child;
    return FALSE;
  }
  return TRUE;
}

// The process can be asked for its executable: it has finished starting.
bool Named(DWORD process) {
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (!handle) return false;
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool named = QueryFullProcessImageNameW(handle, 0, path, &size) != FALSE;
  CloseHandle(handle);
  return named;
}

// A child window of another process inside frame; null while there is none.
HWND HostedIn(HWND frame) {
  std::pair<DWORD, HWND> found{ProcessOf(frame), nullptr};
  EnumChildWindows(frame, &FindForeignChild, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

// A window of the helper in front, with what it started: "wintool front <title> [<exe> <cmd>]".
class FrontWindow {
 public:
  FrontWindow(const std::wstring& exe, const std::wstring& title, const std::wstring& childExe = {},
              const std::wstring& childCommand = {}) {
    std::wstring command = L"\"" + exe + L"\" front \"" + title + L"\"";
    if (!childExe.empty()) command += L" \"" + childExe + L"\" " + childCommand;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_))
      return;
    PumpUntil([&] {
      HWND found = FindWindowW(L"wintool front", title.c_str());
      if (found && ProcessOf(found) == info_.dwProcessId) window_ = found;
      return window_ != nullptr;
    });
  }
  ~FrontWindow() {
    if (!info_.hProcess) return;
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info_.hProcess, WaitMs) != WAIT_OBJECT_0)
      TerminateProcess(info_.hProcess, 1);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  FrontWindow(const FrontWindow&) = delete;
  FrontWindow& operator=(const FrontWindow&) = delete;

  HWND Window() const { return window_; }
  DWORD Id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_ = {};
  HWND window_ = nullptr;
};

// A process of the helper, not started by the frame, that puts a window into it: a store app in
// ApplicationFrameHost.
class HostedWindow {
 public:
  HostedWindow(const std::wstring& exe, HWND frame) : frame_(frame) {
    std::wstring command =
        L"\"" + exe + L"\" hosted " + std::to_wstring(reinterpret_cast<std::uintptr_t>(frame));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_))
      info_ = {};
  }
  // It ends with the frame's window, which is closed first.
  ~HostedWindow() {
    if (!info_.hProcess) return;
    PostMessageW(frame_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info_.hProcess, WaitMs) != WAIT_OBJECT_0)
      TerminateProcess(info_.hProcess, 1);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  HostedWindow(const HostedWindow&) = delete;
  HostedWindow& operator=(const HostedWindow&) = delete;

  DWORD Id() const { return info_.dwProcessId; }

 private:
  HWND frame_ = nullptr;
  PROCESS_INFORMATION info_ = {};
};

// The lookup over a window the test names, so that no other window can come in front meanwhile.
class WindowInFront : public platform::Foreground {
 public:
  platform::FrontPrograms ProgramIdentities() override {
    return win32::SystemForeground::IdentitiesOf(window);
  }
  HWND window = nullptr;
};

using Programs = platform::FrontPrograms;

class FrontProgramLookup : public CoreAudio {
 protected:
  void SetUp() override {
    CoreAudio::SetUp();
    speakers = AddDevice(L"Speakers", eRender);
    sessions = LastDevice()->sessions;
    // The default output, whose programs the line under control (its master) sees.
    enumerator->defaultRender = LastDevice()->id;
    ASSERT_TRUE(CopyFileW(HelperPath().c_str(), frameExe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(HelperPath().c_str(), hostedExe.c_str(), FALSE));
  }

  fakes::TempFolder folder;
  const std::wstring frameExe = (folder.Path() / L"framehost.exe").wstring();
  const std::wstring hostedExe = (folder.Path() / L"hosted.exe").wstring();
  const std::string frameId = LowerAscii(frameExe);
  const std::string hostedId = LowerAscii(hostedExe);
  FakeVolume* speakers = nullptr;
  FakeSessionManager* sessions = nullptr;
};

TEST_F(FrontProgramLookup, TheProgramInFrontIsNamedAsTheUserMeansIt) {
  {
    FrontWindow plain(frameExe, L"Plain");
    ASSERT_NE(plain.Window(), nullptr);
    EXPECT_EQ(win32::SystemForeground::IdentitiesOf(plain.Window()), (Programs{{frameId}, {}}));
    // The real foreground window, once the helper's is in front.
    win32::SystemForeground foreground;
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == plain.Window(); }));
    EXPECT_EQ(foreground.ProgramIdentities(), (Programs{{frameId}, {}}));
  }
  {
    // A store app: a process of its own puts its window into the frame.
    FrontWindow frame(frameExe, L"Frame");
    ASSERT_NE(frame.Window(), nullptr);
    HostedWindow app(hostedExe, frame.Window());
    ASSERT_TRUE(PumpUntil([&] {
      return HostedIn(frame.Window()) != nullptr && Named(ProcessOf(HostedIn(frame.Window())));
    }));
    EXPECT_EQ(ProcessOf(HostedIn(frame.Window())), app.Id());
    EXPECT_EQ(win32::SystemForeground::IdentitiesOf(frame.Window()),
              (Programs{{frameId}, {hostedId}}));
  }
  {
    // A web view: the program started the process whose window it hosts, so that is the
    // program's own.
    FrontWindow frame(frameExe, L"Frame", hostedExe, L"hosted");
    ASSERT_NE(frame.Window(), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      return HostedIn(frame.Window()) != nullptr && Named(ProcessOf(HostedIn(frame.Window())));
    }));
    EXPECT_EQ(win32::SystemForeground::IdentitiesOf(frame.Window()),
              (Programs{{frameId, hostedId}, {}}));
  }
  {
    // A browser: the window's process plays through a child without a window.
    FrontWindow browser(frameExe, L"Browser", hostedExe, L"stay");
    ASSERT_NE(browser.Window(), nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return ChildOf(browser.Id()) != 0 && Named(ChildOf(browser.Id())); }));
    EXPECT_EQ(win32::SystemForeground::IdentitiesOf(browser.Window()),
              (Programs{{frameId, hostedId}, {}}));
  }
  // This program's own window, the desktop, and no window: no program.
  HWND own = CreateWindowExW(0, L"STATIC", L"own", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(win32::SystemForeground::IdentitiesOf(own).Empty());
  DestroyWindow(own);
  EXPECT_TRUE(win32::SystemForeground::IdentitiesOf(GetDesktopWindow()).Empty());
  EXPECT_TRUE(win32::SystemForeground::IdentitiesOf(nullptr).Empty());
}

TEST_F(FrontProgramLookup, AHotKeyChangesTheLineOfTheProgramInFront) {
  enum class Second {
    StoreApp,  // a process of its own with a window in the frame
    WebView,   // started by the frame, with a window in it
    Helper,    // started by the frame, no window
  };
  struct Case {
    const char* what;
    Second second;
    bool frameHasSession;
    bool secondHasSession;
    bool secondChanges;  // else the frame's line changes
  };
  const Case cases[] = {
      {"a store app, whose frame plays nothing", Second::StoreApp, false, true, true},
      {"a program that plays, hosting another's window that plays", Second::StoreApp, true, true,
       false},
      {"a program that plays, with a web view that plays", Second::WebView, true, true, false},
      {"a program that plays nothing, with a web view that plays", Second::WebView, false, true,
       true},
      {"a browser playing from its child", Second::Helper, false, true, true},
      {"a plain program", Second::Helper, true, false, false},
  };
  const std::int32_t step = Settings.VolumeStep;
  Settings.VolumeStep = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool started = c.second != Second::StoreApp;
    FrontWindow front(frameExe, L"Frame", started ? hostedExe : std::wstring(),
                      c.second == Second::WebView ? L"hosted" : L"stay");
    ASSERT_NE(front.Window(), nullptr);
    std::unique_ptr<HostedWindow> app;
    if (!started) app = std::make_unique<HostedWindow>(hostedExe, front.Window());
    DWORD second = 0;
    ASSERT_TRUE(PumpUntil([&] {
      second = started ? ChildOf(front.Id()) : app->Id();
      // A window counts once it is in the frame.
      const bool inFrame = c.second == Second::Helper || HostedIn(front.Window());
      return second != 0 && Named(second) && inFrame;
    }));
    FakeSession* frameSession = c.frameHasSession ? sessions->Add(front.Id(), L"Frame") : nullptr;
    FakeSession* secondSession = c.secondHasSession ? sessions->Add(second, L"Hosted") : nullptr;
    ASSERT_TRUE(Create());
    {
      mixer::EndpointLines mixer(*driver, nullptr);
      TLineModel line(mixer);
      TxMixerControls master;
      master.Connection = -1;
      line.Control(master);
      WindowInFront foreground;
      foreground.window = front.Window();
      TFrontProgram target(line, mixer, &foreground);
      target.Enabled = true;
      const auto program = target.Target();
      ASSERT_TRUE(program.has_value());
      EXPECT_EQ(program->Id.Program, c.secondChanges ? hostedId : frameId);
      target.StepVolume(-1, LineSource::HotKey);
      FakeSession* changed = c.secondChanges ? secondSession : frameSession;
      FakeSession* unchanged = c.secondChanges ? frameSession : secondSession;
      EXPECT_LT(changed->master, 1.0f);
      if (unchanged) {
        EXPECT_EQ(unchanged->master, 1.0f);
      }
      // The line under control stays as it was.
      EXPECT_EQ(speakers->master, 0.5f);
      EXPECT_EQ(line.Volume(), 50);
    }
    driver.reset();
    sessions->Clear();
  }
  Settings.VolumeStep = step;
}

}  // namespace
