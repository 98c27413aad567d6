#pragma once
// The device enumerator shared by the endpoint list, the endpoints and the driver, made anew when
// the audio service restarted; and the answers that say the service's objects are gone.

#include <windows.h>

#include <mmdeviceapi.h>

#include <functional>
#include <memory>
#include <string>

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

}  // namespace win32
