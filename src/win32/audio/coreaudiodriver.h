#pragma once
// The mixer over Core Audio. Since Windows Vista the winmm volume and mute act on the calling
// program's own audio session only, so the levels the user hears are reached through the audio
// endpoints' IAudioEndpointVolume instead.

#include <windows.h>

#include <mmdeviceapi.h>

#include <memory>

#include "mixer/endpointmixer.h"

namespace win32 {

// Where the COM callbacks post to: the driver's hidden window while it exists.
class CoreAudioNotifyTarget;
class DeviceNotificationClient;

// "Default output", "Default input", then every active render endpoint and every active capture
// endpoint, as one mixer device each (see EndpointMixerDriver). Endpoints that come and go, and a
// change of the default, are seen through the enumerator's notifications and rebuild the list
// shortly after; so are the programs' audio sessions of a render endpoint that start, end or are
// renamed. Created, used and destroyed on the user-interface thread, in a COM apartment of that
// thread.
class CoreAudioMixerDriver : public mixer::EndpointMixerDriver {
 public:
  // nullptr when the enumerator's list cannot be read, or when there are active endpoints but
  // none answers a channel count and a master level (endpoint volume not implemented): then the
  // caller is better served by winmm. With no active endpoint at all the driver is made, and
  // picks endpoints up as they arrive. The enumerator is kept.
  static std::unique_ptr<CoreAudioMixerDriver> Create(IMMDeviceEnumerator* enumerator);

  ~CoreAudioMixerDriver() override;

  // The context every write of this process passes, so that its own changes can be told from
  // those of other programs when they are reported back.
  static const GUID& EventContext();

  // How long after a device or session notification the list is read again: the system sends
  // several for one plug-in (added, state, default for each role), and one reading serves them
  // all.
  static constexpr UINT DeviceSettleMilliseconds = 150;

 private:
  CoreAudioMixerDriver(std::unique_ptr<mixer::EndpointSource> source,
                       std::shared_ptr<CoreAudioNotifyTarget> target,
                       IMMDeviceEnumerator* enumerator);

  void RefreshSoon() override;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Reported(WPARAM watch);
  void DevicesReported();
  void Settled();

  std::shared_ptr<CoreAudioNotifyTarget> target_;
  IMMDeviceEnumerator* enumerator_ = nullptr;
  DeviceNotificationClient* client_ = nullptr;
  HWND window_ = nullptr;
};

// The driver over the system's device enumerator; nullptr where Core Audio is not usable.
// COM must already be initialised on the calling thread.
std::unique_ptr<CoreAudioMixerDriver> CreateSystemCoreAudioMixerDriver();

}  // namespace win32
