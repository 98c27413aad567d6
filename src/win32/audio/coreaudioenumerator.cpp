/*
 * Keeps one device enumerator in use and swaps it when an answer shows the audio service's objects
 * are gone. Device hands its GetDevice answer to Answered, which may call the factory, move the
 * registered client across and post a renewal to the notify target. The served_ flag bounds this:
 * a success sets it and each attempt at a replacement clears it.
 */
#include "win32/audio/coreaudioenumerator.h"

#include <audioclient.h>

#include <string>
#include <utility>

#include "base/diaglog.h"

namespace win32 {

bool IsGoneAnswer(HRESULT answer) {
  // Compared as unsigned because the RPC codes are written as hex literals: 0x800706BA is the
  // Win32 facility (7) with error 0x6BA, 1722.
  switch (static_cast<unsigned long>(answer)) {
    case static_cast<unsigned long>(AUDCLNT_E_DEVICE_INVALIDATED):
    case static_cast<unsigned long>(AUDCLNT_E_SERVICE_NOT_RUNNING):
    case static_cast<unsigned long>(RPC_E_DISCONNECTED):
    case static_cast<unsigned long>(RPC_E_SERVER_DIED):
    case static_cast<unsigned long>(RPC_E_SERVER_DIED_DNE):
    case static_cast<unsigned long>(CO_E_OBJNOTCONNECTED):
    case 0x800706BAul:  // RPC_S_SERVER_UNAVAILABLE
    case 0x800706BEul:  // RPC_S_CALL_FAILED
    case 0x800706BFul:  // RPC_S_CALL_FAILED_DNE
      return true;
    default:
      return false;
  }
}

EnumeratorFactory SystemEnumeratorFactory() {
  return [](IMMDeviceEnumerator** made) {
    return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                            __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(made));
  };
}

CoreAudioEnumerator::CoreAudioEnumerator(IMMDeviceEnumerator* first, EnumeratorFactory factory,
                                         std::shared_ptr<CoreAudioNotifyTarget> target)
    : enumerator_(Share(first)), factory_(std::move(factory)), target_(std::move(target)) {}

CoreAudioEnumerator::~CoreAudioEnumerator() {
  StopListening();
}

bool CoreAudioEnumerator::Answered(HRESULT answer) {
  if (SUCCEEDED(answer)) {
    served_ = true;
    return false;
  }
  if (!IsGoneAnswer(answer) || !served_ || !factory_) return false;
  // Cleared before the factory runs, so a failed attempt is not repeated on the next gone answer;
  // only a success or AllowRenewal permits another.
  served_ = false;
  ComRef<IMMDeviceEnumerator> fresh;
  const HRESULT made = factory_(fresh.Put());
  diag::Log([&] {
    return "Core Audio: the device enumerator answered " +
           diag::Hex(static_cast<unsigned long>(answer)) + ", a new one " +
           (SUCCEEDED(made) && fresh ? std::string("made")
                                     : "not made, " + diag::Hex(static_cast<unsigned long>(made)));
  });
  // The old enumerator and its client stay in place, and no renewal is posted.
  if (FAILED(made) || !fresh) return false;
  ++renewals_;
  // The old one's registration went with the service; the client moves along.
  if (client_) enumerator_->UnregisterEndpointNotificationCallback(client_.Get());
  enumerator_ = std::move(fresh);
  // A client that cannot be registered here is dropped, keeping the rule that a non-null client_
  // is registered on enumerator_.
  if (client_ && FAILED(enumerator_->RegisterEndpointNotificationCallback(client_.Get()))) {
    client_.Reset();
  }
  // Every object taken from the old service is gone too.
  target_->PostRenewal();
  return true;
}

HRESULT CoreAudioEnumerator::Listen(IMMNotificationClient* client) {
  StopListening();
  const HRESULT registered = enumerator_->RegisterEndpointNotificationCallback(client);
  if (SUCCEEDED(registered)) client_ = Share(client);
  return registered;
}

void CoreAudioEnumerator::StopListening() {
  if (!client_) return;
  enumerator_->UnregisterEndpointNotificationCallback(client_.Get());
  client_.Reset();
}

HRESULT CoreAudioEnumerator::Device(const std::wstring& id, ComRef<IMMDevice>& device) {
  HRESULT answer = enumerator_->GetDevice(id.c_str(), device.Put());
  // Asked again, once, of a new enumerator.
  if (Answered(answer)) answer = enumerator_->GetDevice(id.c_str(), device.Put());
  // Success therefore promises the caller a non-null device.
  if (SUCCEEDED(answer) && !device) answer = E_POINTER;
  return answer;
}

}  // namespace win32
