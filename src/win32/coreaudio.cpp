#include "win32/coreaudio.h"

#include "base/diaglog.h"

#include <endpointvolume.h>
#include <propidl.h>
#include <propsys.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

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

// The ids of endpoints are ASCII in practice; anything longer than this is not believed.
constexpr std::size_t MaxIdLength = 1024;

std::string Utf8(const wchar_t* text) {
  if (!text) return {};
  const int length = static_cast<int>(wcsnlen(text, MaxIdLength + 1));
  if (length == 0 || static_cast<std::size_t>(length) > MaxIdLength) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string result(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), n, nullptr, nullptr);
  return result;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), n);
  return result;
}

std::string DeviceId(IMMDevice& device) {
  LPWSTR id = nullptr;
  if (FAILED(device.GetId(&id)) || !id) return {};
  std::string result = Utf8(id);
  CoTaskMemFree(id);
  return result;
}

constexpr UINT DevicesMessage = WM_APP + 0x1D2;
constexpr UINT_PTR SettleTimer = 1;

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
  // Any thread. One post stands for every device notification until the list is read again.
  void PostDevicesChanged() {
    if (devicesPending_.exchange(true)) return;
    std::lock_guard<std::mutex> guard(lock_);
    if (window_) PostMessageW(window_, DevicesMessage, 0, 0);
  }
  // User-interface thread, just before the list is read: later notifications post again.
  void DevicesTaken() { devicesPending_ = false; }
  // User-interface thread only.
  WPARAM NewWatch() { return ++lastWatch_; }

 private:
  std::mutex lock_;
  HWND window_ = nullptr;
  WPARAM lastWatch_ = 0;
  std::atomic<bool> devicesPending_{false};
};

// Called by the audio service on a thread of its own when endpoints come, go or change: it only
// posts, so the list is read on the user-interface thread alone.
class DeviceNotificationClient final : public IMMNotificationClient {
 public:
  explicit DeviceNotificationClient(std::shared_ptr<CoreAudioNotifyTarget> target)
      : target_(std::move(target)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
      *object = static_cast<IMMNotificationClient*>(this);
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
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole role, LPCWSTR) override {
    // The default devices follow the console role, which the system's sound settings set.
    return role == eConsole ? Changed() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) override {
    // Many properties change all the time; only the name is shown.
    const bool name = key.fmtid == FriendlyNameKey.fmtid && key.pid == FriendlyNameKey.pid;
    return name ? Changed() : S_OK;
  }

 private:
  ~DeviceNotificationClient() = default;
  HRESULT Changed() {
    target_->PostDevicesChanged();
    return S_OK;
  }

  std::atomic<ULONG> refs_{1};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
};

const GUID& CoreAudioMixerDriver::EventContext() {
  static const GUID context = [] {
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) {
      // Still unlike any other program's: the process id and the start time.
      guid.Data1 = GetCurrentProcessId();
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      guid.Data2 = static_cast<unsigned short>(now.dwLowDateTime);
      guid.Data3 = static_cast<unsigned short>(now.dwLowDateTime >> 16);
      std::memcpy(guid.Data4, &now.dwHighDateTime, sizeof now.dwHighDateTime);
    }
    return guid;
  }();
  return context;
}

namespace {

// Called by the audio service on a thread of its own: it only posts, naming its watch, so the
// model is touched on the user-interface thread alone and a late call after the watch ended
// matches nothing. A post waiting to be handled stands for every later report: a write to N
// channels reports N times, and is read once.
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
  HRESULT STDMETHODCALLTYPE OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) override {
    if (!data || data->guidEventContext != CoreAudioMixerDriver::EventContext()) foreign_ = true;
    if (!pending_.exchange(true)) target_->Post(watch_);
    return S_OK;
  }

  // User-interface thread, before the values are read: reports from now on post again. True
  // when some report merged into the post came from another program's change.
  bool Take() {
    pending_ = false;
    return foreign_.exchange(false);
  }

 private:
  ~VolumeCallback() = default;

  std::atomic<ULONG> refs_{1};
  std::atomic<bool> pending_{false};
  std::atomic<bool> foreign_{false};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const WPARAM watch_;
};

class CoreAudioEndpoint final : public mixer::AudioEndpoint {
 public:
  // Takes over the caller's reference to the volume.
  CoreAudioEndpoint(IAudioEndpointVolume* volume, std::shared_ptr<CoreAudioNotifyTarget> target)
      : volume_(volume), target_(std::move(target)) {}

  ~CoreAudioEndpoint() override {
    StopWatching();
    volume_->Release();
  }

  CoreAudioEndpoint(const CoreAudioEndpoint&) = delete;
  CoreAudioEndpoint& operator=(const CoreAudioEndpoint&) = delete;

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
    return SUCCEEDED(volume_->SetMasterVolumeLevelScalar(level, &Context()));
  }
  bool GetChannelLevel(std::uint32_t channel, float& level) override {
    float value = 0.0f;
    if (FAILED(volume_->GetChannelVolumeLevelScalar(channel, &value))) return false;
    level = value;
    return true;
  }
  bool SetChannelLevel(std::uint32_t channel, float level) override {
    return SUCCEEDED(volume_->SetChannelVolumeLevelScalar(channel, level, &Context()));
  }
  bool GetMute(bool& muted) override {
    BOOL value = FALSE;
    if (FAILED(volume_->GetMute(&value))) return false;
    muted = value != FALSE;
    return true;
  }
  bool SetMute(bool muted) override {
    return SUCCEEDED(volume_->SetMute(muted ? TRUE : FALSE, &Context()));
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
  // See VolumeCallback::Take.
  bool TakeReport() { return callback_ && callback_->Take(); }

 private:
  static const GUID& Context() { return CoreAudioMixerDriver::EventContext(); }

  IAudioEndpointVolume* const volume_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  VolumeCallback* callback_ = nullptr;
  WPARAM watch_ = 0;
};

// The enumerator's active endpoints. The list is read per flow, so each endpoint's flow is known
// without asking it.
class CoreAudioEndpointSource final : public mixer::EndpointSource {
 public:
  // Takes a reference of its own to the enumerator.
  CoreAudioEndpointSource(IMMDeviceEnumerator* enumerator,
                          std::shared_ptr<CoreAudioNotifyTarget> target)
      : enumerator_(enumerator), target_(std::move(target)) {
    enumerator_->AddRef();
  }
  ~CoreAudioEndpointSource() override { enumerator_->Release(); }

  CoreAudioEndpointSource(const CoreAudioEndpointSource&) = delete;
  CoreAudioEndpointSource& operator=(const CoreAudioEndpointSource&) = delete;

  bool List(std::vector<mixer::EndpointListing>& endpoints) override {
    endpoints.clear();
    const bool render = AddFlow(eRender, endpoints);
    const bool capture = AddFlow(eCapture, endpoints);
    return render || capture;
  }

  std::string DefaultId(mixer::EndpointFlow flow) override {
    ComRef<IMMDevice> device;
    const EDataFlow dataFlow = flow == mixer::EndpointFlow::Render ? eRender : eCapture;
    if (FAILED(enumerator_->GetDefaultAudioEndpoint(dataFlow, eConsole, device.Put())) || !device) {
      return {};
    }
    return DeviceId(*device.Get());
  }

  std::unique_ptr<mixer::AudioEndpoint> Open(const mixer::EndpointListing& endpoint) override {
    const std::wstring id = Wide(endpoint.Id);
    ComRef<IMMDevice> device;
    if (id.empty() || FAILED(enumerator_->GetDevice(id.c_str(), device.Put())) || !device) {
      return nullptr;
    }
    ComRef<IAudioEndpointVolume> volume;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                volume.PutVoid())) ||
        !volume) {
      return nullptr;
    }
    return std::make_unique<CoreAudioEndpoint>(volume.Detach(), target_);
  }

 private:
  bool AddFlow(EDataFlow flow, std::vector<mixer::EndpointListing>& endpoints) {
    ComRef<IMMDeviceCollection> collection;
    if (FAILED(enumerator_->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, collection.Put())) ||
        !collection) {
      return false;
    }
    UINT count = 0;
    if (FAILED(collection->GetCount(&count))) return false;
    count = std::min(count, MaxEndpointsPerFlow);
    for (UINT i = 0; i < count; ++i) {
      ComRef<IMMDevice> device;
      if (FAILED(collection->Item(i, device.Put())) || !device) continue;
      mixer::EndpointListing listing;
      listing.Id = DeviceId(*device.Get());
      if (listing.Id.empty()) continue;
      listing.Flow = flow == eRender ? mixer::EndpointFlow::Render : mixer::EndpointFlow::Capture;
      listing.Name = FriendlyName(*device.Get());
      endpoints.push_back(std::move(listing));
    }
    return true;
  }

  IMMDeviceEnumerator* const enumerator_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
};

}  // namespace

std::unique_ptr<CoreAudioMixerDriver> CoreAudioMixerDriver::Create(
    IMMDeviceEnumerator* enumerator) {
  if (!enumerator) return nullptr;
  auto target = std::make_shared<CoreAudioNotifyTarget>();
  auto source = std::make_unique<CoreAudioEndpointSource>(enumerator, target);
  // Whether the system lists anything at all, and what; the driver reads the list itself.
  std::vector<mixer::EndpointListing> listed;
  if (!source->List(listed)) {
    diag::Log([] { return std::string("Core Audio: the endpoint list cannot be read"); });
    return nullptr;
  }
  std::unique_ptr<CoreAudioMixerDriver> driver(
      new CoreAudioMixerDriver(std::move(source), std::move(target), enumerator));
  if (driver->EndpointCount() == 0 && !listed.empty()) {
    diag::Log([&] {
      return "Core Audio: " + std::to_string(listed.size()) +
             " active endpoints, none whose volume answers";
    });
    return nullptr;
  }
  // Without the window no change could be reported.
  if (!driver->window_) {
    diag::Log([] {
      return "Core Audio: no notification window, error " + std::to_string(GetLastError());
    });
    return nullptr;
  }
  return driver;
}

CoreAudioMixerDriver::CoreAudioMixerDriver(std::unique_ptr<mixer::EndpointSource> source,
                                           std::shared_ptr<CoreAudioNotifyTarget> target,
                                           IMMDeviceEnumerator* enumerator)
    : EndpointMixerDriver(std::move(source)), target_(std::move(target)), enumerator_(enumerator) {
  enumerator_->AddRef();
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

  auto* client = new (std::nothrow) DeviceNotificationClient(target_);
  if (!client) return;
  const HRESULT registered = enumerator_->RegisterEndpointNotificationCallback(client);
  if (FAILED(registered)) {
    // The devices of the start stay; the rest works.
    diag::Log([&] {
      return "Core Audio: no device notifications, " +
             diag::Hex(static_cast<unsigned long>(registered));
    });
    client->Release();
    return;
  }
  client_ = client;
}

CoreAudioMixerDriver::~CoreAudioMixerDriver() {
  if (client_) {
    enumerator_->UnregisterEndpointNotificationCallback(client_);
    std::exchange(client_, nullptr)->Release();
  }
  StopWatchingAll();
  target_->Detach();
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  enumerator_->Release();
}

LRESULT CALLBACK CoreAudioMixerDriver::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  auto* driver = reinterpret_cast<CoreAudioMixerDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case ChangedMessage:
      if (driver) driver->Reported(wParam);
      return 0;
    case DevicesMessage:
      if (driver) driver->DevicesReported();
      return 0;
    case WM_TIMER:
      if (wParam != SettleTimer) break;
      KillTimer(window, SettleTimer);
      if (driver) driver->Settled();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CoreAudioMixerDriver::Reported(WPARAM watch) {
  if (watch == 0) return;
  for (std::size_t i = 0; i < EndpointCount(); ++i) {
    auto& endpoint = static_cast<CoreAudioEndpoint&>(Endpoint(i));
    if (endpoint.Watch() != watch) continue;
    const bool foreign = endpoint.TakeReport();
    diag::Log([&] {
      return "Core Audio: endpoint " + std::to_string(i) + " changed by " +
             (foreign ? "another program" : "this program");
    });
    EndpointChanged(i);
    return;
  }
}

void CoreAudioMixerDriver::DevicesReported() {
  // A timer already set is set again: the list is read once the notifications have settled.
  SetTimer(window_, SettleTimer, DeviceSettleMilliseconds, nullptr);
}

void CoreAudioMixerDriver::Settled() {
  target_->DevicesTaken();
  const bool changed = Refresh();
  diag::Log([&] {
    return std::string("Core Audio: device list read again, ") +
           (changed ? std::to_string(GetNumDevs()) + " devices" : "nothing changed");
  });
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
