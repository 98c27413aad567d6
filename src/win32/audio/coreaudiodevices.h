#pragma once
// The system's list of audio endpoints: read through the device enumerator, and followed through
// its notifications.

#include <windows.h>

#include <mmdeviceapi.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mixer/endpointmixer.h"
#include "win32/audio/apartment.h"
#include "win32/audio/comcallback.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudionotify.h"

namespace win32 {

// Whether the audio service answered that what was asked of is gone for good: its device
// invalidated (a driver reset, a removal, another format) or the service itself restarted or not
// running. Objects that answer so never serve again; new ones must be taken.
bool IsGoneAnswer(HRESULT answer);

// Makes a device enumerator: CoCreateInstance in the program, stand-ins in the tests.
using EnumeratorFactory = std::function<HRESULT(IMMDeviceEnumerator** made)>;
EnumeratorFactory SystemEnumeratorFactory();

// The device enumerator in use, shared by the list, the endpoints and the driver. Once the audio
// service restarted the old one answers that it is disconnected: a new one is made and the
// notification client registered on it. Bounded: an enumerator is replaced only after it served,
// so a service that stays down costs one attempt, not a loop. User-interface thread only.
class CoreAudioEnumerator {
 public:
  // Takes a reference of its own to the first enumerator; factory may be empty (no renewal).
  CoreAudioEnumerator(IMMDeviceEnumerator* first, EnumeratorFactory factory,
                      std::shared_ptr<CoreAudioNotifyTarget> target);
  ~CoreAudioEnumerator();

  CoreAudioEnumerator(const CoreAudioEnumerator&) = delete;
  CoreAudioEnumerator& operator=(const CoreAudioEnumerator&) = delete;

  IMMDeviceEnumerator& Get() const { return *enumerator_.Get(); }
  // A call of the one in use answered: a success shows it serves; a gone answer from one that
  // served makes a new one, with the client moved to it and every endpoint to be taken afresh.
  // True when a new one is there to be asked.
  bool Answered(HRESULT answer);
  // After sleep the service may have restarted even if the one in use never served.
  void AllowRenewal() { served_ = true; }
  // Registers the client on the one in use and on each made later.
  HRESULT Listen(IMMNotificationClient* client);
  void StopListening();
  // The endpoint's device, from a new enumerator when the one in use is gone.
  HRESULT Device(const std::wstring& id, ComRef<IMMDevice>& device);
  // How many enumerators were made after the first.
  int Renewals() const { return renewals_; }

 private:
  ComRef<IMMDeviceEnumerator> enumerator_;
  const EnumeratorFactory factory_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  ComRef<IMMNotificationClient> client_;
  bool served_ = false;
  int renewals_ = 0;
};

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
