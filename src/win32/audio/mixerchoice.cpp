/*
 * Picks the audio backend at start-up and can change the pick later. CreateLines tries Core Audio
 * first; if no driver comes, it builds the winmm lines and, when the start says to try later,
 * wraps them in a CoreAudioWait. The wait owns a hidden window whose timer leads to Tick, and each
 * attempt runs TryCoreAudio with the wait's own copy of the access functions. Window messages
 * carry the timer, so the thread that creates the wait has to run a message loop.
 */
#include "win32/audio/mixerchoice.h"

#include <string>
#include <utility>
#include <vector>

#include "base/diaglog.h"
#include "mixer/loggedmixerdriver.h"

#include "win32/audio/messagewindow.h"
#include "win32/audio/winmmdriver.h"

namespace win32 {

namespace {

const wchar_t WaitClassName[] = L"LorvanquilAudioWait";

// The Windows audio service, "Audiosrv": starting, or set to start with the system and not
// running yet (a logon that came first). Where there is no such service (Windows XP, Wine) it
// is on no way, and nothing is waited for.
bool AudioServiceStarting() {
  // Asks for no more than the right to connect and to query; a refusal at either open counts as
  // not starting.
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return false;
  bool starting = false;
  if (SC_HANDLE service =
          OpenServiceW(manager, L"Audiosrv", SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG)) {
    SERVICE_STATUS status = {};
    if (QueryServiceStatus(service, &status)) {
      if (status.dwCurrentState == SERVICE_START_PENDING) {
        // A pending start is enough by itself; the start type matters only for a stopped service.
        // One already running gives false, as there is nothing left to wait for.
        starting = true;
      } else if (status.dwCurrentState == SERVICE_STOPPED) {
        DWORD needed = 0;
        // Called with no buffer to learn the size: the structure is followed by its strings, so it
        // needs more than its own sizeof. If the call sets no size, needed stays 0 and the test
        // below fails before config is read.
        QueryServiceConfigW(service, nullptr, 0, &needed);
        std::vector<unsigned char> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        starting = needed >= sizeof(QUERY_SERVICE_CONFIGW) &&
                   QueryServiceConfigW(service, config, needed, &needed) &&
                   config->dwStartType == SERVICE_AUTO_START;
      }
    }
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return starting;
}

// One attempt, with three outcomes: lines when a driver came, Later alone when it is worth asking
// again, and neither when Core Audio is given up.
mixer::WaitingLines::Outcome TryCoreAudio(const AudioAccess& access,
                                          mixer::DefaultEndpointPolicy* policy) {
  CoreAudioStart start = StartCoreAudio(access.MakeEnumerator, access.ServiceStarting);
  mixer::WaitingLines::Outcome outcome;
  outcome.Later = start.Later;
  if (start.Driver)
    outcome.Lines = std::make_unique<CoreAudioLines>(std::move(start.Driver), policy);
  return outcome;
}

std::unique_ptr<sound::Lines> Fallback(const AudioAccess& access,
                                       mixer::DefaultEndpointPolicy* policy) {
  std::unique_ptr<mixer::MixerDriver> driver = access.MakeFallback();
  diag::Log([&] { return "winmm: " + std::to_string(driver->GetNumDevs()) + " devices"; });
  // Decided once, here: a log switched on afterwards does not wrap a driver already made.
  if (diag::Enabled()) driver = std::make_unique<mixer::LoggedMixerDriver>(std::move(driver));
  return std::make_unique<WinmmLines>(std::move(driver), policy);
}

}  // namespace

AudioAccess SystemAudioAccess() {
  AudioAccess access;
  access.MakeEnumerator = SystemEnumeratorFactory();
  access.ServiceStarting = AudioServiceStarting;
  access.MakeFallback = [] { return std::make_unique<WinmmMixerDriver>(); };
  return access;
}

CoreAudioWait::CoreAudioWait(std::unique_ptr<sound::Lines> standIn, AudioAccess access,
                             mixer::DefaultEndpointPolicy* policy)
    : WaitingLines(std::move(standIn), [access = std::move(access), policy] {
        // The lambda holds its own access, as attempts run long after the constructor's argument
        // is gone. The policy is held as a bare pointer and so must outlive the wait.
        auto outcome = TryCoreAudio(access, policy);
        diag::Log([&] {
          return std::string("mixer driver: ") + (outcome.Lines ? "Core Audio has come"
                                                  : outcome.Later
                                                      ? "still waiting for the audio service"
                                                      : "Core Audio unusable, winmm stays");
        });
        return outcome;
      }) {
  // Made before Start, so that a timer armed from there on has a window to belong to.
  window_ = MakeMessageWindow(WaitClassName, WindowProc, this);
  Start();
}

CoreAudioWait::~CoreAudioWait() {
  if (!window_) return;
  // Cleared first, so that a message arriving during the destruction finds no object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

// Zero stops the timer; any other value starts it or, as the id is the same, replaces the wait
// under way. Without a window nothing is armed, and winmm simply goes on serving.
void CoreAudioWait::Arm(unsigned milliseconds) {
  if (!window_) return;
  if (milliseconds == 0) {
    KillTimer(window_, TimerId);
  } else {
    SetTimer(window_, TimerId, milliseconds, nullptr);
  }
}

LRESULT CALLBACK CoreAudioWait::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == WM_TIMER && wParam == TimerId) {
    // One-shot: the next wait, if any, is armed by the attempt.
    KillTimer(window, TimerId);
    // Null once the destructor has begun.
    if (auto* wait = reinterpret_cast<CoreAudioWait*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      wait->Tick();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::unique_ptr<sound::Lines> CreateLines(const AudioAccess& access,
                                          mixer::DefaultEndpointPolicy* policy) {
  CoreAudioStart start = StartCoreAudio(access.MakeEnumerator, access.ServiceStarting);
  if (start.Driver) {
    diag::Log([&] {
      return "mixer driver: Core Audio, " + std::to_string(start.Driver->DeviceCount()) +
             " devices";
    });
    return std::make_unique<CoreAudioLines>(std::move(start.Driver), policy);
  }
  diag::Log([&] {
    return std::string("mixer driver: winmm (Core Audio ") +
           (start.Later ? "waited for" : "unavailable") + ")";
  });
  std::unique_ptr<sound::Lines> fallback = Fallback(access, policy);
  // Core Audio is not expected to come, so the winmm lines are returned bare, with no window or
  // timer.
  if (!start.Later) return fallback;
  return std::make_unique<CoreAudioWait>(std::move(fallback), access, policy);
}

std::unique_ptr<sound::Lines> CreateLines(mixer::DefaultEndpointPolicy* policy) {
  return CreateLines(SystemAudioAccess(), policy);
}

}  // namespace win32
