#pragma once
// Stand-ins for the system's Core Audio objects, written against the real COM interfaces, so that
// the Windows tests drive the real COM layer of the Core Audio driver; and a fixture that builds
// the driver over them.

#include <gtest/gtest.h>
#include <windows.h>

#include <audioclient.h>
#include <audiopolicy.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <propidl.h>
#include <propsys.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/endpointfakes.h"
#include "win32/audio/comcallback.h"
#include "win32/audio/coreaudioendpoints.h"
#include "win32/audio/coreaudioprograms.h"
#include "win32/audio/lock.h"
#include "wine/messageloop.h"

// Runs call on a system thread of its own and waits for it on its handle, as the audio service's
// threads call in.
inline void OnAnotherThread(const std::function<void()>& call) {
  const auto run = [](LPVOID context) -> DWORD {
    (*static_cast<const std::function<void()>*>(context))();
    return 0;
  };
  HANDLE thread =
      CreateThread(nullptr, 0, run, const_cast<std::function<void()>*>(&call), 0, nullptr);
  ASSERT_NE(thread, nullptr) << "no thread to call from, error " << GetLastError();
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

namespace standin {

using endpointfakes::NewsRecorder;
using endpointfakes::OwnLine;
using endpointfakes::ProgramLine;
using mixer::EndpointAnswer;
using mixer::EndpointLine;

// Every stand-in alive, so a test can see that the driver let go of all it took.
inline std::atomic<int> LiveFakes{0};

// The driver's own COM base, counted.
template <class Interface>
class FakeUnknown : public win32::ComCallback<Interface> {
 public:
  FakeUnknown() { ++LiveFakes; }
  ~FakeUnknown() override { --LiveFakes; }
};

class FakeVolume : public FakeUnknown<IAudioEndpointVolume> {
 public:
  explicit FakeVolume(UINT channelCount) : levels(channelCount, 0.5f) {}

  HRESULT STDMETHODCALLTYPE
  RegisterControlChangeNotify(IAudioEndpointVolumeCallback* notify) override {
    if (!notify) return E_POINTER;
    if (callback) return E_FAIL;
    notify->AddRef();
    callback = notify;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* notify) override {
    if (!notify || notify != callback) return E_INVALIDARG;
    callback->Release();
    callback = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* count) override {
    if (FAILED(Refused())) return Refused();
    *count = static_cast<UINT>(levels.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID context) override {
    if (FAILED(Refused())) return Refused();
    contexts.push_back(context ? *context : GUID_NULL);
    if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    master = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override {
    if (FAILED(Refused())) return Refused();
    *level = master;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT channel, float level,
                                                        LPCGUID context) override {
    if (FAILED(Refused())) return Refused();
    contexts.push_back(context ? *context : GUID_NULL);
    if (channel >= levels.size() || !(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    levels[channel] = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT channel, float* level) override {
    if (FAILED(Refused())) return Refused();
    if (channel >= levels.size()) return E_INVALIDARG;
    *level = levels[channel];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID context) override {
    if (FAILED(Refused())) return Refused();
    contexts.push_back(context ? *context : GUID_NULL);
    muted = mute;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
    if (FAILED(Refused())) return Refused();
    *mute = muted;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

  // As another thread of the audio service would, for a change made with this context.
  void ReportFromAnotherThread(GUID context = GUID_NULL) {
    IAudioEndpointVolumeCallback* target = callback;
    ASSERT_NE(target, nullptr);
    OnAnotherThread([target, context] {
      AUDIO_VOLUME_NOTIFICATION_DATA data = {};
      data.guidEventContext = context;
      target->OnNotify(&data);
    });
  }

  // What every call answers while the object does not serve; S_OK while it does.
  HRESULT Refused() const {
    if (invalidated) return AUDCLNT_E_DEVICE_INVALIDATED;
    return notImplemented ? E_NOTIMPL : S_OK;
  }

  std::vector<float> levels;
  float master = 0.5f;
  BOOL muted = FALSE;
  bool notImplemented = false;
  // Gone stale, as after another format: the device activates another object.
  bool invalidated = false;
  IAudioEndpointVolumeCallback* callback = nullptr;
  // The event context of every write, in order.
  std::vector<GUID> contexts;
};

class FakePropertyStore : public FakeUnknown<IPropertyStore> {
 public:
  explicit FakePropertyStore(std::wstring name, VARTYPE type)
      : name_(std::move(name)), type_(type) {}

  HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
    PropVariantInit(value);
    const GUID friendlyName = {
        0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}};
    if (key.fmtid != friendlyName || key.pid != 14) return S_OK;  // VT_EMPTY, as for any unknown
    value->vt = type_;
    if (type_ == VT_LPWSTR) {
      const std::size_t bytes = (name_.size() + 1) * sizeof(wchar_t);
      value->pwszVal = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
      std::memcpy(value->pwszVal, name_.c_str(), bytes);
    } else if (type_ == VT_UI4) {
      value->ulVal = 42;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

 private:
  std::wstring name_;
  VARTYPE type_;
};

// A duplicate of a string in task memory, as COM hands strings out.
inline wchar_t* TaskString(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

// One audio session of a program, with its volume and its channels.
class FakeSession : public FakeUnknown<IAudioSessionControl2>,
                    public ISimpleAudioVolume,
                    public IChannelAudioVolume {
 public:
  FakeSession(DWORD processId, std::wstring displayName, UINT channels = 2)
      : processId(processId), displayName(std::move(displayName)), channels(channels, 1.0f) {
    static std::atomic<int> made{0};
    instanceId = L"{0.0.0.00000000}.{speakers}|test%b" + std::to_wstring(++made);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IAudioSessionControl) ||
        iid == __uuidof(IAudioSessionControl2)) {
      *object = static_cast<IAudioSessionControl2*>(this);
    } else if (iid == __uuidof(ISimpleAudioVolume) && hasSimpleVolume) {
      *object = static_cast<ISimpleAudioVolume*>(this);
    } else if (iid == __uuidof(IChannelAudioVolume) && hasChannelVolume) {
      *object = static_cast<IChannelAudioVolume*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // One count for the three interfaces.
  ULONG STDMETHODCALLTYPE AddRef() override { return FakeUnknown::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FakeUnknown::Release(); }

  HRESULT STDMETHODCALLTYPE GetState(AudioSessionState* result) override {
    if (!result) return E_POINTER;
    *result = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR* result) override {
    if (!result) return E_POINTER;
    *result = TaskString(displayName);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterAudioSessionNotification(IAudioSessionEvents* sink) override {
    if (!sink) return E_POINTER;
    if (registrationFails) return E_OUTOFMEMORY;
    std::lock_guard<win32::Lock> guard(lock_);
    sink->AddRef();
    sinks.push_back(sink);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnregisterAudioSessionNotification(IAudioSessionEvents* sink) override {
    std::lock_guard<win32::Lock> guard(lock_);
    const auto it = std::find(sinks.begin(), sinks.end(), sink);
    if (it == sinks.end()) return E_INVALIDARG;
    sinks.erase(it);
    sink->Release();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetSessionIdentifier(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR* result) override {
    if (!result) return E_POINTER;
    *result = TaskString(instanceId);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* result) override {
    if (!result) return E_POINTER;
    if (processIdFails) return E_FAIL;
    *result = processId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override {
    return systemSounds ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetDuckingPreference(BOOL) override { return S_OK; }

  HRESULT STDMETHODCALLTYPE SetMasterVolume(float level, LPCGUID context) override {
    if (volumeFails) return AUDCLNT_E_DEVICE_INVALIDATED;
    contexts.push_back(context ? *context : GUID_NULL);
    if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    master = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolume(float* level) override {
    if (!level) return E_POINTER;
    if (volumeFails) return AUDCLNT_E_DEVICE_INVALIDATED;
    *level = master;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMute(const BOOL mute, LPCGUID context) override {
    if (volumeFails) return AUDCLNT_E_DEVICE_INVALIDATED;
    contexts.push_back(context ? *context : GUID_NULL);
    muted = mute;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
    if (!mute) return E_POINTER;
    if (volumeFails) return AUDCLNT_E_DEVICE_INVALIDATED;
    *mute = muted;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetChannelCount(UINT32* count) override {
    if (!count) return E_POINTER;
    if (volumeFails) return AUDCLNT_E_DEVICE_INVALIDATED;
    *count = claimedChannels ? claimedChannels : static_cast<UINT32>(channels.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolume(UINT32 channel, const float level,
                                             LPCGUID context) override {
    if (volumeFails) return AUDCLNT_E_DEVICE_INVALIDATED;
    contexts.push_back(context ? *context : GUID_NULL);
    if (channel >= channels.size() || !(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    channels[channel] = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolume(UINT32 channel, float* level) override {
    if (!level) return E_POINTER;
    if (volumeFails) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (channel >= (claimedChannels ? claimedChannels : channels.size())) return E_INVALIDARG;
    // A wild count claims channels that are not there: they read as silent.
    *level = channel < channels.size() ? channels[channel] : 0.0f;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllVolumes(UINT32, const float*, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetAllVolumes(UINT32, float*) override { return E_NOTIMPL; }

  // As the audio service tells of the session, on a thread of its own, to every sink registered
  // now.
  void EventFromAnotherThread(const std::function<void(IAudioSessionEvents&)>& call) {
    std::vector<IAudioSessionEvents*> targets;
    {
      std::lock_guard<win32::Lock> guard(lock_);
      targets = sinks;
      for (IAudioSessionEvents* sink : targets) sink->AddRef();
    }
    OnAnotherThread([&] {
      for (IAudioSessionEvents* sink : targets) call(*sink);
    });
    for (IAudioSessionEvents* sink : targets) sink->Release();
  }

  std::size_t SinkCount() {
    std::lock_guard<win32::Lock> guard(lock_);
    return sinks.size();
  }

  DWORD processId;
  std::wstring displayName;
  // Names the session whichever object stands for it.
  std::wstring instanceId;
  AudioSessionState state = AudioSessionStateActive;
  bool systemSounds = false;
  bool processIdFails = false;
  bool hasSimpleVolume = true;
  bool hasChannelVolume = true;
  bool volumeFails = false;
  bool registrationFails = false;
  float master = 1.0f;
  BOOL muted = FALSE;
  std::vector<float> channels;
  UINT32 claimedChannels = 0;
  // The event context of every write, in order.
  std::vector<GUID> contexts;
  std::vector<IAudioSessionEvents*> sinks;

 private:
  ~FakeSession() override = default;
  win32::Lock lock_;
};

// The sessions on an endpoint at the moment it was asked.
class FakeSessionEnumerator : public FakeUnknown<IAudioSessionEnumerator> {
 public:
  FakeSessionEnumerator(const std::vector<FakeSession*>& sessions, int claimedCount,
                        std::function<void()> counted)
      : sessions_(sessions), claimedCount_(claimedCount), counted_(std::move(counted)) {
    for (FakeSession* session : sessions_) session->AddRef();
  }
  ~FakeSessionEnumerator() override {
    for (FakeSession* session : sessions_) session->Release();
  }

  HRESULT STDMETHODCALLTYPE GetCount(int* count) override {
    if (!count) return E_POINTER;
    *count = claimedCount_ ? claimedCount_ : static_cast<int>(sessions_.size());
    counted_();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSession(int index, IAudioSessionControl** session) override {
    if (!session) return E_POINTER;
    *session = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= sessions_.size()) return E_INVALIDARG;
    sessions_[index]->AddRef();
    *session = sessions_[index];
    return S_OK;
  }

 private:
  std::vector<FakeSession*> sessions_;
  int claimedCount_;
  std::function<void()> counted_;
};

// The session manager of a render endpoint. As the system does, it holds back the notifications
// of new sessions until the client has counted the sessions once after registering.
class FakeSessionManager : public FakeUnknown<IAudioSessionManager2> {
 public:
  ~FakeSessionManager() override {
    for (FakeSession* session : sessions) session->Release();
    for (FakeSession* session : unlisted) session->Release();
  }

  HRESULT STDMETHODCALLTYPE GetAudioSessionControl(LPCGUID, DWORD,
                                                   IAudioSessionControl**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (enumerationFails) return E_OUTOFMEMORY;
    ++enumerations;
    *result = new FakeSessionEnumerator(sessions, claimedCount, [this] {
      if (!notification) return;
      counted = true;
      if (FakeSession* session = std::exchange(announceWhenCounted, nullptr)) {
        CreatedFromAnotherThread(session);
      }
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  RegisterSessionNotification(IAudioSessionNotification* notify) override {
    if (!notify) return E_POINTER;
    if (notification || registrationFails) return E_OUTOFMEMORY;
    notify->AddRef();
    notification = notify;
    counted = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterSessionNotification(IAudioSessionNotification* notify) override {
    if (!notify || notify != notification) return E_INVALIDARG;
    std::exchange(notification, nullptr)->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterDuckNotification(LPCWSTR,
                                                     IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterDuckNotification(IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }

  // The sessions end, as far as this manager is concerned: a later enumeration lists none.
  void Clear() {
    for (FakeSession* session : sessions) session->Release();
    sessions.clear();
  }

  // Adds a session (the manager holds it) and returns it for the test to shape.
  FakeSession* Add(DWORD processId, std::wstring displayName = L"", UINT channels = 2) {
    auto* session = new FakeSession(processId, std::move(displayName), channels);
    sessions.push_back(session);
    return session;
  }

  // A session just created, which enumerations do not list yet (the manager holds it).
  FakeSession* AddUnlisted(DWORD processId, std::wstring displayName = L"") {
    auto* session = new FakeSession(processId, std::move(displayName));
    unlisted.push_back(session);
    return session;
  }

  // Enumerations list the session from now on: through the object told of, or through another
  // object for the same session (returned), as the service may hand out.
  FakeSession* ListNow(FakeSession* told, bool sameObject) {
    FakeSession* listed = told;
    if (!sameObject) {
      listed = new FakeSession(told->processId, told->displayName,
                               static_cast<UINT>(told->channels.size()));
      listed->instanceId = told->instanceId;
      listed->state = told->state;
    }
    sessions.push_back(listed);
    if (std::erase(unlisted, told) && !sameObject) told->Release();
    return listed;
  }

  // As the audio service tells of a new session, on a thread of its own; false when it was held
  // back (nobody registered, or the sessions were not counted since).
  bool CreatedFromAnotherThread(FakeSession* session) {
    IAudioSessionNotification* target = counted ? notification : nullptr;
    if (!target) return false;
    target->AddRef();
    OnAnotherThread([target, session] { target->OnSessionCreated(session); });
    target->Release();
    return true;
  }

  std::vector<FakeSession*> sessions;
  // Created, not yet listed.
  std::vector<FakeSession*> unlisted;
  // Told of from within the first count after registering, as a program starting just then.
  FakeSession* announceWhenCounted = nullptr;
  IAudioSessionNotification* notification = nullptr;
  bool counted = false;
  int enumerations = 0;
  int claimedCount = 0;
  bool enumerationFails = false;
  bool registrationFails = false;
};

class FakeDevice : public FakeUnknown<IMMDevice> {
 public:
  // Takes over the caller's reference to the volume (nullptr: activation fails).
  FakeDevice(std::wstring id, std::wstring name, FakeVolume* volume)
      : id(std::move(id)), name(std::move(name)), volume(volume) {}
  ~FakeDevice() override {
    if (volume) volume->Release();
    if (sessions) sessions->Release();
  }

  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (invalidated) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (iid == __uuidof(IAudioSessionManager2)) {
      ++sessionManagerActivations;
      if (!sessions) return E_NOINTERFACE;
      return sessions->QueryInterface(iid, object);
    }
    if (iid != __uuidof(IAudioEndpointVolume)) return E_NOINTERFACE;
    if (!volume) return E_FAIL;
    return volume->QueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** store) override {
    if (!store) return E_POINTER;
    *store = nullptr;
    if (storeFails) return E_ACCESSDENIED;
    *store = new FakePropertyStore(name, nameType);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR* result) override {
    if (!result) return E_POINTER;
    const std::size_t bytes = (id.size() + 1) * sizeof(wchar_t);
    *result = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    std::memcpy(*result, id.c_str(), bytes);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
    *state = DEVICE_STATE_ACTIVE;
    return S_OK;
  }

  std::wstring id;
  std::wstring name;
  FakeVolume* volume;
  // The programs' sessions on the endpoint (nullptr: it has no session manager).
  FakeSessionManager* sessions = new FakeSessionManager;
  int sessionManagerActivations = 0;
  // Reset by its driver or gone with the service: it activates nothing any more.
  bool invalidated = false;
  VARTYPE nameType = VT_LPWSTR;
  bool storeFails = false;
};

class FakeCollection : public FakeUnknown<IMMDeviceCollection> {
 public:
  HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
    *count = claimedCount ? claimedCount : static_cast<UINT>(devices.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    if (index >= devices.size()) return E_INVALIDARG;
    devices[index]->AddRef();
    *device = devices[index];
    return S_OK;
  }

  std::vector<IMMDevice*> devices;  // not owned: the test's own fakes
  UINT claimedCount = 0;
};

class FakeEnumerator : public FakeUnknown<IMMDeviceEnumerator> {
 public:
  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD state,
                                               IMMDeviceCollection** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (state != DEVICE_STATE_ACTIVE) return E_INVALIDARG;
    if (FAILED(gone)) return gone;
    if (flow == eRender) ++listReadings;
    if (flow == eCapture && captureFails) return E_OUTOFMEMORY;
    if (flow == eRender && renderFails) return E_OUTOFMEMORY;
    auto* collection = new FakeCollection;
    collection->devices = flow == eRender ? render : capture;
    collection->claimedCount = claimedCount;
    *result = collection;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                    IMMDevice** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    if (role != eConsole) return E_INVALIDARG;
    if (FAILED(gone)) return gone;
    return Find(flow == eRender ? defaultRender : defaultCapture, result);
  }
  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** result) override {
    if (!id || !result) return E_POINTER;
    *result = nullptr;
    if (FAILED(gone)) return gone;
    return Find(id, result);
  }
  HRESULT STDMETHODCALLTYPE
  RegisterEndpointNotificationCallback(IMMNotificationClient* notify) override {
    if (!notify) return E_POINTER;
    if (FAILED(gone)) return gone;
    if (client) return E_FAIL;
    ++registrations;
    notify->AddRef();
    client = notify;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterEndpointNotificationCallback(IMMNotificationClient* notify) override {
    if (!notify || notify != client) return E_INVALIDARG;
    std::exchange(client, nullptr)->Release();
    return S_OK;
  }

  // As the audio service tells of a device change, on a thread of its own.
  void NotifyFromAnotherThread(std::function<void(IMMNotificationClient&)> call) {
    IMMNotificationClient* target = client;
    ASSERT_NE(target, nullptr);
    OnAnotherThread([target, &call] { call(*target); });
  }

  std::wstring defaultRender;
  std::wstring defaultCapture;
  IMMNotificationClient* client = nullptr;

  std::vector<IMMDevice*> render;
  std::vector<IMMDevice*> capture;
  UINT claimedCount = 0;
  // How often the render endpoints were listed: each reading of the device list lists them once.
  int listReadings = 0;
  // How often a notification client was registered.
  int registrations = 0;
  bool captureFails = false;
  bool renderFails = false;
  // What every call answers once the service behind it is gone (S_OK: it serves). The service
  // drops its registrations then, which the stand-in leaves for the test to see.
  HRESULT gone = S_OK;

 private:
  HRESULT Find(const std::wstring& id, IMMDevice** result) {
    for (const auto* list : {&render, &capture}) {
      for (IMMDevice* device : *list) {
        if (static_cast<FakeDevice*>(device)->id != id) continue;
        device->AddRef();
        *result = device;
        return S_OK;
      }
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
};

// What the driver's processes are opened with while it lives: the system's OpenProcess, through
// which a test lets an id stand for a real process of its choice (as a reused id would) or be
// refused (an elevated or protected process), and sees every opening.
class StandInProcesses {
 public:
  StandInProcesses() {
    Current() = this;
    win32::SystemProcesses::OpenCall = &Open;
  }
  ~StandInProcesses() {
    win32::SystemProcesses::OpenCall = &OpenProcess;
    Current() = nullptr;
  }
  StandInProcesses(const StandInProcesses&) = delete;
  StandInProcesses& operator=(const StandInProcesses&) = delete;

  struct Opening {
    DWORD rights;
    DWORD processId;
    bool operator==(const Opening&) const = default;
  };

  // How often the id was asked for.
  int Openings(DWORD processId) const {
    return static_cast<int>(std::count_if(openings.begin(), openings.end(), [&](const Opening& o) {
      return o.processId == processId;
    }));
  }

  // An id the test made up, standing for a real process's.
  std::map<DWORD, DWORD> standsFor;
  std::set<DWORD> refused;
  std::vector<Opening> openings;

 private:
  static StandInProcesses*& Current() {
    static StandInProcesses* current = nullptr;
    return current;
  }
  static HANDLE WINAPI Open(DWORD rights, BOOL inherit, DWORD processId) {
    StandInProcesses& self = *Current();
    self.openings.push_back({rights, processId});
    if (self.refused.count(processId)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    const auto real = self.standsFor.find(processId);
    return OpenProcess(rights, inherit, real == self.standsFor.end() ? processId : real->second);
  }
};

// Runs what is waiting in this thread's queue, as the program's message loop would.
inline void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs what was posted to this thread's queue, but no timer: a settle time that ran out while the
// test was held off by a busy machine must not fire here.
inline void PumpPostedOnly() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
         PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A test of the system's own Core Audio, run under Wine only, in a COM apartment of its thread.
class UnderWineWithCom : public ::testing::Test {
 protected:
  void SetUp() override {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) GTEST_SKIP() << "not under Wine";
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_TRUE(comReady_);
  }
  void TearDown() override {
    if (comReady_) CoUninitialize();
  }

 private:
  bool comReady_ = false;
};

class CoreAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_TRUE(comReady_);
  }

  void TearDown() override {
    driver.reset();
    for (IMMDevice* device : devices_) device->Release();
    enumerator->Release();
    EXPECT_EQ(LiveFakes.load(), 0) << "a COM object was kept or released too often";
    Pump();
    if (comReady_) CoUninitialize();
  }

  // Ids sort in the order of adding within a flow.
  FakeVolume* AddDevice(std::wstring name, EDataFlow flow, UINT channels = 2) {
    auto* volume = new FakeVolume(channels);
    wchar_t id[64];
    swprintf(id, 64, L"{0.0.%d.00000000}.{%04d}", flow == eRender ? 0 : 1, ++added_);
    auto* device = new FakeDevice(id, std::move(name), volume);
    devices_.push_back(device);
    (flow == eRender ? enumerator->render : enumerator->capture).push_back(device);
    return volume;
  }

  FakeDevice* LastDevice() { return static_cast<FakeDevice*>(devices_.back()); }

  // Takes the device out of the enumerator's lists (the test still holds it).
  void Unplug(FakeDevice* device) {
    std::erase(enumerator->render, device);
    std::erase(enumerator->capture, device);
  }

  bool DevicesChangedTold() const { return news.Devices() > 0; }

  bool Create() {
    driver = win32::CoreAudioEndpoints::Create(enumerator);
    if (!driver) return false;
    driver->SetListener(&news);
    return true;
  }

  std::string DeviceName(std::uint32_t device) { return driver->DeviceName(device); }

  // Watches the device as the program watches its line's; its identity.
  std::string Watch(std::uint32_t device) {
    const std::string identity = driver->DeviceIdentity(device);
    EXPECT_FALSE(identity.empty()) << "no device " << device;
    driver->Watch(identity);
    return identity;
  }

  FakeEnumerator* enumerator = new FakeEnumerator;
  // What the driver told: 'v' for the watched device's values, 'd' for the devices. Before the
  // driver, which it outlives.
  NewsRecorder news;
  std::unique_ptr<win32::CoreAudioEndpoints> driver;

 private:
  bool comReady_ = false;
  int added_ = 0;
  std::vector<IMMDevice*> devices_;
};

}  // namespace standin
