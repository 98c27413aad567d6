// The global hot keys registered for real with the system, on the main window.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "support/simmixer.h"
#include "tray/hotkeys.h"
#include "wine/messageloop.h"
#include "wine/nativewindow.h"

namespace {

constexpr UINT CtrlAlt = MOD_CONTROL | MOD_ALT;

// Whether some other window holds the combination: a probe window of ours is refused it.
bool HeldByAnother(UINT modifiers, UINT key) {
  HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  const BOOL got = RegisterHotKey(probe, 99, modifiers, key);
  const DWORD error = GetLastError();
  if (got) UnregisterHotKey(probe, 99);
  DestroyWindow(probe);
  return !got && error == ERROR_HOTKEY_ALREADY_REGISTERED;
}

// Another program holding a combination, as the test helper beside this executable does.
class Holder {
 public:
  Holder(UINT modifiers, UINT key) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE write = nullptr;
    if (!CreatePipe(&read_, &write, &inherited, 0)) return;
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"wintool.exe hotkey-hold " + std::to_wstring(modifiers) + L" " +
                           std::to_wstring(key) + L" 60000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process_)) {
      CloseHandle(process_.hThread);
      // Its window is there before the combination is registered; it says when it holds it.
      PumpUntil([this] { return Said("held") || Exited(); });
      held_ = Said("held");
    }
    CloseHandle(write);
  }
  ~Holder() {
    Release();
    if (read_) CloseHandle(read_);
  }
  void Release() {
    if (!process_.hProcess) return;
    if (HWND h = FindWindowW(L"Static", L"hotkey holder")) PostMessageW(h, WM_CLOSE, 0, 0);
    // Gone, and its combination with it.
    if (WaitForSingleObject(process_.hProcess, WaitMs) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, WaitMs);
    }
    CloseHandle(process_.hProcess);
    process_.hProcess = nullptr;
  }
  // Running and holding its combination.
  bool Started() const { return process_.hProcess != nullptr && held_; }

 private:
  // Whether the helper's output so far holds word.
  bool Said(const char* word) {
    DWORD available = 0;
    while (PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[256];
      DWORD got = 0;
      if (!ReadFile(read_, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) ||
          got == 0)
        break;
      output_.append(buffer, got);
    }
    return output_.find(word) != std::string::npos;
  }
  bool Exited() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

  PROCESS_INFORMATION process_{};
  HANDLE read_ = nullptr;
  std::string output_;
  bool held_ = false;
};

class NativeHotKeys : public NativeWindowTest<sim::SimMixerDriver> {
 protected:
  void PrepareDriver() override { driver.Devices = {sim::ClassicCodec()}; }
  void PrepareSettings() override {
    Settings.VolumeStep = 5;
    Settings.HotKey(1).Enabled = true;  // Ctrl + Alt + Up
  }
};

TEST_F(NativeHotKeys, AnEnabledEntryIsRegisteredAndItsReportMovesTheVolume) {
  EXPECT_TRUE(Settings.HotKey(1).Enabled);
  EXPECT_TRUE(HeldByAnother(CtrlAlt, VK_UP));
  EXPECT_FALSE(HeldByAnother(CtrlAlt, VK_DOWN));  // entry 2 is disabled

  ASSERT_EQ(form->VolumeSlider.Value(), 75);
  PostMessageW(hwnd, WM_HOTKEY, 1, MAKELPARAM(CtrlAlt, VK_UP));
  ASSERT_TRUE(PumpUntil([&] { return form->VolumeSlider.Value() == 80; }));
  EXPECT_EQ(driver.ValuesOf(0, 1), (std::vector<std::uint32_t>{52428, 52428}));
  PostMessageW(hwnd, WM_HOTKEY, 5, 0);  // balance to the centre: already there, nothing written
  const auto writes = driver.Sets.size();
  PumpPending();  // posted to this thread: handled now
  EXPECT_EQ(driver.Sets.size(), writes);

  // Closing the window releases the combination.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(HeldByAnother(CtrlAlt, VK_UP));
}

class NativeHotKeysHeldElsewhere : public NativeHotKeys {
 protected:
  void PrepareSettings() override {
    NativeHotKeys::PrepareSettings();
    Settings.HotKey(3).Enabled = true;  // Ctrl + Alt + Left, which another program holds
    holder = std::make_unique<Holder>(CtrlAlt, VK_LEFT);
  }
  std::unique_ptr<Holder> holder;
};

TEST_F(NativeHotKeysHeldElsewhere, ARefusedCombinationIsSwitchedOffSilently) {
  ASSERT_TRUE(holder->Started());
  EXPECT_TRUE(Settings.HotKey(1).Enabled);
  EXPECT_FALSE(Settings.HotKey(3).Enabled);
  EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);  // no message

  // Asked again, the system still says no; once the other program lets go, yes.
  EXPECT_FALSE(form->HotKeys.RegisterHotKeyEntry(3));
  holder->Release();
  EXPECT_TRUE(form->HotKeys.RegisterHotKeyEntry(3));
  EXPECT_TRUE(HeldByAnother(CtrlAlt, VK_LEFT));
  form->HotKeys.UnregisterHotKeyEntry(3);
  EXPECT_FALSE(HeldByAnother(CtrlAlt, VK_LEFT));
}

}  // namespace
