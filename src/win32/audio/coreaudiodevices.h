#pragma once
// The system's list of audio endpoints: read through the device enumerator, and followed through
// its notifications.

#include <windows.h>

#include <mmdeviceapi.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mixer/endpoints.h"
#include "win32/audio/apartment.h"
#include "win32/audio/comcallback.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudioenumerator.h"
#include "win32/audio/coreaudionotify.h"

namespace win32 {

// Called by the audio service on a thread of its own when endpoints come, go or change: it only
// posts, so the list is read on the user-interface thread alone.
class DeviceNotificationClient final : public ComCallback<IMMNotificationClient> {
 public:
  explicit DeviceNotificationClient(std::shared_ptr<CoreAudioNotifyTarget> target)
      : target_(std::move(target)) {}

  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole role, LPCWSTR) override;
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) override;

 private:
  HRESULT Changed() {
    target_->PostDevicesChanged();
    return S_OK;
  }

  const std::shared_ptr<CoreAudioNotifyTarget> target_;
};

// The enumerator's active endpoints. The list is read per flow, so each endpoint's flow is known
// without asking it.
class CoreAudioEndpointSource final : public mixer::EndpointSource {
 public:
  CoreAudioEndpointSource(std::shared_ptr<CoreAudioEnumerator> enumerator,
                          std::shared_ptr<CoreAudioNotifyTarget> target);
  ~CoreAudioEndpointSource() override;

  CoreAudioEndpointSource(const CoreAudioEndpointSource&) = delete;
  CoreAudioEndpointSource& operator=(const CoreAudioEndpointSource&) = delete;

  bool List(std::vector<mixer::EndpointListing>& endpoints) override;

  // What the last reading of the list found: whether it could be read, and how many endpoints.
  bool LastRead() const { return lastRead_; }
  std::size_t LastListed() const { return lastListed_; }
  // The answer of the last reading that could not be read; S_OK after one that could.
  HRESULT LastAnswer() const { return lastAnswer_; }

  std::string DefaultId(mixer::EndpointFlow flow) override;
  std::unique_ptr<mixer::AudioEndpoint> Open(const mixer::EndpointListing& endpoint) override;

 private:
  HRESULT AddFlow(EDataFlow flow, std::vector<mixer::EndpointListing>& endpoints);
  bool ListOnce(std::vector<mixer::EndpointListing>& endpoints);

  const std::shared_ptr<CoreAudioEnumerator> enumerator_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  // The system tells of new sessions only while the process has a multithreaded apartment, and
  // the user-interface thread is single-threaded: one is kept from before any endpoint is opened
  // until after the last one is gone.
  MultithreadedApartment apartment_;
  bool lastRead_ = false;
  std::size_t lastListed_ = 0;
  HRESULT lastAnswer_ = S_OK;
};

}  // namespace win32
