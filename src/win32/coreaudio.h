#pragma once
// The mixer over Core Audio. Since Windows Vista the winmm volume and mute act on the calling
// program's own audio session only, so the levels the user hears are reached through the audio
// endpoints' IAudioEndpointVolume instead.

#include <windows.h>

#include <mmdeviceapi.h>

#include <memory>
#include <vector>

#include "mixer/endpointmixer.h"

namespace win32 {

// Where the endpoints' change callbacks post to: the driver's hidden window while it exists.
class CoreAudioNotifyTarget;

// Every active render endpoint, then every active capture endpoint, as one mixer device each.
// Created, used and destroyed on the user-interface thread, in a COM apartment of that thread.
class CoreAudioMixerDriver : public mixer::EndpointMixerDriver {
 public:
  // nullptr unless some active endpoint answers a channel count of at least one and a master
  // level. The device list is read now and kept; the enumerator itself is not kept.
  static std::unique_ptr<CoreAudioMixerDriver> Create(IMMDeviceEnumerator* enumerator);

  ~CoreAudioMixerDriver() override;

 private:
  CoreAudioMixerDriver(std::vector<std::unique_ptr<mixer::AudioEndpoint>> endpoints,
                       std::shared_ptr<CoreAudioNotifyTarget> target);

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Reported(WPARAM watch);

  std::shared_ptr<CoreAudioNotifyTarget> target_;
  HWND window_ = nullptr;
};

// The driver over the system's device enumerator; nullptr where Core Audio is not usable.
// COM must already be initialised on the calling thread.
std::unique_ptr<CoreAudioMixerDriver> CreateSystemCoreAudioMixerDriver();

}  // namespace win32
