/*
 * Reads and writes one endpoint's levels and mute through IAudioEndpointVolume, and replaces the
 * COM objects behind it when they stop serving. The level, channel and mute requests pass their
 * HRESULT through Answered, which records in gone_ that the objects are gone; Recover then takes
 * the device by its id again, with a new volume and sessions. While a watch runs, VolumeCallback
 * feeds the system's reports into a MergedReports, which TakeReport empties. Reopen and Recover
 * move that same callback to the new volume.
 */
#include "win32/audio/coreaudioendpoint.h"

#include <new>
#include <utility>

#include "win32/audio/comcallback.h"

namespace win32 {

// An endpoint's volume reports.
class VolumeCallback final : public ComCallback<IAudioEndpointVolumeCallback> {
 public:
  VolumeCallback(std::shared_ptr<CoreAudioNotifyTarget> target, WPARAM watch)
      : reports_(std::move(target), watch) {}

  HRESULT STDMETHODCALLTYPE OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) override {
    // Only the event context is handed on, not the levels; null data still counts as a report,
    // without a context.
    reports_.Report(data ? &data->guidEventContext : nullptr);
    return S_OK;
  }

  bool Take() { return reports_.Take(); }

 private:
  MergedReports reports_;
};

namespace {

// Writing through Put stores the pointer without adding a reference, so the caller's own reference
// is the one kept.
ComRef<IAudioEndpointVolume> Adopt(IAudioEndpointVolume* volume) {
  ComRef<IAudioEndpointVolume> result;
  *result.Put() = volume;
  return result;
}

}  // namespace

CoreAudioEndpoint::CoreAudioEndpoint(IAudioEndpointVolume* volume, IMMDevice& device, bool render,
                                     std::shared_ptr<CoreAudioNotifyTarget> target, std::wstring id,
                                     std::shared_ptr<CoreAudioEnumerator> enumerator)
    : device_(Share(&device)),
      volume_(Adopt(volume)),
      target_(std::move(target)),
      id_(std::move(id)),
      enumerator_(std::move(enumerator)),
      render_(render) {
  if (render_) sessions_.Open(device);
}

bool CoreAudioEndpoint::Answered(HRESULT answer) {
  if (IsGoneAnswer(answer)) {
    // A watched endpoint gone means its reports stopped: the service restarted, or the device
    // was reset. Everything is taken afresh, not only what a request happens to touch.
    if (!gone_ && callback_) target_->PostRenewal();
    // Set after the test above, so a run of gone answers posts one renewal rather than one per
    // call; only a successful Recover clears it.
    gone_ = true;
  }
  return SUCCEEDED(answer);
}

bool CoreAudioEndpoint::Recover() {
  if (!gone_) {
    // Asked because something of the endpoint failed: is it the objects?
    UINT channels = 0;
    // The count is discarded: the call is made for its answer, which sets gone_ if the objects are
    // dead. Otherwise Recover gives up below.
    Answered(volume_->GetChannelCount(&channels));
  }
  if (!gone_ || !enumerator_ || id_.empty()) return false;
  ComRef<IMMDevice> device;
  if (FAILED(enumerator_->Device(id_, device))) return false;
  ComRef<IAudioEndpointVolume> fresh;
  if (FAILED(
          device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr, fresh.PutVoid())) ||
      !fresh) {
    return false;
  }
  // The watch keeps its number, so a report in flight is neither lost nor told twice.
  if (callback_) {
    // Registering on the new volume comes first: if it fails, the members are untouched and gone_
    // stays true, so Recover can be tried again.
    if (FAILED(fresh->RegisterControlChangeNotify(callback_))) return false;
    volume_->UnregisterControlChangeNotify(callback_);
  }
  volume_ = std::move(fresh);
  device_ = std::move(device);
  gone_ = false;
  if (render_) {
    sessions_.End();
    sessions_.Open(*device_.Get());
  }
  return true;
}

CoreAudioEndpoint::~CoreAudioEndpoint() {
  StopWatching();
  sessions_.End();
}

// Works from the device already held, so unlike Recover it replaces neither the device nor the
// sessions.
bool CoreAudioEndpoint::Reopen() {
  ComRef<IAudioEndpointVolume> fresh;
  if (!Answered(device_->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                  fresh.PutVoid())) ||
      !fresh) {
    return false;
  }
  // Activation may return the object already held; registering and then unregistering the callback
  // on it could end the watch.
  if (fresh.Get() == volume_.Get()) return true;
  // The watch's reports keep their number, so nothing in flight is lost or told twice.
  if (callback_) {
    if (FAILED(fresh->RegisterControlChangeNotify(callback_))) return false;
    volume_->UnregisterControlChangeNotify(callback_);
  }
  volume_ = std::move(fresh);
  return true;
}

// Like the other getters, writes its result only on success, so a failed call leaves the caller's
// value as it was.
bool CoreAudioEndpoint::GetChannelCount(std::uint32_t& count) {
  UINT n = 0;
  if (!Answered(volume_->GetChannelCount(&n))) return false;
  count = n;
  return true;
}

bool CoreAudioEndpoint::GetMasterLevel(float& level) {
  float value = 0.0f;
  if (!Answered(volume_->GetMasterVolumeLevelScalar(&value))) return false;
  level = value;
  return true;
}

bool CoreAudioEndpoint::SetMasterLevel(float level) {
  return Answered(volume_->SetMasterVolumeLevelScalar(level, &Context()));
}

bool CoreAudioEndpoint::GetChannelLevel(std::uint32_t channel, float& level) {
  float value = 0.0f;
  if (!Answered(volume_->GetChannelVolumeLevelScalar(channel, &value))) return false;
  level = value;
  return true;
}

bool CoreAudioEndpoint::SetChannelLevel(std::uint32_t channel, float level) {
  return Answered(volume_->SetChannelVolumeLevelScalar(channel, level, &Context()));
}

bool CoreAudioEndpoint::GetMute(bool& muted) {
  BOOL value = FALSE;
  if (!Answered(volume_->GetMute(&value))) return false;
  muted = value != FALSE;
  return true;
}

bool CoreAudioEndpoint::SetMute(bool muted) {
  return Answered(volume_->SetMute(muted ? TRUE : FALSE, &Context()));
}

bool CoreAudioEndpoint::StartWatching() {
  if (callback_) return true;
  const WPARAM watch = target_->NewWatch();
  auto* callback = new (std::nothrow) VolumeCallback(target_, watch);
  if (!callback) return false;
  if (FAILED(volume_->RegisterControlChangeNotify(callback))) {
    callback->Release();
    return false;
  }
  // Stored only once registered, so a non-null callback_ means a watch is under way; its reference
  // is held until StopWatching.
  callback_ = callback;
  watch_ = watch;
  return true;
}

void CoreAudioEndpoint::StopWatching() {
  if (!callback_) return;
  volume_->UnregisterControlChangeNotify(callback_);
  std::exchange(callback_, nullptr)->Release();
  watch_ = 0;
}

bool CoreAudioEndpoint::TakeReport() {
  return callback_ && callback_->Take();
}

}  // namespace win32
