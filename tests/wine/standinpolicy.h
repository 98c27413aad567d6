#pragma once
// The system's policy-configuration object as far as the program uses it, standing in for the
// one Wine lacks: it records each default asked for, and answers as a test tells it.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win32/audio/defaultendpoints.h"
#include "win32/audio/policyconfig.h"

namespace standin {

struct Call {
  std::wstring id;
  ERole role;
  bool operator==(const Call&) const = default;
};

// The system's policy object as far as the program uses it; every other method is refused. Told
// not to speak the interface, it plays the object of a Windows that knows it under another
// identifier.
class StandInPolicy : public win32::IPolicyConfig {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == win32::IID_IPolicyConfig) ++asked;
    if (iid != __uuidof(IUnknown) && (iid != win32::IID_IPolicyConfig || !speaks))
      return E_NOINTERFACE;
    *object = static_cast<win32::IPolicyConfig*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // the test owns it

  HRESULT STDMETHODCALLTYPE GetMixFormat(PCWSTR, WAVEFORMATEX**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDeviceFormat(PCWSTR, INT, WAVEFORMATEX**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ResetDeviceFormat(PCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDeviceFormat(PCWSTR, WAVEFORMATEX*, WAVEFORMATEX*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetProcessingPeriod(PCWSTR, INT, INT64*, INT64*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetProcessingPeriod(PCWSTR, INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetShareMode(PCWSTR, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetShareMode(PCWSTR, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR, INT, const PROPERTYKEY*,
                                             PROPVARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR, INT, const PROPERTYKEY*,
                                             PROPVARIANT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(PCWSTR device, ERole role) override {
    calls.push_back({device ? device : L"(null)", role});
    if (FAILED(answer)) return answer;
    if (onSwitch) onSwitch(device, role);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR, INT) override { return E_NOTIMPL; }

  win32::PolicyConfigFactory Factory() {
    return [this](IUnknown** made) {
      ++made_;
      if (FAILED(creation)) return creation;
      AddRef();
      *made = static_cast<win32::IPolicyConfig*>(this);
      return S_OK;
    };
  }

  std::vector<Call> calls;
  HRESULT answer = S_OK;
  HRESULT creation = S_OK;
  // Whether it answers QueryInterface for IID_IPolicyConfig, and how often it was asked.
  bool speaks = true;
  int asked = 0;
  std::function<void(PCWSTR, ERole)> onSwitch;
  ULONG refs = 0;
  int made_ = 0;
};

}  // namespace standin
