#include "win32/coreaudio.h"

#include "base/diaglog.h"

#include <endpointvolume.h>
#include <propidl.h>
#include <propsys.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace win32 {

namespace {

// PKEY_Device_FriendlyName, defined here so no import library has to provide it.
const PROPERTYKEY FriendlyNameKey = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

const wchar_t WindowClassName[] = L"LorvanquilCoreAudioNotify";
constexpr UINT ChangedMessage = WM_APP + 0x1D1;

// More endpoints than this are not believed, so a wild count cannot keep the start busy.
constexpr UINT MaxEndpointsPerFlow = 256;
// Longer names are cut anyway; this bounds the work on a name that never ends.
constexpr std::size_t MaxNameScan = 256;
constexpr std::size_t NameFieldLength = sizeof(mixer::MixerCaps::szPname) - 1;

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

std::string Convert(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  // UTF-8 as the ANSI code page takes no replacement character (and needs none).
  const char* replacement = GetACP() == CP_UTF8 ? nullptr : "?";
  const int n = WideCharToMultiByte(CP_ACP, 0, text, size, nullptr, 0, replacement, nullptr);
  if (n <= 0) return {};
  std::string result(static_cast<std::size_t>(n), '\0');
  const int written =
      WideCharToMultiByte(CP_ACP, 0, text, size, result.data(), n, replacement, nullptr);
  result.resize(static_cast<std::size_t>(std::max(written, 0)));
  return result;
}

bool IsHighSurrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

// The name in the ANSI code page, cut on a character boundary to fit the device name field
// (a double-byte character must not lose its second byte).
std::string DeviceName(const wchar_t* name) {
  if (!name) return {};
  std::size_t length = wcsnlen(name, MaxNameScan);
  std::string ansi = Convert(name, length);
  while (ansi.size() > NameFieldLength && length > 0) {
    --length;
    if (length > 0 && IsHighSurrogate(name[length - 1])) --length;
    ansi = Convert(name, length);
  }
  return ansi;
}

std::string FriendlyName(IMMDevice& device) {
  ComRef<IPropertyStore> store;
  if (FAILED(device.OpenPropertyStore(STGM_READ, store.Put())) || !store) return {};
  PROPVARIANT value;
  PropVariantInit(&value);
  std::string name;
  if (SUCCEEDED(store->GetValue(FriendlyNameKey, &value)) && value.vt == VT_LPWSTR) {
    name = DeviceName(value.pwszVal);
  }
  PropVariantClear(&value);
  return name;
}

}  // namespace

class CoreAudioNotifyTarget {
 public:
  void Attach(HWND window) {
    std::lock_guard<std::mutex> guard(lock_);
    window_ = window;
  }
  void Detach() { Attach(nullptr); }
  // Any thread. Once detached, nothing is posted, so a window handle reused later is never hit.
  void Post(WPARAM watch) {
    std::lock_guard<std::mutex> guard(lock_);
    if (window_) PostMessageW(window_, ChangedMessage, watch, 0);
  }
  // User-interface thread only.
  WPARAM NewWatch() { return ++lastWatch_; }

 private:
  std::mutex lock_;
  HWND window_ = nullptr;
  WPARAM lastWatch_ = 0;
};

namespace {

// Called by the audio service on a thread of its own: it only posts, naming its watch, so the
// model is touched on the user-interface thread alone and a late call after the watch ended
// matches nothing.
class VolumeCallback final : public IAudioEndpointVolumeCallback {
 public:
  VolumeCallback(std::shared_ptr<CoreAudioNotifyTarget> target, WPARAM watch)
      : target_(std::move(target)), watch_(watch) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IAudioEndpointVolumeCallback)) {
      *object = static_cast<IAudioEndpointVolumeCallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }
  HRESULT STDMETHODCALLTYPE OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA*) override {
    target_->Post(watch_);
    return S_OK;
  }

 private:
  ~VolumeCallback() = default;

  std::atomic<ULONG> refs_{1};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const WPARAM watch_;
};

class CoreAudioEndpoint final : public mixer::AudioEndpoint {
 public:
  // Takes over the caller's reference to the volume.
  CoreAudioEndpoint(IAudioEndpointVolume* volume, mixer::EndpointFlow flow, std::string name,
                    std::shared_ptr<CoreAudioNotifyTarget> target)
      : volume_(volume), flow_(flow), name_(std::move(name)), target_(std::move(target)) {}

  ~CoreAudioEndpoint() override {
    StopWatching();
    volume_->Release();
  }

  CoreAudioEndpoint(const CoreAudioEndpoint&) = delete;
  CoreAudioEndpoint& operator=(const CoreAudioEndpoint&) = delete;

  std::string Name() const override { return name_; }
  mixer::EndpointFlow Flow() const override { return flow_; }

  bool GetChannelCount(std::uint32_t& count) override {
    UINT n = 0;
    if (FAILED(volume_->GetChannelCount(&n))) return false;
    count = n;
    return true;
  }
  bool GetMasterLevel(float& level) override {
    float value = 0.0f;
    if (FAILED(volume_->GetMasterVolumeLevelScalar(&value))) return false;
    level = value;
    return true;
  }
  bool SetMasterLevel(float level) override {
    return SUCCEEDED(volume_->SetMasterVolumeLevelScalar(level, nullptr));
  }
  bool GetChannelLevel(std::uint32_t channel, float& level) override {
    float value = 0.0f;
    if (FAILED(volume_->GetChannelVolumeLevelScalar(channel, &value))) return false;
    level = value;
    return true;
  }
  bool SetChannelLevel(std::uint32_t channel, float level) override {
    return SUCCEEDED(volume_->SetChannelVolumeLevelScalar(channel, level, nullptr));
  }
  bool GetMute(bool& muted) override {
    BOOL value = FALSE;
    if (FAILED(volume_->GetMute(&value))) return false;
    muted = value != FALSE;
    return true;
  }
  bool SetMute(bool muted) override {
    return SUCCEEDED(volume_->SetMute(muted ? TRUE : FALSE, nullptr));
  }

  bool StartWatching() override {
    if (callback_) return true;
    const WPARAM watch = target_->NewWatch();
    auto* callback = new (std::nothrow) VolumeCallback(target_, watch);
    if (!callback) return false;
    if (FAILED(volume_->RegisterControlChangeNotify(callback))) {
      callback->Release();
      return false;
    }
    callback_ = callback;
    watch_ = watch;
    return true;
  }
  void StopWatching() override {
    if (!callback_) return;
    volume_->UnregisterControlChangeNotify(callback_);
    std::exchange(callback_, nullptr)->Release();
    watch_ = 0;
  }

  // The watch under way, 0 if none; a post naming another is stale.
  WPARAM Watch() const { return watch_; }

 private:
  IAudioEndpointVolume* const volume_;
  const mixer::EndpointFlow flow_;
  const std::string name_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  VolumeCallback* callback_ = nullptr;
  WPARAM watch_ = 0;
};

void AddEndpoints(IMMDeviceEnumerator& enumerator, EDataFlow flow,
                  const std::shared_ptr<CoreAudioNotifyTarget>& target,
                  std::vector<std::unique_ptr<mixer::AudioEndpoint>>& endpoints) {
  ComRef<IMMDeviceCollection> collection;
  if (FAILED(enumerator.EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, collection.Put())) ||
      !collection) {
    return;
  }
  UINT count = 0;
  if (FAILED(collection->GetCount(&count))) return;
  count = std::min(count, MaxEndpointsPerFlow);
  for (UINT i = 0; i < count; ++i) {
    ComRef<IMMDevice> device;
    if (FAILED(collection->Item(i, device.Put())) || !device) continue;
    ComRef<IAudioEndpointVolume> volume;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                volume.PutVoid())) ||
        !volume) {
      continue;
    }
    const auto endpointFlow =
        flow == eRender ? mixer::EndpointFlow::Render : mixer::EndpointFlow::Capture;
    std::string name = FriendlyName(*device.Get());
    endpoints.push_back(std::make_unique<CoreAudioEndpoint>(volume.Detach(), endpointFlow,
                                                            std::move(name), target));
  }
}

}  // namespace

std::unique_ptr<CoreAudioMixerDriver> CoreAudioMixerDriver::Create(
    IMMDeviceEnumerator* enumerator) {
  if (!enumerator) return nullptr;
  auto target = std::make_shared<CoreAudioNotifyTarget>();
  std::vector<std::unique_ptr<mixer::AudioEndpoint>> endpoints;
  AddEndpoints(*enumerator, eRender, target, endpoints);
  AddEndpoints(*enumerator, eCapture, target, endpoints);
  std::unique_ptr<CoreAudioMixerDriver> driver(
      new CoreAudioMixerDriver(std::move(endpoints), std::move(target)));
  // Without the window no change could be reported.
  if (driver->EndpointCount() == 0 || !driver->window_) {
    diag::Log([&] {
      return driver->EndpointCount() == 0
                 ? std::string("Core Audio: no active endpoint")
                 : "Core Audio: no notification window, error " + std::to_string(GetLastError());
    });
    return nullptr;
  }
  return driver;
}

CoreAudioMixerDriver::CoreAudioMixerDriver(
    std::vector<std::unique_ptr<mixer::AudioEndpoint>> endpoints,
    std::shared_ptr<CoreAudioNotifyTarget> target)
    : EndpointMixerDriver(std::move(endpoints)), target_(std::move(target)) {
  if (EndpointCount() == 0) return;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = WindowClassName;
  // Fails harmlessly when an earlier driver registered the class.
  RegisterClassExW(&windowClass);
  window_ = CreateWindowExW(0, WindowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                            nullptr);
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  target_->Attach(window_);
}

CoreAudioMixerDriver::~CoreAudioMixerDriver() {
  StopWatchingAll();
  target_->Detach();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK CoreAudioMixerDriver::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  if (message == ChangedMessage) {
    auto* driver =
        reinterpret_cast<CoreAudioMixerDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (driver) driver->Reported(wParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CoreAudioMixerDriver::Reported(WPARAM watch) {
  if (watch == 0) return;
  for (std::size_t i = 0; i < EndpointCount(); ++i) {
    if (static_cast<CoreAudioEndpoint&>(Endpoint(i)).Watch() == watch) {
      EndpointChanged(i);
      return;
    }
  }
}

std::unique_ptr<CoreAudioMixerDriver> CreateSystemCoreAudioMixerDriver() {
  ComRef<IMMDeviceEnumerator> enumerator;
  const HRESULT created = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                           __uuidof(IMMDeviceEnumerator), enumerator.PutVoid());
  if (FAILED(created) || !enumerator) {
    diag::Log([&] {
      return "Core Audio: no device enumerator, CoCreateInstance " +
             diag::Hex(static_cast<unsigned long>(created));
    });
    return nullptr;
  }
  return CoreAudioMixerDriver::Create(enumerator.Get());
}

}  // namespace win32
