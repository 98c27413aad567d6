#pragma once
// The policy-configuration interface through which Windows' own Sound panel chooses the default
// endpoints. No SDK declares it: the identifiers and the order of its methods are those of
// Windows 7, 8.1, 10 from version 1607 on and 11, as audio-switching programs have declared them.
// Windows 10 1507 and 1511 gave the same object other interface identifiers, so there it does
// not answer this one; the program asks (PolicyConfigDefaults::Answers) and offers no switch
// where it is not answered. Only SetDefaultEndpoint is called; the methods before it hold its
// place.

#include <windows.h>

#include <mmdeviceapi.h>
#include <propsys.h>

namespace win32 {

// {870af99c-171d-4f9e-af0d-e63df40c2bc9}
inline constexpr CLSID CLSID_PolicyConfigClient = {
    0x870af99c, 0x171d, 0x4f9e, {0xaf, 0x0d, 0xe6, 0x3d, 0xf4, 0x0c, 0x2b, 0xc9}};
// {f8679f50-850a-41cf-9c72-430f290290c8}
inline constexpr IID IID_IPolicyConfig = {
    0xf8679f50, 0x850a, 0x41cf, {0x9c, 0x72, 0x43, 0x0f, 0x29, 0x02, 0x90, 0xc8}};

struct IPolicyConfig : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetMixFormat(PCWSTR device, WAVEFORMATEX** format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceFormat(PCWSTR device, INT useDefault,
                                                    WAVEFORMATEX** format) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResetDeviceFormat(PCWSTR device) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDeviceFormat(PCWSTR device, WAVEFORMATEX* endpointFormat,
                                                    WAVEFORMATEX* mixFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProcessingPeriod(PCWSTR device, INT useDefault,
                                                        INT64* defaultPeriod,
                                                        INT64* minimumPeriod) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProcessingPeriod(PCWSTR device, INT64* period) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetShareMode(PCWSTR device, void* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetShareMode(PCWSTR device, void* mode) = 0;
  // Declared with and without the effects-store flag in the wild; never called here, so only
  // their places count.
  virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR device, INT fxStore,
                                                     const PROPERTYKEY* key,
                                                     PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR device, INT fxStore,
                                                     const PROPERTYKEY* key,
                                                     PROPVARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(PCWSTR device, ERole role) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR device, INT visible) = 0;
};

}  // namespace win32
