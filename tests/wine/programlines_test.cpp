// The real main window over audio endpoints with programs playing, standing in for a Windows
// desktop (Wine gives no endpoint volume): the programs appear as lines of their devices in the
// native tree, and a chosen program's line drives that program's volume.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mixer/endpoints.h"
#include "support/endpointfakes.h"
#include "win32/peers/backend.h"
#include "wine/messageloop.h"
#include "wine/nativewindow.h"
#include "wine/standindesktop.h"

namespace {

using namespace endpointfakes;

std::shared_ptr<EndpointState> Endpoint(const char* id, const char* name,
                                        EndpointFlow flow = EndpointFlow::Render) {
  auto state = NewState(name, flow, 2);
  state->id = id;
  return state;
}

std::shared_ptr<EndpointState> Program(const char* path, const char* name, float level) {
  auto state = NewState(name, EndpointFlow::Render, 2);
  state->id = path;
  state->levels = {level, level};
  state->master = level;
  return state;
}

// A desktop with speakers (the default), USB headphones and a monitor, a microphone, and four
// programs playing through the speakers.
std::shared_ptr<SourceState> Desktop() {
  auto system = std::make_shared<SourceState>();
  auto speakers = Endpoint("{0.0.0.00000000}.{1}", "Speakers (Realtek Audio)");
  speakers->sessions = {Program("c:\\program files\\music\\music.exe", "Music Player", 0.6f),
                        Program("c:\\program files\\browser\\browser.exe", "Web Browser", 0.8f),
                        Program("c:\\program files\\calls\\calls.exe", "Video Call", 0.4f),
                        Program(mixer::SystemSoundsId, "System Sounds", 0.5f)};
  system->endpoints = {
      speakers, Endpoint("{0.0.0.00000000}.{2}", "Headphones (USB Audio)"),
      Endpoint("{0.0.0.00000000}.{3}", "DELL U2720Q (HDMI)"),
      Endpoint("{0.0.1.00000000}.{4}", "Microphone (Realtek Audio)", EndpointFlow::Capture)};
  system->defaultOutput = speakers->id;
  system->defaultInput = system->endpoints.back()->id;
  return system;
}

// The window's picture as a 24-bit BMP file.
bool SaveWindowPicture(HWND window, const std::string& path) {
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HDC source = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != FALSE;
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(window, source);
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD size = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + size;
  bool written = false;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    written = copied && std::fwrite(&file, sizeof file, 1, out) == 1 &&
              std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
              std::fwrite(bits, size, 1, out) == 1;
    written = std::fclose(out) == 0 && written;
  }
  DeleteObject(bitmap);
  return written;
}

class ProgramLines : public NativeWindowTest<StandInDesktop<Desktop>> {};

TEST_F(ProgramLines, ProgramsAreLinesOfTheirDeviceAndTheChosenOneIsControlled) {
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return InFront(hwnd); }));
  HWND tree = win32::HandleOf(form->TreeView);
  ASSERT_TRUE(IsWindow(tree));
  for (const wchar_t* name :
       {L"Default output - Speakers (Realtek Audio)", L"Music Player", L"Web Browser",
        L"Video Call", L"System Sounds", L"Headphones (USB Audio)",
        L"Default input - Microphone (Realtek Audio)"})
    EXPECT_NE(FindItem(tree, TreeView_GetRoot(tree), name), nullptr) << name;

  // Choose the music player under the speakers themselves (the second "Music Player").
  HTREEITEM speakers = FindItem(tree, TreeView_GetRoot(tree), L"Speakers (Realtek Audio)");
  ASSERT_NE(speakers, nullptr);
  TreeView_Expand(tree, speakers, TVE_EXPAND);
  HTREEITEM music = FindItem(tree, TreeView_GetChild(tree, speakers), L"Music Player");
  ASSERT_NE(music, nullptr);
  TreeView_SelectItem(tree, music);
  TreeView_EnsureVisible(tree, music);
  RECT r;
  ASSERT_TRUE(TreeView_GetItemRect(tree, music, &r, TRUE));
  const LPARAM point = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Selected above: a real first press would start the control's drag detection, which waits
  // for a button no one holds.
  SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  SendMessageW(tree, WM_LBUTTONUP, 0, point);
  EXPECT_TRUE(PumpUntil([&] { return form->Line.CurrentLine().ConnectionName == "Music Player"; }));
  ASSERT_EQ(form->Line.CurrentLine().ConnectionName, "Music Player");
  EXPECT_EQ(form->Line.CurrentLine().MixerName, "Speakers (Realtek Audio)");
  EXPECT_EQ(form->VolumeSlider.Value(), 60);
  form->VolumeSlider.SetValue(45);
  const auto& player = driver.system->endpoints.front()->sessions.front();
  EXPECT_NEAR(player->master, 0.45f, 1e-3);
  EXPECT_NEAR(driver.system->endpoints.front()->master, 0.5f, 1e-3);

  // The picture for the README, when asked for.
  if (const char* shot = std::getenv("LV_SHOT_PROGRAM_LINES")) {
    // Painted before RedrawWindow returns; what the painting posted is handled.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpPending();
    EXPECT_TRUE(SaveWindowPicture(hwnd, shot));
  }
}

}  // namespace
