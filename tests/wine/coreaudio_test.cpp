// The Core Audio driver against stand-in COM objects, and against the system's own enumerator.
#include <gtest/gtest.h>
#include <windows.h>

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <propidl.h>
#include <propsys.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/mixernotice.h"
#include "win32/coreaudio.h"

namespace {

using mixer::ControlDetails;
using mixer::MixerHandle;
using support::Notice;

// Every stand-in alive, so a test can see that the driver let go of all it took.
std::atomic<int> LiveFakes{0};

template <class Interface>
class FakeUnknown : public Interface {
 public:
  FakeUnknown() { ++LiveFakes; }
  virtual ~FakeUnknown() { --LiveFakes; }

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
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }

  std::atomic<ULONG> refs{1};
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
    if (notImplemented) return E_NOTIMPL;
    *count = static_cast<UINT>(levels.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID) override {
    if (notImplemented) return E_NOTIMPL;
    if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    master = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override {
    if (notImplemented) return E_NOTIMPL;
    *level = master;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT channel, float level,
                                                        LPCGUID) override {
    if (notImplemented) return E_NOTIMPL;
    if (channel >= levels.size() || !(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;
    levels[channel] = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT channel, float* level) override {
    if (notImplemented) return E_NOTIMPL;
    if (channel >= levels.size()) return E_INVALIDARG;
    *level = levels[channel];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMute(BOOL mute, LPCGUID) override {
    if (notImplemented) return E_NOTIMPL;
    muted = mute;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMute(BOOL* mute) override {
    if (notImplemented) return E_NOTIMPL;
    *mute = muted;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

  // As another thread of the audio service would.
  void ReportFromAnotherThread() {
    IAudioEndpointVolumeCallback* target = callback;
    ASSERT_NE(target, nullptr);
    std::thread([target] {
      AUDIO_VOLUME_NOTIFICATION_DATA data = {};
      target->OnNotify(&data);
    }).join();
  }

  std::vector<float> levels;
  float master = 0.5f;
  BOOL muted = FALSE;
  bool notImplemented = false;
  IAudioEndpointVolumeCallback* callback = nullptr;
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

class FakeDevice : public FakeUnknown<IMMDevice> {
 public:
  // Takes over the caller's reference to the volume (nullptr: activation fails).
  FakeDevice(std::wstring name, FakeVolume* volume) : name(std::move(name)), volume(volume) {}
  ~FakeDevice() override {
    if (volume) volume->Release();
  }

  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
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
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
    *state = DEVICE_STATE_ACTIVE;
    return S_OK;
  }

  std::wstring name;
  FakeVolume* volume;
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
    if (flow == eCapture && captureFails) return E_OUTOFMEMORY;
    auto* collection = new FakeCollection;
    collection->devices = flow == eRender ? render : capture;
    collection->claimedCount = claimedCount;
    *result = collection;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  UnregisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }

  std::vector<IMMDevice*> render;
  std::vector<IMMDevice*> capture;
  UINT claimedCount = 0;
  bool captureFails = false;
};

// Runs what is waiting in this thread's queue, as the program's message loop would.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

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

  FakeVolume* AddDevice(std::wstring name, EDataFlow flow, UINT channels = 2) {
    auto* volume = new FakeVolume(channels);
    auto* device = new FakeDevice(std::move(name), volume);
    devices_.push_back(device);
    (flow == eRender ? enumerator->render : enumerator->capture).push_back(device);
    return volume;
  }

  FakeDevice* LastDevice() { return static_cast<FakeDevice*>(devices_.back()); }

  bool Create() {
    driver = win32::CoreAudioMixerDriver::Create(enumerator);
    if (!driver) return false;
    driver->SetNotifySink([this](std::uint32_t message, MixerHandle handle, std::uint32_t id) {
      notices.push_back({message, handle, id});
    });
    return true;
  }

  std::string DeviceName(std::uint32_t device) {
    mixer::MixerCaps caps;
    EXPECT_EQ(driver->GetDevCaps(device, caps), MMSYSERR_NOERROR);
    return mixer::GetText(caps.szPname);
  }

  MixerHandle Open(std::uint32_t device, bool notify) {
    MixerHandle handle = 0;
    EXPECT_EQ(driver->Open(device, notify, handle), MMSYSERR_NOERROR);
    return handle;
  }

  FakeEnumerator* enumerator = new FakeEnumerator;
  std::unique_ptr<win32::CoreAudioMixerDriver> driver;
  std::vector<Notice> notices;

 private:
  bool comReady_ = false;
  std::vector<IMMDevice*> devices_;
};

TEST_F(CoreAudio, PresentsRenderThenCaptureEndpointsByName) {
  AddDevice(L"Microphone", eCapture);
  AddDevice(L"Speakers (High Definition Audio Device)", eRender);
  AddDevice(L"Headphones", eRender, 1);
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->GetNumDevs(), 3u);
  EXPECT_EQ(DeviceName(0), "Speakers (High Definition Audio");
  EXPECT_EQ(DeviceName(1), "Headphones");
  EXPECT_EQ(DeviceName(2), "Microphone");

  const MixerHandle microphone = Open(2, false);
  mixer::MixerLine line;
  ASSERT_EQ(driver->GetDestinationInfo(microphone, 0, line), MMSYSERR_NOERROR);
  EXPECT_EQ(line.dwComponentType, 7u);
  EXPECT_EQ(mixer::GetText(line.szName), "Recording Volume");
  const MixerHandle headphones = Open(1, false);
  ASSERT_EQ(driver->GetDestinationInfo(headphones, 0, line), MMSYSERR_NOERROR);
  EXPECT_EQ(line.dwComponentType, 4u);
  EXPECT_EQ(line.cChannels, 1u);
}

TEST_F(CoreAudio, NamesAreConvertedToTheAnsiCodePage) {
  // U+16A0 (a rune) is in no ANSI code page.
  AddDevice(L"Lautsprecher \x16A0", eRender);
  AddDevice(std::wstring(30, L'x') + L"\x16A0\x16A0", eRender);
  AddDevice(L"Caf\u00e9", eRender);
  AddDevice(L"No name", eRender);
  LastDevice()->storeFails = true;
  AddDevice(L"Not a string", eRender);
  LastDevice()->nameType = VT_UI4;
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->GetNumDevs(), 5u);
  EXPECT_EQ(DeviceName(0), "Lautsprecher ?");
  EXPECT_EQ(DeviceName(1), std::string(30, 'x') + "?");
  if (GetACP() == 1252) {
    EXPECT_EQ(DeviceName(2), "Caf\xe9");
  }
  EXPECT_EQ(DeviceName(3), "");
  EXPECT_EQ(DeviceName(4), "");
}

TEST_F(CoreAudio, ValuesReachTheEndpointVolume) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  ASSERT_TRUE(Create());
  const MixerHandle handle = Open(0, false);

  const std::uint32_t balance[2] = {65535, 0};
  ASSERT_EQ(driver->SetValues(handle, ControlDetails{0, 2, 0}, balance), MMSYSERR_NOERROR);
  EXPECT_EQ(speakers->levels, (std::vector<float>{1.0f, 0.0f}));
  const std::uint32_t master = 70000;
  ASSERT_EQ(driver->SetValues(handle, ControlDetails{0, 1, 0}, &master), MMSYSERR_NOERROR);
  EXPECT_EQ(speakers->master, 1.0f);
  const std::uint32_t mute = 1;
  ASSERT_EQ(driver->SetValues(handle, ControlDetails{1, 1, 0}, &mute), MMSYSERR_NOERROR);
  EXPECT_EQ(speakers->muted, TRUE);

  speakers->levels = {0.25f, 0.75f};
  speakers->master = 0.5f;
  std::uint32_t values[3] = {};
  ASSERT_EQ(driver->GetValues(handle, ControlDetails{0, 2, 0}, values), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 16384u);
  EXPECT_EQ(values[1], 49151u);
  ASSERT_EQ(driver->GetValues(handle, ControlDetails{0, 1, 0}, values), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 32768u);
  ASSERT_EQ(driver->GetValues(handle, ControlDetails{1, 1, 0}, values), MMSYSERR_NOERROR);
  EXPECT_EQ(values[0], 1u);
  EXPECT_EQ(driver->GetValues(handle, ControlDetails{0, 3, 0}, values), MMSYSERR_INVALPARAM);

  // The endpoint stops answering after the start.
  speakers->notImplemented = true;
  EXPECT_EQ(driver->GetValues(handle, ControlDetails{0, 1, 0}, values), MMSYSERR_ERROR);
  EXPECT_EQ(driver->SetValues(handle, ControlDetails{0, 2, 0}, balance), MMSYSERR_ERROR);
  EXPECT_EQ(driver->SetValues(handle, ControlDetails{1, 1, 0}, &mute), MMSYSERR_ERROR);
}

TEST_F(CoreAudio, AChangeReportedOnAnotherThreadArrivesThroughTheMessageQueue) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  FakeVolume* microphone = AddDevice(L"Microphone", eCapture);
  ASSERT_TRUE(Create());
  const MixerHandle watched = Open(0, true);
  const MixerHandle plain = Open(0, false);
  const MixerHandle otherDevice = Open(1, true);
  ASSERT_NE(speakers->callback, nullptr);
  ASSERT_NE(microphone->callback, nullptr);
  ASSERT_NE(plain, watched);

  speakers->master = 0.25f;
  speakers->ReportFromAnotherThread();
  EXPECT_TRUE(notices.empty()) << "told on the reporting thread";
  Pump();
  EXPECT_EQ(notices, (std::vector<Notice>{{MM_MIXM_CONTROL_CHANGE, watched, 0}}));

  notices.clear();
  speakers->muted = TRUE;
  speakers->ReportFromAnotherThread();
  microphone->ReportFromAnotherThread();
  Pump();
  EXPECT_EQ(notices, (std::vector<Notice>{{MM_MIXM_CONTROL_CHANGE, watched, 1},
                                          {MM_MIXM_CONTROL_CHANGE, otherDevice, 0}}));
}

TEST_F(CoreAudio, NothingArrivesAfterCloseOrDestruction) {
  FakeVolume* speakers = AddDevice(L"Speakers", eRender);
  ASSERT_TRUE(Create());
  const MixerHandle handle = Open(0, true);
  IAudioEndpointVolumeCallback* callback = speakers->callback;
  ASSERT_NE(callback, nullptr);
  callback->AddRef();  // as a service thread still busy with it would hold it

  // Posted before the close, handled after it.
  speakers->ReportFromAnotherThread();
  ASSERT_EQ(driver->Close(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(speakers->callback, nullptr) << "still registered after Close";
  callback->OnNotify(nullptr);
  Pump();
  EXPECT_TRUE(notices.empty());

  // A stale report must not reach a later open of the same endpoint either.
  const MixerHandle reopened = Open(0, true);
  std::thread([callback] { callback->OnNotify(nullptr); }).join();
  Pump();
  EXPECT_TRUE(notices.empty());

  speakers->ReportFromAnotherThread();
  driver.reset();
  EXPECT_EQ(speakers->callback, nullptr) << "still registered after destruction";
  std::thread([callback] { callback->OnNotify(nullptr); }).join();
  Pump();
  EXPECT_TRUE(notices.empty());
  EXPECT_NE(reopened, handle);
  EXPECT_EQ(callback->Release(), 0u);
}

TEST_F(CoreAudio, EndpointsWhoseVolumeDoesNotAnswerAreLeftOut) {
  AddDevice(L"Not implemented", eRender)->notImplemented = true;
  AddDevice(L"No channels", eRender, 0);
  AddDevice(L"Not activated", eRender);
  LastDevice()->volume->Release();
  LastDevice()->volume = nullptr;
  AddDevice(L"Microphone", eCapture);
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->GetNumDevs(), 1u);
  EXPECT_EQ(DeviceName(0), "Microphone");
}

TEST_F(CoreAudio, WithoutAnAnsweringEndpointThereIsNoDriver) {
  EXPECT_EQ(win32::CoreAudioMixerDriver::Create(nullptr), nullptr);
  EXPECT_FALSE(Create()) << "no endpoints at all";
  // As Wine 8 answers: no channels and levels that cannot be set.
  AddDevice(L"PulseAudio", eRender, 0);
  AddDevice(L"Null Output", eRender)->notImplemented = true;
  AddDevice(L"Null Input", eCapture, 0);
  EXPECT_FALSE(Create());
}

TEST_F(CoreAudio, AWildEndpointCountOrAFailingFlowIsSurvived) {
  AddDevice(L"Speakers", eRender);
  AddDevice(L"Microphone", eCapture);
  enumerator->claimedCount = 0xFFFFFFFF;
  enumerator->captureFails = true;
  ASSERT_TRUE(Create());
  ASSERT_EQ(driver->GetNumDevs(), 1u);
  EXPECT_EQ(DeviceName(0), "Speakers");
}

// The system's own Core Audio, which Wine enumerates but does not let set.
class SystemCoreAudio : public ::testing::Test {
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

TEST_F(SystemCoreAudio, WineEnumeratesEndpointsButGivesNoDriver) {
  IMMDeviceEnumerator* enumerator = nullptr;
  ASSERT_EQ(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                             __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator)),
            S_OK);
  IMMDeviceCollection* collection = nullptr;
  ASSERT_EQ(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &collection), S_OK);
  UINT count = 0;
  EXPECT_EQ(collection->GetCount(&count), S_OK);
  EXPECT_GE(count, 1u);
  collection->Release();

  EXPECT_EQ(win32::CoreAudioMixerDriver::Create(enumerator), nullptr);
  enumerator->Release();
  EXPECT_EQ(win32::CreateSystemCoreAudioMixerDriver(), nullptr);
}

}  // namespace
