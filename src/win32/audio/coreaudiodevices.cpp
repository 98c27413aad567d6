#include "win32/audio/coreaudiodevices.h"

#include <endpointvolume.h>
#include <propidl.h>
#include <propsys.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>

#include "win32/audio/comref.h"
#include "win32/audio/coreaudioendpoint.h"
#include "win32/audio/coreaudiotext.h"

namespace win32 {

namespace {

// PKEY_Device_FriendlyName, defined here so no import library has to provide it.
const PROPERTYKEY FriendlyNameKey = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};
// PKEY_AudioEngine_DeviceFormat and PKEY_AudioEndpoint_PhysicalSpeakers: a new format or speaker
// setup may change the endpoint's channels.
const PROPERTYKEY DeviceFormatKey = {
    {0xf19f064d, 0x082c, 0x4e27, {0xbc, 0x73, 0x68, 0x82, 0xa1, 0xbb, 0x8e, 0x4c}}, 0};
const PROPERTYKEY SpeakersKey = {
    {0x1da5d803, 0xd492, 0x4edd, {0x8c, 0x23, 0xe0, 0xc0, 0xff, 0xee, 0x7f, 0x0e}}, 3};

bool SameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) {
  return a.fmtid == b.fmtid && a.pid == b.pid;
}

// More endpoints than this are not believed, so a wild count cannot keep the start busy.
constexpr UINT MaxEndpointsPerFlow = 256;
constexpr std::size_t NameFieldLength = sizeof(mixer::MixerCaps::szPname) - 1;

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

std::string DeviceId(IMMDevice& device) {
  LPWSTR id = nullptr;
  if (FAILED(device.GetId(&id)) || !id) return {};
  std::string result = Utf8(id);
  CoTaskMemFree(id);
  return result;
}

}  // namespace

HRESULT DeviceNotificationClient::OnDefaultDeviceChanged(EDataFlow, ERole role, LPCWSTR) {
  // The default devices follow the console role, which the system's sound settings set.
  return role == eConsole ? Changed() : S_OK;
}

HRESULT DeviceNotificationClient::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY key) {
  // Many properties change all the time; only the name and the channels are shown.
  const bool shown =
      SameKey(key, FriendlyNameKey) || SameKey(key, DeviceFormatKey) || SameKey(key, SpeakersKey);
  return shown ? Changed() : S_OK;
}

CoreAudioEndpointSource::CoreAudioEndpointSource(std::shared_ptr<CoreAudioEnumerator> enumerator,
                                                 std::shared_ptr<CoreAudioNotifyTarget> target)
    : enumerator_(std::move(enumerator)), target_(std::move(target)) {}

CoreAudioEndpointSource::~CoreAudioEndpointSource() = default;

bool CoreAudioEndpointSource::List(std::vector<mixer::EndpointListing>& endpoints) {
  // An enumerator of a service that restarted is replaced, and the list asked of the new one.
  return ListOnce(endpoints) || (enumerator_->Answered(lastAnswer_) && ListOnce(endpoints));
}

bool CoreAudioEndpointSource::ListOnce(std::vector<mixer::EndpointListing>& endpoints) {
  endpoints.clear();
  const HRESULT render = AddFlow(eRender, endpoints);
  const HRESULT capture = AddFlow(eCapture, endpoints);
  lastRead_ = SUCCEEDED(render) || SUCCEEDED(capture);
  lastListed_ = endpoints.size();
  lastAnswer_ = lastRead_ ? S_OK : render;
  if (lastRead_) enumerator_->Answered(S_OK);
  return lastRead_;
}

std::string CoreAudioEndpointSource::DefaultId(mixer::EndpointFlow flow) {
  ComRef<IMMDevice> device;
  const EDataFlow dataFlow = flow == mixer::EndpointFlow::Render ? eRender : eCapture;
  HRESULT answer = enumerator_->Get().GetDefaultAudioEndpoint(dataFlow, eConsole, device.Put());
  if (enumerator_->Answered(answer)) {
    answer = enumerator_->Get().GetDefaultAudioEndpoint(dataFlow, eConsole, device.Put());
  }
  if (FAILED(answer) || !device) return {};
  return DeviceId(*device.Get());
}

std::unique_ptr<mixer::AudioEndpoint> CoreAudioEndpointSource::Open(
    const mixer::EndpointListing& endpoint) {
  const std::wstring id = Wide(endpoint.Id);
  ComRef<IMMDevice> device;
  if (id.empty() || FAILED(enumerator_->Device(id, device))) return nullptr;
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
  const bool render = endpoint.Flow == mixer::EndpointFlow::Render;
  return std::make_unique<CoreAudioEndpoint>(volume.Detach(), *device.Get(), render, target_, id,
                                             enumerator_);
}

HRESULT CoreAudioEndpointSource::AddFlow(EDataFlow flow,
                                         std::vector<mixer::EndpointListing>& endpoints) {
  ComRef<IMMDeviceCollection> collection;
  const HRESULT listed =
      enumerator_->Get().EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, collection.Put());
  if (FAILED(listed)) return listed;
  if (!collection) return E_POINTER;
  UINT count = 0;
  const HRESULT counted = collection->GetCount(&count);
  if (FAILED(counted)) return counted;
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
  return S_OK;
}

}  // namespace win32
