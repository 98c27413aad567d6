/*
 * Writes and clears accessibility properties on a window's client area. Each operation obtains the
 * service through the replaceable Services pointer, holds it in a ServicesRef for that one call
 * and releases it on return. Failures are logged and, where there is a result, come back as false.
 */
#include "win32/peers/annotations.h"

#include "base/diaglog.h"

namespace win32 {

namespace {

// Owns one reference to the service, or none.
class ServicesRef {
 public:
  ServicesRef() {
    const HRESULT result = Annotations::Services(&services_);
    // After a failure the pointer is not relied on, so the destructor has nothing to release.
    if (FAILED(result)) services_ = nullptr;
    if (!services_) {
      // Shared by all instances: a missing service is logged once per process, though every
      // operation asks for it anew.
      static bool logged = false;
      if (!logged) {
        logged = true;
        diag::Log([result] {
          return "annotations: no IAccPropServices, " +
                 diag::Hex(static_cast<unsigned long>(result));
        });
      }
    }
  }
  ~ServicesRef() {
    if (services_) services_->Release();
  }
  // A copy would release the same reference a second time.
  ServicesRef(const ServicesRef&) = delete;
  ServicesRef& operator=(const ServicesRef&) = delete;
  IAccPropServices* operator->() const { return services_; }
  explicit operator bool() const { return services_ != nullptr; }

 private:
  IAccPropServices* services_ = nullptr;
};

// Passes the outcome through as a bool and logs a refusal with the name of the call, given in
// what.
bool Succeeded(HRESULT result, const char* what) {
  if (SUCCEEDED(result)) return true;
  diag::Log([result, what] {
    return std::string("annotations: ") + what + " failed, " +
           diag::Hex(static_cast<unsigned long>(result));
  });
  return false;
}

}  // namespace

// {C12BCD8E-2A8E-4950-8AE7-3625111D58EB}, as Microsoft documents LiveSetting_Property_GUID.
const GUID Annotations::LiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};

Annotations::ServicesFunction Annotations::Services = &Annotations::SystemServices;

HRESULT Annotations::SystemServices(IAccPropServices** services) {
  return CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IAccPropServices, reinterpret_cast<void**>(services));
}

bool Annotations::SetText(HWND hwnd, const GUID& property, const std::wstring& text) {
  ServicesRef services;
  // Without a service the && stops here, so the null pointer is never used.
  return services && Succeeded(services->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                                        CHILDID_SELF, property, text.c_str()),
                               "SetHwndPropStr");
}

bool Annotations::SetNumber(HWND hwnd, const GUID& property, long value) {
  ServicesRef services;
  if (!services) return false;
  VARIANT number{};
  // The type tag tells the service which union member to read: Polite travels as VT_I4 with lVal
  // 1.
  number.vt = VT_I4;
  number.lVal = value;
  return Succeeded(
      services->SetHwndProp(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, number),
      "SetHwndProp");
}

void Annotations::Clear(HWND hwnd, const GUID* properties, int count) {
  ServicesRef services;
  // The caller learns nothing of a refusal; it is only logged.
  if (services)
    Succeeded(services->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       properties, count),
              "ClearHwndProps");
}

void Annotations::LiveRegionChanged(HWND hwnd) {
  // This event does not pass through the service, so it is raised even when the service is
  // missing.
  NotifyWinEvent(LiveRegionChangedEvent, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace win32
