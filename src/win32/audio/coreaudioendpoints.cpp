#include "win32/audio/coreaudioendpoints.h"

#include <new>
#include <string>
#include <utility>

#include "base/diaglog.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudiodevices.h"
#include "win32/audio/coreaudioendpoint.h"
#include "win32/audio/coreaudionotify.h"
#include "win32/audio/coreaudiosessionvolume.h"
#include "win32/audio/messagewindow.h"

namespace win32 {

namespace {

const wchar_t WindowClassName[] = L"LorvanquilCoreAudioNotify";
constexpr UINT_PTR SettleTimer = 1;

}  // namespace

const GUID& CoreAudioEndpoints::EventContext() {
  return CoreAudioEventContext();
}

std::unique_ptr<CoreAudioEndpoints> CoreAudioEndpoints::Create(IMMDeviceEnumerator* enumerator,
                                                               EnumeratorFactory renew,
                                                               HRESULT* failure) {
  if (failure) *failure = S_OK;
  if (!enumerator) return nullptr;
  auto target = std::make_shared<CoreAudioNotifyTarget>();
  auto shared = std::make_shared<CoreAudioEnumerator>(enumerator, std::move(renew), target);
  auto source = std::make_unique<CoreAudioEndpointSource>(shared, target);
  const CoreAudioEndpointSource& reading = *source;
  // The driver reads the list as it is made; what that reading found decides.
  std::unique_ptr<CoreAudioEndpoints> driver(
      new CoreAudioEndpoints(std::move(source), std::move(target), std::move(shared)));
  if (!reading.LastRead()) {
    const HRESULT answer = reading.LastAnswer();
    if (failure) *failure = answer;
    diag::Log([&] {
      return "Core Audio: the endpoint list cannot be read, " +
             diag::Hex(static_cast<unsigned long>(answer));
    });
    return nullptr;
  }
  if (driver->EndpointCount() == 0 && reading.LastListed() > 0) {
    diag::Log([&] {
      return "Core Audio: " + std::to_string(reading.LastListed()) +
             " active endpoints, none whose volume answers";
    });
    return nullptr;
  }
  // Only a driver that is kept hears of changes: Wine lists endpoints none of whose volumes
  // answer, and its start should not pay for a window and a registration that go at once.
  // Without the window no change could be reported.
  if (!driver->Listen()) {
    diag::Log([] {
      return "Core Audio: no notification window, error " + std::to_string(GetLastError());
    });
    return nullptr;
  }
  return driver;
}
CoreAudioEndpoints::CoreAudioEndpoints(std::unique_ptr<mixer::EndpointSource> source,
                                       std::shared_ptr<CoreAudioNotifyTarget> target,
                                       std::shared_ptr<CoreAudioEnumerator> enumerator)
    : Endpoints(std::move(source)),
      target_(std::move(target)),
      enumerator_(std::move(enumerator)) {}

bool CoreAudioEndpoints::Listen() {
  window_ = MakeMessageWindow(WindowClassName, WindowProc, this);
  if (!window_) return false;
  target_->Attach(window_);

  ComRef<DeviceNotificationClient> client;
  *client.Put() = new (std::nothrow) DeviceNotificationClient(target_);
  if (!client) return true;
  const HRESULT registered = enumerator_->Listen(client.Get());
  if (FAILED(registered)) {
    // The devices of the start stay; the rest works.
    diag::Log([&] {
      return "Core Audio: no device notifications, " +
             diag::Hex(static_cast<unsigned long>(registered));
    });
  }
  return true;
}

CoreAudioEndpoints::~CoreAudioEndpoints() {
  enumerator_->StopListening();
  StopWatchingAll();
  target_->Detach();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK CoreAudioEndpoints::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  auto* driver = reinterpret_cast<CoreAudioEndpoints*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case ChangedMessage:
      if (driver) driver->Reported(wParam);
      return 0;
    case DevicesMessage:
      if (driver) driver->DevicesReported();
      return 0;
    case WM_TIMER:
      if (wParam == RenewalTimer) {
        // One-shot: the renewal asks for the next one if the service still does not answer.
        KillTimer(window, RenewalTimer);
        if (driver) {
          driver->renewalWaiting_ = false;
          driver->target_->PostRenewal();
        }
        return 0;
      }
      if (wParam != SettleTimer) break;
      KillTimer(window, SettleTimer);
      if (driver) driver->Settled();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CoreAudioEndpoints::Reported(WPARAM watch) {
  if (watch == 0) return;
  for (std::size_t i = 0; i < EndpointCount(); ++i) {
    auto& endpoint = static_cast<CoreAudioEndpoint&>(Endpoint(i));
    const char* what = "endpoint ";
    bool foreign = false;
    if (endpoint.Watch() == watch) {
      foreign = endpoint.TakeReport();
    } else if (CoreAudioSessionVolume* session = endpoint.SessionWatched(watch)) {
      // A program's volume on the endpoint, opened from it.
      what = "a program's volume on endpoint ";
      foreign = session->TakeReport();
    } else {
      continue;
    }
    diag::Log([&] {
      return "Core Audio: " + std::string(what) + std::to_string(i) + " changed by " +
             (foreign ? "another program" : "this program");
    });
    EndpointChanged(i,
                    foreign ? mixer::ChangeOrigin::OtherProgram : mixer::ChangeOrigin::ThisProgram);
    return;
  }
}

void CoreAudioEndpoints::DevicesReported() {
  // A timer already set is set again: the list is read once the notifications have settled.
  SetTimer(window_, SettleTimer, DeviceSettleMilliseconds, nullptr);
}

void CoreAudioEndpoints::RefreshSoon() {
  // As a device notification would: read after the settle time, from the message loop.
  target_->PostDevicesChanged();
}

void CoreAudioEndpoints::SystemResumed() {
  diag::Log([] { return std::string("Core Audio: the system resumed"); });
  // The service may have restarted while the machine slept: a fresh round of renewals.
  renewals_.Reset();
  target_->PostRenewal();
}

void CoreAudioEndpoints::Settled() {
  const News news = target_->DevicesTaken();
  if (target_->TakeRenewal()) {
    // Asked because the service may have restarted: the enumerator may be replaced once more.
    enumerator_->AllowRenewal();
    const bool answered = Renew();
    unsigned later = 0;
    if (answered) {
      renewals_.Reset();
    } else if ((later = renewals_.Refused()) != 0 && window_) {
      renewalWaiting_ = SetTimer(window_, RenewalTimer, later, nullptr) != 0;
    }
    diag::Log([&] {
      return "Core Audio: every endpoint taken afresh, " + std::to_string(DeviceCount()) +
             " devices" +
             (answered ? std::string()
                       : ", the audio service does not answer yet" +
                             (later ? ", asked again in " + std::to_string(later) + " ms"
                                    : std::string(", no more attempts")));
    });
    return;
  }
  // A notification that came before the window was made may have left nothing named.
  const bool whole = news.Devices || news.Sessions.empty();
  const bool changed = whole ? Refresh() : Refresh(news);
  diag::Log([&] {
    return std::string(whole ? "Core Audio: device list read again, "
                             : "Core Audio: programs of " + std::to_string(news.Sessions.size()) +
                                   " endpoints read again, ") +
           (changed ? std::to_string(DeviceCount()) + " devices" : "nothing changed");
  });
}

std::unique_ptr<CoreAudioEndpoints> CreateSystemCoreAudioEndpoints() {
  return StartCoreAudio(SystemEnumeratorFactory(), [] { return false; }).Driver;
}

CoreAudioStart StartCoreAudio(const EnumeratorFactory& make,
                              const std::function<bool()>& serviceStarting) {
  CoreAudioStart start;
  ComRef<IMMDeviceEnumerator> enumerator;
  const HRESULT created = make ? make(enumerator.Put()) : E_NOTIMPL;
  if (FAILED(created) || !enumerator) {
    // Without the service the class may be there while nothing answers yet.
    start.Later = IsGoneAnswer(created) || serviceStarting();
    diag::Log([&] {
      return "Core Audio: no device enumerator, " + diag::Hex(static_cast<unsigned long>(created)) +
             (start.Later ? ", the audio service is not running yet" : "");
    });
    return start;
  }
  HRESULT failure = S_OK;
  start.Driver = CoreAudioEndpoints::Create(enumerator.Get(), make, &failure);
  if (!start.Driver) {
    start.Later = IsGoneAnswer(failure) || (FAILED(failure) && serviceStarting());
  } else if (start.Driver->EndpointCount() == 0 && serviceStarting()) {
    // A service still starting lists nothing yet; its endpoints are waited for.
    diag::Log([] { return std::string("Core Audio: no endpoint while the audio service starts"); });
    start.Driver.reset();
    start.Later = true;
  }
  return start;
}

}  // namespace win32
