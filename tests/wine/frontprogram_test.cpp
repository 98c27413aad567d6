// The program in front found for real, over windows of other processes (copies of the test
// helper under names of their own), and matched to the programs' lines that the Core Audio
// driver reads from stand-in sessions of those processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <filesystem>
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

// The lookup over a window the test names, so that no other window can come in front meanwhile.
class WindowInFront : public platform::Foreground {
 public:
  std::vector<std::string> ProgramIdentities() override {
    return win32::SystemForeground::IdentitiesOf(window);
  }
  HWND window = nullptr;
};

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
    EXPECT_EQ(win32::SystemForeground::IdentitiesOf(plain.Window()),
              std::vector<std::string>{frameId});
    // The real foreground window, once the helper's is in front.
    win32::SystemForeground foreground;
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == plain.Window(); }));
    EXPECT_EQ(foreground.ProgramIdentities(), std::vector<std::string>{frameId});
  }
  {
    // A store app: the frame's process hosts a window of its child's.
    FrontWindow frame(frameExe, L"Frame", hostedExe, L"hosted");
    ASSERT_NE(frame.Window(), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      return HostedIn(frame.Window()) != nullptr && Named(ProcessOf(HostedIn(frame.Window())));
    }));
    EXPECT_EQ(win32::SystemForeground::IdentitiesOf(frame.Window()),
              (std::vector<std::string>{hostedId, frameId}));
  }
  {
    // A browser: the window's process plays through a child without a window.
    FrontWindow browser(frameExe, L"Browser", hostedExe, L"stay");
    ASSERT_NE(browser.Window(), nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return ChildOf(browser.Id()) != 0 && Named(ChildOf(browser.Id())); }));
    EXPECT_EQ(win32::SystemForeground::IdentitiesOf(browser.Window()),
              (std::vector<std::string>{frameId, hostedId}));
  }
  // This program's own window, the desktop, and no window: no program.
  HWND own = CreateWindowExW(0, L"STATIC", L"own", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(win32::SystemForeground::IdentitiesOf(own).empty());
  DestroyWindow(own);
  EXPECT_TRUE(win32::SystemForeground::IdentitiesOf(GetDesktopWindow()).empty());
  EXPECT_TRUE(win32::SystemForeground::IdentitiesOf(nullptr).empty());
}

TEST_F(FrontProgramLookup, AHotKeyChangesTheLineOfTheProgramInFront) {
  struct Case {
    const char* what;
    const wchar_t* title;
    const wchar_t* childCommand;
    bool frameHasSession;
    bool hostedChanges;  // else the frame's line changes
  };
  const Case cases[] = {
      {"a hosted store app", L"Frame", L"hosted", true, true},
      {"a browser playing from its child", L"Browser", L"stay", false, true},
      {"a plain program", L"Plain", L"stay", true, false},
  };
  const std::int32_t step = Settings.VolumeStep;
  Settings.VolumeStep = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrontWindow front(frameExe, c.title, hostedExe, c.childCommand);
    ASSERT_NE(front.Window(), nullptr);
    DWORD hosted = 0;
    ASSERT_TRUE(PumpUntil([&] {
      hosted = ChildOf(front.Id());
      // A store app counts once its window is in the frame.
      const bool inFrame = std::wstring(c.childCommand) != L"hosted" || HostedIn(front.Window());
      return hosted != 0 && Named(hosted) && inFrame;
    }));
    // The plain program's child makes no sound.
    FakeSession* frameSession = c.frameHasSession ? sessions->Add(front.Id(), L"Frame") : nullptr;
    FakeSession* hostedSession = c.hostedChanges ? sessions->Add(hosted, L"Hosted") : nullptr;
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
      EXPECT_EQ(program->Id.Program, c.hostedChanges ? hostedId : frameId);
      target.StepVolume(-1, LineSource::HotKey);
      FakeSession* changed = c.hostedChanges ? hostedSession : frameSession;
      EXPECT_LT(changed->master, 1.0f);
      if (c.hostedChanges && frameSession) {
        EXPECT_EQ(frameSession->master, 1.0f);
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
