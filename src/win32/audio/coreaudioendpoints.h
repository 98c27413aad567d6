#pragma once
// The system's audio endpoints over Core Audio. Since Windows Vista the winmm volume and mute act
// on the calling program's own audio session only, so the levels the user hears are reached
// through the audio endpoints' IAudioEndpointVolume instead.

#include <windows.h>

#include <mmdeviceapi.h>

#include <functional>
#include <memory>

#include "mixer/endpoints.h"
#include "ui/trayicon.h"
#include "win32/audio/coreaudiodevices.h"

namespace win32 {

// "Default output", "Default input", then every active render endpoint and every active capture
// endpoint, as one device each (see Endpoints). Endpoints that come and go, and a
// change of the default, are seen through the enumerator's notifications and rebuild the list
// shortly after; so are the programs' audio sessions of a render endpoint that start, end or are
// renamed. Created, used and destroyed on the user-interface thread, in a COM apartment of that
// thread.
class CoreAudioEndpoints : public mixer::Endpoints {
 public:
  // nullptr when the enumerator's list cannot be read, or when there are active endpoints but
  // none answers a channel count and a master level (endpoint volume not implemented): then the
  // caller is better served by winmm. With no active endpoint at all the driver is made, and
  // picks endpoints up as they arrive. The enumerator is kept; once the audio service restarted
  // renew makes the next (none: the first stays). failure, when given, receives the answer of a
  // list that could not be read (S_OK otherwise).
  static std::unique_ptr<CoreAudioEndpoints> Create(IMMDeviceEnumerator* enumerator,
                                                    EnumeratorFactory renew = {},
                                                    HRESULT* failure = nullptr);

  ~CoreAudioEndpoints() override;

  // The context every write of this process passes, so that its own changes can be told from
  // those of other programs when they are reported back.
  static const GUID& EventContext();

  // How long after a device or session notification the list is read again: the system sends
  // several for one plug-in (added, state, default for each role), and one reading serves them
  // all.
  static constexpr UINT DeviceSettleMilliseconds = 150;

  // Every endpoint taken afresh once the device news of the wake-up settled.
  void SystemResumed() override;

  // The timer that asks again for the endpoints taken afresh while the audio service does not
  // answer (a restart under way): on the tray's schedule, and not for ever.
  static constexpr UINT_PTR RenewalTimer = 2;
  // Whether a renewal is asked for again later.
  bool RenewalWaiting() const { return renewalWaiting_; }

  // The enumerator in use (tests see its renewals).
  const CoreAudioEnumerator& Enumerator() const { return *enumerator_; }

 private:
  CoreAudioEndpoints(std::unique_ptr<mixer::EndpointSource> source,
                     std::shared_ptr<CoreAudioNotifyTarget> target,
                     std::shared_ptr<CoreAudioEnumerator> enumerator);

  // The hidden window and the device notifications; false without the window.
  bool Listen();
  void RefreshSoon() override;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Reported(WPARAM watch);
  void DevicesReported();
  void Settled();

  std::shared_ptr<CoreAudioNotifyTarget> target_;
  std::shared_ptr<CoreAudioEnumerator> enumerator_;
  HWND window_ = nullptr;
  ui::TrayRetries renewals_;
  bool renewalWaiting_ = false;
};

// The driver over the system's device enumerator; nullptr where Core Audio is not usable.
// COM must already be initialised on the calling thread.
std::unique_ptr<CoreAudioEndpoints> CreateSystemCoreAudioEndpoints();

// What the start found of Core Audio.
struct CoreAudioStart {
  // Null when Core Audio is not usable, or not yet.
  std::unique_ptr<CoreAudioEndpoints> Driver;
  // Not yet: the audio service is not running (the enumerator or the list answers so), or is
  // starting and lists no endpoint so far. Worth asking again.
  bool Later = false;
};

// The driver over an enumerator from make, which also makes the next one should the service
// restart. serviceStarting is asked only when the first answers fail or find no endpoint, so a
// start whose first try succeeds pays nothing for it.
CoreAudioStart StartCoreAudio(const EnumeratorFactory& make,
                              const std::function<bool()>& serviceStarting);

}  // namespace win32
