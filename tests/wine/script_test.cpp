// The console companion's channel over the real window messages: a command sent to the real main
// window (standing in for the running program) is carried out on the stand-in desktop's devices
// and programs and answered; an elevation that differs, a malformed request and an oversize block
// change nothing. And the companion alone over the same stand-ins.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/scriptalone.h"
#include "mixer/endpoints.h"
#include "settings/settings.h"
#include "support/endpointfakes.h"
#include "win32/audio/coreaudiotext.h"
#include "win32/audio/defaultendpoints.h"
#include "win32/companion/channel.h"
#include "win32/peers/backend.h"
#include "win32/peers/formpeer.h"
#include "wine/messageloop.h"
#include "wine/nativewindow.h"
#include "wine/standindesktop.h"
#include "wine/standinpolicy.h"

namespace {

using namespace endpointfakes;
using script::Exit;

// The id is set apart from the name because the default device and the policy calls refer to an
// endpoint by id, while commands find it by name.
std::shared_ptr<EndpointState> Endpoint(const char* id, const char* name,
                                        EndpointFlow flow = EndpointFlow::Render) {
  auto state = NewState(name, flow, 2);
  state->id = id;
  return state;
}

// Speakers (the default) with a music player playing, USB headphones and a microphone.
std::shared_ptr<SourceState> Desktop() {
  // The order is relied on: Speakers() and Music() take the first endpoint and its first session,
  // and the default input is whatever stands last, so the microphone must stay at the end.
  auto system = std::make_shared<SourceState>();
  auto speakers = Endpoint("{0.0.0.00000000}.{1}", "Speakers (Realtek Audio)");
  auto music = NewState("Music Player", EndpointFlow::Render, 2);
  music->id = "c:\\program files\\music\\music.exe";
  // Levels and master agree at 0.6, which the slider shows as 60 once this program is chosen.
  music->levels = {0.6f, 0.6f};
  music->master = 0.6f;
  speakers->sessions = {music};
  system->endpoints = {
      speakers, Endpoint("{0.0.0.00000000}.{2}", "Headphones (USB Audio)"),
      Endpoint("{0.0.1.00000000}.{3}", "Microphone (Realtek Audio)", EndpointFlow::Capture)};
  system->defaultOutput = speakers->id;
  system->defaultInput = system->endpoints.back()->id;
  return system;
}

class Scripts : public NativeWindowTest<StandInDesktop<Desktop>> {
 protected:
  void PrepareDriver() override {
    // One switch arrives as three calls, one for each role. Acting on eConsole alone moves the
    // fake desktop's default once, and the flow check keeps a capture device from becoming the
    // default output.
    standIn.onSwitch = [this](PCWSTR device, ERole role) {
      if (role != eConsole) return;
      for (const auto& endpoint : driver.system->endpoints) {
        if (win32::Wide(endpoint->id) == device && endpoint->flow == EndpointFlow::Render)
          driver.system->defaultOutput = endpoint->id;
      }
    };
    services.DefaultEndpoints = &policy;
  }

  // The elevation probe answers false for whichever process is asked about, so both sides look
  // alike and the outcome does not depend on the rights the tests run with.
  win32::Delivery Send(const std::vector<std::string>& arguments) {
    return win32::SendToRunning(arguments, [](DWORD) { return std::optional<bool>(false); });
  }

  const std::shared_ptr<EndpointState>& Speakers() { return driver.system->endpoints[0]; }
  const std::shared_ptr<EndpointState>& Music() { return Speakers()->sessions[0]; }

  // Must be declared before policy, which is built from its factory; members are initialized in
  // order of declaration.
  standin::StandInPolicy standIn;
  win32::PolicyConfigDefaults policy{standIn.Factory()};
};

// The steps share one desktop and build on each other: the 0.35 and 0.25 set early are what the
// later checks expect to find unchanged.
TEST_F(Scripts, TheRunningWindowCarriesOutEachCommandAndAnswers) {
  ASSERT_TRUE(form->StartedUp);
  const int speakersBefore = form->VolumeSlider.Value();

  // The line under control follows in the panel (and in the title, once the line reports the
  // change: the end-to-end run shows that over winmm).
  win32::Delivery delivery = Send({"volume", "35"});
  // Without a line name the volume goes to the line under control, here the speakers, so 35
  // becomes a master of 0.35. The kind of delivery is asserted first because the reply means
  // something only if one came.
  ASSERT_EQ(delivery.What, win32::Delivery::Kind::Answered);
  EXPECT_EQ(delivery.Reply.Code, Exit::Done) << delivery.Reply.Error;
  EXPECT_NE(delivery.Reply.Out.find("volume: 35\n"), std::string::npos) << delivery.Reply.Out;
  EXPECT_NEAR(Speakers()->master, 0.35f, 1e-3);
  // The slider need not have moved by the time the reply is back, so messages are pumped until it
  // shows 35.
  EXPECT_TRUE(PumpUntil([&] { return form->VolumeSlider.Value() == 35; }));

  // A program's line by its name: that program changes, the line under control stays.
  delivery = Send({"--json", "volume", "music", "25"});
  // "music" is enough to find "Music Player": part of the name matches, whatever the case, and the
  // reply gives the name in full.
  EXPECT_EQ(delivery.Reply.Code, Exit::Done) << delivery.Reply.Error;
  EXPECT_NE(delivery.Reply.Out.find("\"line\":\"Music Player\""), std::string::npos);
  EXPECT_NE(delivery.Reply.Out.find("\"volume\":25"), std::string::npos);
  EXPECT_NEAR(Music()->master, 0.25f, 1e-3);
  EXPECT_NEAR(Speakers()->master, 0.35f, 1e-3);
  EXPECT_NE(speakersBefore, 25);

  delivery = Send({"mute", "Music Player", "on"});
  EXPECT_EQ(delivery.Reply.Code, Exit::Done);
  EXPECT_TRUE(Music()->muted);
  EXPECT_FALSE(Speakers()->muted);

  // Windows' default output, for every role, as the tray menu's choice does.
  delivery = Send({"output", "headphones"});
  EXPECT_EQ(delivery.Reply.Code, Exit::Done) << delivery.Reply.Error;
  EXPECT_EQ(delivery.Reply.Out, "output: Headphones (USB Audio)\n");
  const std::wstring headphones = L"{0.0.0.00000000}.{2}";
  // Comparing the whole list checks the order of the roles and also that the volume and mute
  // commands before it switched nothing.
  EXPECT_EQ(standIn.calls,
            (std::vector<standin::Call>{
                {headphones, eConsole}, {headphones, eMultimedia}, {headphones, eCommunications}}));
  // Written by the onSwitch handler when the eConsole call came in.
  EXPECT_EQ(driver.system->defaultOutput, "{0.0.0.00000000}.{2}");

  // Errors: one line, its own exit code, nothing changed.
  struct Case {
    std::vector<std::string> arguments;
    Exit code;
  };
  // The microphone exists but is a capture device, so as an output it counts as no such line. A
  // volume of 150 and an unknown verb are faults of the command itself and get BadUsage instead.
  const Case cases[] = {
      {{"volume", "nothing here", "10"}, Exit::NoSuchLine},
      {{"output", "Microphone"}, Exit::NoSuchLine},
      {{"volume", "150"}, Exit::BadUsage},
      {{"frobnicate"}, Exit::BadUsage},
  };
  for (const Case& c : cases) {
    delivery = Send(c.arguments);
    EXPECT_EQ(delivery.Reply.Code, c.code) << c.arguments.front();
    EXPECT_TRUE(delivery.Reply.Out.empty());
    EXPECT_FALSE(delivery.Reply.Error.empty());
    // Not even a trailing newline is allowed in the error, whereas the text in Out ends with one.
    EXPECT_EQ(delivery.Reply.Error.find('\n'), std::string::npos);
  }
  EXPECT_NEAR(Speakers()->master, 0.35f, 1e-3);
  EXPECT_NEAR(Music()->master, 0.25f, 1e-3);
}

TEST_F(Scripts, ChoosePutsTheLineUnderControlAsADoubleClickDoes) {
  const win32::Delivery delivery = Send({"choose", "Music Player"});
  EXPECT_EQ(delivery.Reply.Code, Exit::Done) << delivery.Reply.Error;
  EXPECT_EQ(form->Line.CurrentLine().ConnectionName, "Music Player");
  // 60 is the program's own 0.6 from Desktop(), so the slider has taken over the new line's level;
  // moving it to 45 must then reach the program as 0.45.
  EXPECT_EQ(form->VolumeSlider.Value(), 60);
  form->VolumeSlider.SetValue(45);
  EXPECT_NEAR(Music()->master, 0.45f, 1e-3);
}

TEST_F(Scripts, AnElevationThatDiffersIsToldAndNothingIsSent) {
  const float before = Speakers()->master;
  for (const bool programElevated : {true, false}) {
    // The window shares the test's process: the companion's own elevation is the first asked,
    // the program's the second.
    int asked = 0;
    // With programElevated true the probe says false, then true, and the error names the program
    // as the elevated side; with false the answers swap and the error names the command.
    const win32::Delivery delivery =
        win32::SendToRunning({"volume", "10"}, [&](DWORD) -> std::optional<bool> {
          return ++asked == 1 ? !programElevated : programElevated;
        });
    // The refusal comes from the sending side, yet it is delivered as an answer, so a caller
    // handles it like any other reply.
    ASSERT_EQ(delivery.What, win32::Delivery::Kind::Answered);
    EXPECT_EQ(delivery.Reply.Code, Exit::Refused);
    EXPECT_NE(delivery.Reply.Error.find(programElevated ? "Lorvanquil runs as administrator"
                                                        : "this command runs as administrator"),
              std::string::npos)
        << delivery.Reply.Error;
  }
  EXPECT_FLOAT_EQ(Speakers()->master, before);
  // An elevation that cannot be read is no difference.
  const win32::Delivery delivery = win32::SendToRunning(
      {"volume", "10"}, [](DWORD) -> std::optional<bool> { return std::nullopt; });
  // This request does go through, which is why the unchanged volume is checked before it.
  EXPECT_EQ(delivery.Reply.Code, Exit::Done) << delivery.Reply.Error;
}

// A window of the companion's kind that records the reply a request gets.
struct ReplyCatcher {
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
      // The pointer is stored only after CreateWindowExW returns. Messages sent during creation
      // are not WM_COPYDATA and go to DefWindowProcW without touching it.
      auto* self = reinterpret_cast<ReplyCatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // Decoded at once, because the block behind lpData is valid only while the message is being
      // handled. A reply that cannot be decoded is kept as an empty optional, so the test can tell
      // it from no reply.
      self->replies.push_back(
          script::DecodeReply({static_cast<const char*>(data->lpData), data->cbData}));
      return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  ReplyCatcher() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Lorvanquil.TestReplies";
    RegisterClassExW(&wc);
    // A message-only window is never shown and gets no broadcasts, but still receives messages
    // sent straight to its handle.
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ReplyCatcher() { DestroyWindow(hwnd); }
  HWND hwnd = nullptr;
  std::vector<std::optional<script::Reply>> replies;
};

TEST_F(Scripts, MalformedOrOversizeRequestsChangeNothing) {
  ReplyCatcher catcher;
  const float before = Speakers()->master;
  struct Case {
    std::string bytes;
    ULONG_PTR tag;
    LRESULT taken;
    // Empty means that no reply may arrive.
    std::optional<Exit> reply;
  };
  const std::string oversize(win32::FormPeer::MaxRequestBytes + 1, 'a');
  // Lengths are given because the strings hold NULs: "volume", NUL and "10" make 9 bytes, and the
  // closing NUL makes 10. The literals are split after \0 since "\010" would be read as a single
  // octal escape.
  const Case cases[] = {
      // Arguments not ended: refused as unreadable, answered all the same.
      {std::string("volume\0"
                   "10",
                   9),
       script::RequestTag, TRUE, Exit::BadUsage},
      {std::string("volume\0"
                   "abc\0",
                   11),
       script::RequestTag, TRUE, Exit::BadUsage},
      {std::string(), script::RequestTag, TRUE, Exit::BadUsage},
      // Another tag, or a block past the bound: not taken at all.
      {std::string("volume\0"
                   "10\0",
                   10),
       12345, FALSE, std::nullopt},
      {oversize, script::RequestTag, FALSE, std::nullopt},
  };
  for (const Case& c : cases) {
    catcher.replies.clear();
    COPYDATASTRUCT data{c.tag, static_cast<DWORD>(c.bytes.size()),
                        const_cast<char*>(c.bytes.data())};
    // wParam names the window the reply goes to. Both windows belong to this thread, so the reply
    // is delivered within this call and can be checked without pumping messages.
    const LRESULT taken = SendMessageW(hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(catcher.hwnd),
                                       reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(taken, c.taken) << c.bytes.size();
    if (c.reply) {
      ASSERT_EQ(catcher.replies.size(), 1u);
      ASSERT_TRUE(catcher.replies[0].has_value());
      EXPECT_EQ(catcher.replies[0]->Code, *c.reply);
    } else {
      EXPECT_TRUE(catcher.replies.empty());
    }
  }
  // No sender to answer: not taken.
  const std::string request(
      "volume\0"
      "10\0",
      10);
  // Tag and bytes are those of a valid request, so the missing sender window is the only reason
  // left for turning it down.
  COPYDATASTRUCT data{script::RequestTag, static_cast<DWORD>(request.size()),
                      const_cast<char*>(request.data())};
  EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), FALSE);
  EXPECT_FLOAT_EQ(Speakers()->master, before);
}

// Uses no window fixture, so there is no main window for SendToRunning to find.
TEST(ScriptChannel, NoProgramWindowMeansTheCompanionWorksAlone) {
  const win32::Delivery delivery = win32::SendToRunning({"status"});
  EXPECT_EQ(delivery.What, win32::Delivery::Kind::NoProgram);
}

TEST(ScriptChannel, TheProgramsMarkerIsSeenWhileItIsHeld) {
  const char* name = "lorvanquil_script_test_marker";
  EXPECT_FALSE(win32::ProgramMarkerPresent(name));
  // Created without being owned: the marker counts as present because the mutex exists, not
  // because someone has locked it.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"lorvanquil_script_test_marker");
  ASSERT_NE(mutex, nullptr);
  EXPECT_TRUE(win32::ProgramMarkerPresent(name));
  CloseHandle(mutex);
  // A named mutex lives until its last handle is closed, so this would also fail if the check
  // above had kept a handle open.
  EXPECT_FALSE(win32::ProgramMarkerPresent(name));
}

TEST(ScriptChannel, ThisProcessElevationCanBeRead) {
  EXPECT_TRUE(win32::ProcessElevated(GetCurrentProcessId()).has_value());
  // A process that cannot be opened gives an empty optional, not false, so "unknown" stays apart
  // from "not elevated".
  EXPECT_FALSE(win32::ProcessElevated(0xFFFFFFF0u).has_value());
}

// The companion alone over the same stand-ins: the lines and the default device change, and no
// settings file is written.
TEST(ScriptAlone, ChangesProgramsAndTheDefaultWithoutWritingSettings) {
  fakes::TempFolder temp;
  StandInDesktop<Desktop> desktop;
  // No onSwitch handler is set here, so the fake desktop's default stays as it was and the switch
  // is read from the recorded calls.
  standin::StandInPolicy standIn;
  win32::PolicyConfigDefaults policy{standIn.Factory()};
  mixer::EndpointLines lines(desktop, &policy);
  struct Here : platform::ProgramLocation {
    std::filesystem::path folder;
    std::filesystem::path ExecutablePath() override { return folder / "lvcmd.exe"; }
  } location;
  // The program seems to live in an empty temporary folder, so a file written beside it would show
  // up in the last check.
  location.folder = temp.Path();
  platform::Services services;
  services.Location = &location;
  services.Lines = &lines;
  services.DefaultEndpoints = &policy;

  // The command is filled in directly, so parsing of arguments plays no part in this test.
  script::Command command;
  command.What = script::Verb::Volume;
  command.Line = "Music Player";
  command.How = script::Change::Set;
  command.Amount = 20;
  script::Reply reply = RunAlone(services, command);
  EXPECT_EQ(reply.Code, Exit::Done) << reply.Error;
  EXPECT_NEAR(desktop.system->endpoints[0]->sessions[0]->master, 0.2f, 1e-3);

  // Reset so that the change and amount of the previous command do not carry over.
  command = {};
  command.What = script::Verb::Output;
  command.Line = "Headphones (USB Audio)";
  reply = RunAlone(services, command);
  EXPECT_EQ(reply.Code, Exit::Done) << reply.Error;
  ASSERT_FALSE(standIn.calls.empty());
  EXPECT_EQ(standIn.calls.front().id, L"{0.0.0.00000000}.{2}");

  command = {};
  command.What = script::Verb::Choose;
  command.Line = "Music Player";
  reply = RunAlone(services, command);
  // Choosing a line concerns the running program's window, so without one the command reports
  // NotAnswering instead of Done.
  EXPECT_EQ(reply.Code, Exit::NotAnswering);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

}  // namespace
