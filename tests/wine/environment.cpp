// One tray icon of the test run's own for the whole run. Without it Wine hides its tray window
// whenever the last icon of a test goes, and shows it again for the next, about 2 s each time.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include "wine/messageloop.h"

namespace {

class KeepTrayShown : public ::testing::Environment {
 public:
  void SetUp() override {
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    NOTIFYICONDATAW data = Data();
    data.uFlags = NIF_ICON;
    data.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    // On a new prefix the shell may still be starting: asked until its tray takes the icon.
    PumpUntil([&] { return Shell_NotifyIconW(NIM_ADD, &data) != FALSE; });
  }
  void TearDown() override {
    NOTIFYICONDATAW data = Data();
    Shell_NotifyIconW(NIM_DELETE, &data);
    DestroyWindow(window_);
  }

 private:
  NOTIFYICONDATAW Data() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = 0x4B45;
    return data;
  }
  HWND window_ = nullptr;
};

const auto* const keepTrayShown = ::testing::AddGlobalTestEnvironment(new KeepTrayShown);

}  // namespace
