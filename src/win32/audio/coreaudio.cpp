#include "win32/audio/coreaudio.h"

#include "win32/audio/apartment.h"

#include "base/diaglog.h"

#include <audioclient.h>
#include <audiopolicy.h>
#include <endpointvolume.h>
#include <propidl.h>
#include <propsys.h>
#include <shlwapi.h>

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
  ComRef(ComRef&& other) noexcept : p_(other.Detach()) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = other.Detach();
    }
    return *this;
  }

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

// More sessions than this on one endpoint are not believed.
constexpr UINT MaxSessionsPerEndpoint = 512;
// The longest path Windows gives for an executable.
constexpr DWORD MaxPathLength = 32768;
// An indirect string ("@file,-id") longer than this names no resource of the system's.
constexpr std::size_t MaxIndirectLength = 1024;

// A session's display name in the ANSI code page; its length is left to the caller, the scan is
// bounded.
std::string SessionText(const wchar_t* text) {
  std::size_t length = wcsnlen(text, MaxNameScan);
  // A pair cut in two would convert to a replacement character.
  if (length == MaxNameScan && IsHighSurrogate(text[length - 1])) --length;
  return Convert(text, length);
}

// The display name as Windows shows it: an indirect string is looked up in the resource it
// names. Empty when the session has none, or the resource cannot be found.
std::string DisplayName(IAudioSessionControl2& session) {
  LPWSTR name = nullptr;
  if (FAILED(session.GetDisplayName(&name)) || !name) return {};
  std::string result;
  const std::size_t length = wcsnlen(name, MaxIndirectLength + 1);
  if (length > 0 && name[0] == L'@') {
    if (length <= MaxIndirectLength) {
      const std::wstring source(name, length);
      wchar_t resolved[MaxNameScan + 1] = {};
      if (SHLoadIndirectString(source.c_str(), resolved, MaxNameScan + 1, nullptr) == S_OK) {
        resolved[MaxNameScan] = L'\0';
        result = SessionText(resolved);
      }
    }
  } else {
    result = SessionText(name);
  }
  CoTaskMemFree(name);
  return result;
}

// The full path of a running program's executable; empty when the process cannot be opened or
// has ended.
std::wstring RunningImage(DWORD processId) {
  if (processId == 0) return {};
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  std::wstring path;
  DWORD exitCode = 0;
  if (GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE) {
    // Most paths fit the short buffer; a long one is asked for again with room for any.
    for (const DWORD capacity : {static_cast<DWORD>(MAX_PATH), MaxPathLength}) {
      std::wstring buffer(capacity, L'\0');
      DWORD size = capacity;
      if (QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
        buffer.resize(std::min(size, capacity));
        path = std::move(buffer);
        break;
      }
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        break;
      }
    }
  }
  CloseHandle(process);
  return path;
}

// The program's identity: its path in lower case, as UTF-8 (the ANSI code page cannot hold
// every path).
std::string ProgramId(std::wstring path) {
  if (path.empty()) return {};
  CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  const int length = static_cast<int>(path.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string result(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.data(), length, result.data(), n, nullptr, nullptr);
  return result;
}

// The executable's file name without ".exe", as the user knows the program.
std::string ProgramName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) {
    name.resize(name.size() - 4);
  }
  return SessionText(name.c_str());
}

// The object's identity by COM's rules: its IUnknown.
IUnknown* Identity(IUnknown* object) {
  ComRef<IUnknown> unknown;
  if (!object || FAILED(object->QueryInterface(__uuidof(IUnknown), unknown.PutVoid()))) {
    return object;
  }
  return unknown.Get();  // the object stays alive through the caller's own reference
}

constexpr UINT DevicesMessage = WM_APP + 0x1D2;
constexpr UINT_PTR SettleTimer = 1;

}  // namespace

// What every callback object given to the audio service shares: its one interface and a
// reference count that may be touched from any thread. Created with one reference, deleted
// with the last.
template <class Interface>
class ComCallback : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
      *object = static_cast<Interface*>(this);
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

 protected:
  virtual ~ComCallback() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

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
class DeviceNotificationClient final : public ComCallback<IMMNotificationClient> {
 public:
  explicit DeviceNotificationClient(std::shared_ptr<CoreAudioNotifyTarget> target)
      : target_(std::move(target)) {}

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
  HRESULT Changed() {
    target_->PostDevicesChanged();
    return S_OK;
  }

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

// Reports of one watch, made by the audio service on threads of its own: they only post, naming
// the watch, so the model is touched on the user-interface thread alone and a late report after
// the watch ended matches nothing. A post waiting to be handled stands for every later report: a
// write to N channels reports N times, and is read once.
class MergedReports {
 public:
  MergedReports(std::shared_ptr<CoreAudioNotifyTarget> target, WPARAM watch)
      : target_(std::move(target)), watch_(watch) {}

  // Any thread; context is the one the change was made with, if told.
  void Report(const GUID* context) {
    if (!context || *context != CoreAudioMixerDriver::EventContext()) foreign_ = true;
    if (!pending_.exchange(true)) target_->Post(watch_);
  }

  // User-interface thread, before the values are read: reports from now on post again. True
  // when some report merged into the post came from another program's change.
  bool Take() {
    pending_ = false;
    return foreign_.exchange(false);
  }

 private:
  std::atomic<bool> pending_{false};
  std::atomic<bool> foreign_{false};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const WPARAM watch_;
};

// An endpoint's volume reports.
class VolumeCallback final : public ComCallback<IAudioEndpointVolumeCallback> {
 public:
  VolumeCallback(std::shared_ptr<CoreAudioNotifyTarget> target, WPARAM watch)
      : reports_(std::move(target), watch) {}

  HRESULT STDMETHODCALLTYPE OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) override {
    reports_.Report(data ? &data->guidEventContext : nullptr);
    return S_OK;
  }

  bool Take() { return reports_.Take(); }

 private:
  MergedReports reports_;
};

// The events of one audio session, each answered S_OK; a derived sink picks what it needs. The
// audio service calls them on threads of its own and they must not block, so they only post.
class SessionEventsSink : public ComCallback<IAudioSessionEvents> {
 public:
  HRESULT STDMETHODCALLTYPE OnDisplayNameChanged(LPCWSTR, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnIconPathChanged(LPCWSTR, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSimpleVolumeChanged(float, BOOL, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnChannelVolumeChanged(DWORD, float*, DWORD, LPCGUID) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnGroupingParamChanged(LPCGUID, LPCGUID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChanged(AudioSessionState) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSessionDisconnected(AudioSessionDisconnectReason) override {
    return S_OK;
  }
};

// What ends a listed session or renames it: the list is read again (the same coalesced reading
// as for a device change). A session that only turns active or inactive keeps its line.
class SessionListSink final : public SessionEventsSink {
 public:
  explicit SessionListSink(std::shared_ptr<CoreAudioNotifyTarget> target)
      : target_(std::move(target)) {}

  HRESULT STDMETHODCALLTYPE OnDisplayNameChanged(LPCWSTR, LPCGUID) override { return Changed(); }
  HRESULT STDMETHODCALLTYPE OnStateChanged(AudioSessionState state) override {
    return state == AudioSessionStateExpired ? Changed() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnSessionDisconnected(AudioSessionDisconnectReason) override {
    return Changed();
  }

  // User-interface thread, once unregistered: a call still under way tells nothing.
  void End() { ended_ = true; }

 private:
  HRESULT Changed() {
    if (!ended_) target_->PostDevicesChanged();
    return S_OK;
  }

  std::atomic<bool> ended_{false};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
};

// A program's volume changed, by this program or another: merged into the watch's post.
class SessionVolumeSink final : public SessionEventsSink {
 public:
  SessionVolumeSink(std::shared_ptr<CoreAudioNotifyTarget> target, WPARAM watch)
      : reports_(std::move(target), watch) {}

  HRESULT STDMETHODCALLTYPE OnSimpleVolumeChanged(float, BOOL, LPCGUID context) override {
    reports_.Report(context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnChannelVolumeChanged(DWORD, float*, DWORD, LPCGUID context) override {
    reports_.Report(context);
    return S_OK;
  }

  bool Take() { return reports_.Take(); }

 private:
  MergedReports reports_;
};

// A session started on the endpoint: the list is read again.
class SessionCreatedSink final : public ComCallback<IAudioSessionNotification> {
 public:
  explicit SessionCreatedSink(std::shared_ptr<CoreAudioNotifyTarget> target)
      : target_(std::move(target)) {}

  HRESULT STDMETHODCALLTYPE OnSessionCreated(IAudioSessionControl*) override {
    if (!ended_) target_->PostDevicesChanged();
    return S_OK;
  }

  void End() { ended_ = true; }

 private:
  std::atomic<bool> ended_{false};
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
};

template <class T>
ComRef<T> Share(T* object) {
  ComRef<T> result;
  if (object) {
    object->AddRef();
    *result.Put() = object;
  }
  return result;
}

// A level from the system, as a level: NaN and values outside 0..1 are not believed.
float Level(float value) {
  return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

class CoreAudioSessionVolume;
// The session volumes of one endpoint that are watched, by watch number; shared by the endpoint
// and the volumes it opened, so that either may go first. User-interface thread only.
using SessionWatches = std::vector<std::pair<WPARAM, CoreAudioSessionVolume*>>;

// Every session of one program on one endpoint, taken as one volume: read from the first,
// written to each. A session's own levels are two factors, its master level and a level per
// channel (each channel sounds at their product); this volume shows the products, as the
// endpoint's channels are shown, so the loudest channel gives the master level. A write keeps
// the loudness in the master factor and the balance in the channel factors.
class CoreAudioSessionVolume final : public mixer::AudioVolume {
 public:
  struct Member {
    ComRef<IAudioSessionControl2> Session;
    ComRef<ISimpleAudioVolume> Simple;
    // Null where the session has no channel levels: then it is one channel, its master level.
    ComRef<IChannelAudioVolume> Channels;
  };

  CoreAudioSessionVolume(std::vector<Member> members, std::shared_ptr<CoreAudioNotifyTarget> target,
                         std::shared_ptr<SessionWatches> watches)
      : members_(std::move(members)), target_(std::move(target)), watches_(std::move(watches)) {}
  ~CoreAudioSessionVolume() override { StopWatching(); }

  CoreAudioSessionVolume(const CoreAudioSessionVolume&) = delete;
  CoreAudioSessionVolume& operator=(const CoreAudioSessionVolume&) = delete;

  bool GetChannelCount(std::uint32_t& count) override {
    Levels levels;
    if (!Read(members_.front(), levels)) return false;
    count = levels.Channels.empty() ? 1 : static_cast<std::uint32_t>(levels.Channels.size());
    return true;
  }
  bool GetMasterLevel(float& level) override {
    Levels levels;
    if (!Read(members_.front(), levels)) return false;
    level = levels.Master * levels.Loudest();
    return true;
  }
  bool GetChannelLevel(std::uint32_t channel, float& level) override {
    Levels levels;
    if (!Read(members_.front(), levels)) return false;
    if (levels.Channels.empty()) {
      if (channel != 0) return false;
      level = levels.Master;
      return true;
    }
    if (channel >= levels.Channels.size()) return false;
    level = levels.Master * levels.Channels[channel];
    return true;
  }
  bool SetMasterLevel(float level) override {
    if (!(level >= 0.0f && level <= 1.0f)) return false;
    Levels levels;
    if (!Read(members_.front(), levels)) return false;
    const float loudest = levels.Loudest();
    if (loudest > 0.0f && level <= loudest) {
      levels.Master = level / loudest;
    } else {
      // The channels cannot reach the level below a full master: the loudest goes to full.
      for (float& factor : levels.Channels) factor = loudest > 0.0f ? factor / loudest : 1.0f;
      levels.Master = level;
    }
    return Write(levels);
  }
  bool SetChannelLevel(std::uint32_t channel, float level) override {
    if (!(level >= 0.0f && level <= 1.0f)) return false;
    Levels levels;
    if (!Read(members_.front(), levels)) return false;
    if (levels.Channels.empty()) return channel == 0 && SetMasterLevel(level);
    if (channel >= levels.Channels.size()) return false;
    if (level == 0.0f) {
      levels.Channels[channel] = 0.0f;
    } else if (level <= levels.Master) {
      levels.Channels[channel] = level / levels.Master;
    } else {
      // Louder than the master lets the channel be: the master rises, the other channels keep
      // what they sound at.
      for (float& factor : levels.Channels) factor = factor * levels.Master / level;
      levels.Channels[channel] = 1.0f;
      levels.Master = level;
    }
    return Write(levels);
  }
  bool GetMute(bool& muted) override {
    BOOL value = FALSE;
    if (FAILED(members_.front().Simple->GetMute(&value))) return false;
    muted = value != FALSE;
    return true;
  }
  bool SetMute(bool muted) override {
    bool written = true;
    for (std::size_t i = 0; i < members_.size(); ++i) {
      BOOL now = FALSE;
      ISimpleAudioVolume& simple = *members_[i].Simple.Get();
      if (SUCCEEDED(simple.GetMute(&now)) && (now != FALSE) == muted) continue;
      const bool done = SUCCEEDED(simple.SetMute(muted ? TRUE : FALSE, &Context()));
      if (i == 0) written = done;
    }
    return written;
  }

  bool StartWatching() override {
    if (sink_) return true;
    const WPARAM watch = target_->NewWatch();
    auto* sink = new (std::nothrow) SessionVolumeSink(target_, watch);
    if (!sink) return false;
    // Every session or none: a program half watched would miss changes made elsewhere.
    std::size_t registered = 0;
    for (; registered < members_.size(); ++registered) {
      if (FAILED(members_[registered].Session->RegisterAudioSessionNotification(sink))) break;
    }
    if (registered < members_.size()) {
      for (std::size_t i = 0; i < registered; ++i) {
        members_[i].Session->UnregisterAudioSessionNotification(sink);
      }
      sink->Release();
      return false;
    }
    sink_ = sink;
    watch_ = watch;
    watches_->emplace_back(watch, this);
    return true;
  }
  void StopWatching() override {
    if (!sink_) return;
    for (Member& member : members_) member.Session->UnregisterAudioSessionNotification(sink_);
    std::exchange(sink_, nullptr)->Release();
    std::erase_if(*watches_, [&](const auto& entry) { return entry.second == this; });
    watch_ = 0;
  }

  // See MergedReports::Take.
  bool TakeReport() { return sink_ && sink_->Take(); }

 private:
  struct Levels {
    float Master = 0.0f;
    // The factor of each channel; empty for a session of the master level alone.
    std::vector<float> Channels;
    float Loudest() const {
      if (Channels.empty()) return 1.0f;
      return *std::max_element(Channels.begin(), Channels.end());
    }
  };

  static const GUID& Context() { return CoreAudioMixerDriver::EventContext(); }

  static bool Read(Member& member, Levels& levels) {
    float master = 0.0f;
    if (FAILED(member.Simple->GetMasterVolume(&master))) return false;
    levels.Master = Level(master);
    levels.Channels.clear();
    UINT count = 0;
    if (!member.Channels || FAILED(member.Channels->GetChannelCount(&count)) || count == 0) {
      return true;
    }
    count = std::min<UINT>(count, mixer::EndpointMixerDriver::MaxChannels);
    levels.Channels.resize(count);
    for (UINT channel = 0; channel < count; ++channel) {
      float factor = 0.0f;
      if (FAILED(member.Channels->GetChannelVolume(channel, &factor))) return false;
      levels.Channels[channel] = Level(factor);
    }
    return true;
  }

  // Brings every session to the factors worked out from the first, with as few calls as the
  // differences take: each call is reported back.
  bool Write(const Levels& wanted) {
    bool written = true;
    for (std::size_t i = 0; i < members_.size(); ++i) {
      Member& member = members_[i];
      Levels now;
      const bool known = Read(member, now);
      bool done = true;
      for (std::size_t channel = 0; channel < wanted.Channels.size() && member.Channels;
           ++channel) {
        if (known && channel >= now.Channels.size()) break;
        if (known && now.Channels[channel] == wanted.Channels[channel]) continue;
        done = SUCCEEDED(member.Channels->SetChannelVolume(static_cast<UINT>(channel),
                                                           wanted.Channels[channel], &Context())) &&
               done;
      }
      if (!known || now.Master != wanted.Master) {
        done = SUCCEEDED(member.Simple->SetMasterVolume(wanted.Master, &Context())) && done;
      }
      // The first session is the one read back; the others follow as far as they can.
      if (i == 0) written = done;
    }
    return written;
  }

  std::vector<Member> members_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  const std::shared_ptr<SessionWatches> watches_;
  SessionVolumeSink* sink_ = nullptr;
  WPARAM watch_ = 0;
};

class CoreAudioEndpoint final : public mixer::AudioEndpoint {
 public:
  // Takes over the caller's reference to the volume. A render endpoint's device gives its
  // programs' sessions; a capture endpoint has none (renderDevice null).
  CoreAudioEndpoint(IAudioEndpointVolume* volume, IMMDevice* renderDevice,
                    std::shared_ptr<CoreAudioNotifyTarget> target)
      : volume_(volume), target_(std::move(target)) {
    if (renderDevice) OpenSessions(*renderDevice);
  }

  ~CoreAudioEndpoint() override {
    StopWatching();
    EndSessions();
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
  // See MergedReports::Take.
  bool TakeReport() { return callback_ && callback_->Take(); }
  // The watched program volume opened here under this watch; null if none.
  CoreAudioSessionVolume* SessionWatched(WPARAM watch) const {
    for (const auto& [number, volume] : *sessionWatches_) {
      if (number == watch) return volume;
    }
    return nullptr;
  }

  bool ListSessions(std::vector<mixer::SessionListing>& sessions) override {
    sessions.clear();
    if (!manager_) return false;
    ComRef<IAudioSessionEnumerator> enumerator;
    if (FAILED(manager_->GetSessionEnumerator(enumerator.Put())) || !enumerator) return false;
    int count = 0;
    if (FAILED(enumerator->GetCount(&count))) return false;
    count = std::clamp(count, 0, static_cast<int>(MaxSessionsPerEndpoint));
    std::vector<Program> programs;
    for (int i = 0; i < count; ++i) {
      ComRef<IAudioSessionControl> control;
      if (FAILED(enumerator->GetSession(i, control.Put())) || !control) continue;
      ComRef<IAudioSessionControl2> session;
      if (FAILED(control->QueryInterface(__uuidof(IAudioSessionControl2), session.PutVoid())) ||
          !session) {
        continue;
      }
      AudioSessionState state = AudioSessionStateExpired;
      if (FAILED(session->GetState(&state)) || state == AudioSessionStateExpired) continue;
      std::string id;
      std::string programName;
      if (session->IsSystemSoundsSession() == S_OK) {
        id = mixer::SystemSoundsId;
        programName = "System Sounds";  // only where Windows gives it no name of its own
      } else {
        DWORD processId = 0;
        if (FAILED(session->GetProcessId(&processId))) continue;
        const std::wstring image = RunningImage(processId);
        id = ProgramId(image);
        if (id.empty()) continue;
        programName = ProgramName(image);
      }
      std::string name = DisplayName(*session.Get());
      auto program = std::find_if(programs.begin(), programs.end(),
                                  [&](const Program& p) { return p.Listing.Id == id; });
      if (program == programs.end()) {
        programs.push_back(Program{{id, std::move(programName)}, false, {}});
        program = std::prev(programs.end());
      }
      // The first session with a name of its own names the program.
      if (!program->Named && !name.empty()) {
        program->Listing.Name = std::move(name);
        program->Named = true;
      }
      program->Sessions.push_back(std::move(session));
    }
    Follow(programs);
    programs_ = std::move(programs);
    for (const Program& program : programs_) sessions.push_back(program.Listing);
    return true;
  }

  std::unique_ptr<mixer::AudioVolume> OpenSession(const mixer::SessionListing& listing) override {
    const Program* program = FindProgram(listing.Id);
    if (!program) {
      // Not in the last reading: a program that started since.
      std::vector<mixer::SessionListing> listed;
      ListSessions(listed);
      program = FindProgram(listing.Id);
    }
    if (!program) return nullptr;
    std::vector<CoreAudioSessionVolume::Member> members;
    for (const auto& session : program->Sessions) {
      CoreAudioSessionVolume::Member member;
      if (FAILED(session->QueryInterface(__uuidof(ISimpleAudioVolume), member.Simple.PutVoid())) ||
          !member.Simple) {
        continue;
      }
      if (FAILED(
              session->QueryInterface(__uuidof(IChannelAudioVolume), member.Channels.PutVoid()))) {
        member.Channels.Reset();
      }
      member.Session = Share(session.Get());
      members.push_back(std::move(member));
    }
    if (members.empty()) return nullptr;
    return std::make_unique<CoreAudioSessionVolume>(std::move(members), target_, sessionWatches_);
  }

 private:
  // One program's sessions on the endpoint, as last read.
  struct Program {
    mixer::SessionListing Listing;
    bool Named = false;
    std::vector<ComRef<IAudioSessionControl2>> Sessions;
  };
  // A listed session whose end or new name is followed.
  struct Followed {
    ComRef<IAudioSessionControl2> Session;
    IUnknown* Identity;
    SessionListSink* Sink;
  };

  static const GUID& Context() { return CoreAudioMixerDriver::EventContext(); }

  void OpenSessions(IMMDevice& device) {
    if (FAILED(device.Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr,
                               manager_.PutVoid())) ||
        !manager_) {
      manager_.Reset();
      diag::Log([] { return std::string("Core Audio: an endpoint without a session manager"); });
      return;
    }
    auto* created = new (std::nothrow) SessionCreatedSink(target_);
    if (!created) return;
    const HRESULT registered = manager_->RegisterSessionNotification(created);
    if (FAILED(registered)) {
      diag::Log([&] {
        return "Core Audio: no session notifications, " +
               diag::Hex(static_cast<unsigned long>(registered));
      });
      created->Release();
      return;
    }
    created_ = created;
    // The system holds back notifications of new sessions until the existing ones were counted.
    ComRef<IAudioSessionEnumerator> enumerator;
    int count = 0;
    if (SUCCEEDED(manager_->GetSessionEnumerator(enumerator.Put())) && enumerator) {
      enumerator->GetCount(&count);
    }
  }

  void EndSessions() {
    if (created_) {
      created_->End();
      manager_->UnregisterSessionNotification(created_);
      std::exchange(created_, nullptr)->Release();
    }
    Follow({});
    programs_.clear();
    manager_.Reset();
  }

  // Follows the events of the sessions listed now, and no longer those of the others.
  void Follow(const std::vector<Program>& programs) {
    std::vector<Followed> followed;
    for (const Program& program : programs) {
      for (const auto& session : program.Sessions) {
        IUnknown* identity = Identity(session.Get());
        const auto same = [&](const Followed& f) { return f.Identity == identity; };
        if (std::any_of(followed.begin(), followed.end(), same)) continue;
        const auto kept = std::find_if(followed_.begin(), followed_.end(), same);
        if (kept != followed_.end()) {
          followed.push_back(std::move(*kept));
          followed_.erase(kept);
          continue;
        }
        auto* sink = new (std::nothrow) SessionListSink(target_);
        if (!sink) continue;
        if (FAILED(session->RegisterAudioSessionNotification(sink))) {
          sink->Release();
          continue;
        }
        followed.push_back(Followed{Share(session.Get()), identity, sink});
      }
    }
    for (Followed& gone : followed_) {
      gone.Sink->End();
      gone.Session->UnregisterAudioSessionNotification(gone.Sink);
      gone.Sink->Release();
    }
    followed_ = std::move(followed);
  }

  const Program* FindProgram(const std::string& id) const {
    for (const Program& program : programs_) {
      if (program.Listing.Id == id) return &program;
    }
    return nullptr;
  }

  IAudioEndpointVolume* const volume_;
  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  VolumeCallback* callback_ = nullptr;
  WPARAM watch_ = 0;

  ComRef<IAudioSessionManager2> manager_;
  SessionCreatedSink* created_ = nullptr;
  std::vector<Program> programs_;
  std::vector<Followed> followed_;
  const std::shared_ptr<SessionWatches> sessionWatches_ = std::make_shared<SessionWatches>();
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
    lastRead_ = render || capture;
    lastListed_ = endpoints.size();
    return render || capture;
  }

  // What the last reading of the list found: whether it could be read, and how many endpoints.
  bool LastRead() const { return lastRead_; }
  std::size_t LastListed() const { return lastListed_; }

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
    // An endpoint whose volume does not answer is dropped anyway: its sessions are not asked for
    // (Wine lists such endpoints, and the start should not pay for them).
    UINT channels = 0;
    float level = 0.0f;
    if (FAILED(volume->GetChannelCount(&channels)) || channels == 0 ||
        FAILED(volume->GetMasterVolumeLevelScalar(&level))) {
      return nullptr;
    }
    IMMDevice* renderDevice = endpoint.Flow == mixer::EndpointFlow::Render ? device.Get() : nullptr;
    return std::make_unique<CoreAudioEndpoint>(volume.Detach(), renderDevice, target_);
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
  // The system tells of new sessions only while the process has a multithreaded apartment, and
  // the user-interface thread is single-threaded: one is kept from before any endpoint is opened
  // until after the last one is gone.
  MultithreadedApartment apartment_;
  bool lastRead_ = false;
  std::size_t lastListed_ = 0;
};

}  // namespace

std::unique_ptr<CoreAudioMixerDriver> CoreAudioMixerDriver::Create(
    IMMDeviceEnumerator* enumerator) {
  if (!enumerator) return nullptr;
  auto target = std::make_shared<CoreAudioNotifyTarget>();
  auto source = std::make_unique<CoreAudioEndpointSource>(enumerator, target);
  const CoreAudioEndpointSource& reading = *source;
  // The driver reads the list as it is made; what that reading found decides.
  std::unique_ptr<CoreAudioMixerDriver> driver(
      new CoreAudioMixerDriver(std::move(source), std::move(target), enumerator));
  if (!reading.LastRead()) {
    diag::Log([] { return std::string("Core Audio: the endpoint list cannot be read"); });
    return nullptr;
  }
  if (driver->EndpointCount() == 0 && reading.LastListed() > 0) {
    diag::Log([&] {
      return "Core Audio: " + std::to_string(reading.LastListed()) +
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
    const char* what = "endpoint ";
    bool foreign = false;
    if (endpoint.Watch() == watch) {
      foreign = endpoint.TakeReport();
    } else if (CoreAudioSessionVolume* session = endpoint.SessionWatched(watch)) {
      // A program's volume on the endpoint, opened from it.
      what = "a program's volume on endpoint ";
      foreign = session->TakeReport();
    } else {
      continue;
    }
    diag::Log([&] {
      return "Core Audio: " + std::string(what) + std::to_string(i) + " changed by " +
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
