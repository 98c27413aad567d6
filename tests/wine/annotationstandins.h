#pragma once
// What screen readers get, seen from the tests: a stand-in for the system's annotation service
// (IAccPropServices; Wine 8 makes the object but answers E_NOTIMPL to every annotation), which
// records what the program annotates, per window and property, or plays a refusing service; the
// name an accessible object reports; and the WinEvents an in-process hook receives.

#include <windows.h>

#include <oleacc.h>

#include <string>
#include <utility>
#include <vector>

#include "win32/peers/annotations.h"

struct Annotation {
  HWND Window = nullptr;
  GUID Property{};
  // A text annotation's text, or a number's value as text.
  std::wstring Value;
  bool operator==(const Annotation&) const = default;
};

class StandInAnnotations : public IAccPropServices {
 public:
  // What was set, in order, and what was cleared.
  static inline std::vector<Annotation> set;
  static inline std::vector<Annotation> cleared;
  static inline bool refusing = false;
  static inline int made = 0;

  static void Install() {
    set.clear();
    cleared.clear();
    refusing = false;
    made = 0;
    win32::Annotations::Services = &Make;
  }
  static void Uninstall() { win32::Annotations::Services = &win32::Annotations::SystemServices; }
  // The values set for window's property, in order.
  static std::vector<std::wstring> ValuesOf(HWND window, const GUID& property) {
    std::vector<std::wstring> values;
    for (const Annotation& a : set) {
      if (a.Window == window && a.Property == property) values.push_back(a.Value);
    }
    return values;
  }

  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAccPropServices) {
      *object = static_cast<IAccPropServices*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    const ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

  HRESULT WINAPI SetHwndProp(HWND hwnd, DWORD object, DWORD child, MSAAPROPID property,
                             VARIANT value) override {
    if (refusing || !OfClientArea(object, child) || value.vt != VT_I4) return E_INVALIDARG;
    set.push_back({hwnd, property, std::to_wstring(value.lVal)});
    return S_OK;
  }
  HRESULT WINAPI SetHwndPropStr(HWND hwnd, DWORD object, DWORD child, MSAAPROPID property,
                                LPCWSTR text) override {
    if (refusing || !OfClientArea(object, child) || !text) return E_INVALIDARG;
    set.push_back({hwnd, property, text});
    return S_OK;
  }
  HRESULT WINAPI ClearHwndProps(HWND hwnd, DWORD object, DWORD child, const MSAAPROPID* properties,
                                int count) override {
    if (refusing || !OfClientArea(object, child) || !properties) return E_INVALIDARG;
    for (int i = 0; i < count; ++i) cleared.push_back({hwnd, properties[i], L""});
    return S_OK;
  }

  HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                               AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                   AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                    AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
    return E_NOTIMPL;
  }

 private:
  static HRESULT Make(IAccPropServices** services) {
    ++made;
    *services = new StandInAnnotations;
    return S_OK;
  }
  // The program annotates windows as a whole, never a part of one.
  static bool OfClientArea(DWORD object, DWORD child) {
    return object == static_cast<DWORD>(OBJID_CLIENT) && child == CHILDID_SELF;
  }
  virtual ~StandInAnnotations() = default;
  ULONG refs_ = 1;
};

// The accessible object's name of a window, as a screen reader asks it (oleacc loaded for the
// question only: the program does not import it); empty when there is none.
inline std::wstring AccessibleName(HWND hwnd) {
  using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  const HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
  const auto from = oleacc ? reinterpret_cast<FromWindow>(reinterpret_cast<void (*)()>(
                                 GetProcAddress(oleacc, "AccessibleObjectFromWindow")))
                           : nullptr;
  std::wstring name;
  IAccessible* object = nullptr;
  if (from && SUCCEEDED(from(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                             reinterpret_cast<void**>(&object)))) {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK && text) name = text;
    SysFreeString(text);
    object->Release();
  }
  return name;
}

// Events of one kind that reach an in-process WinEvent hook, as a screen reader's would.
class WinEventWatch {
 public:
  explicit WinEventWatch(DWORD event) {
    watch_ = this;
    hook_ = SetWinEventHook(event, event, nullptr, &Hear, GetCurrentProcessId(), 0,
                            WINEVENT_OUTOFCONTEXT);
  }
  ~WinEventWatch() {
    if (hook_) UnhookWinEvent(hook_);
    watch_ = nullptr;
  }
  WinEventWatch(const WinEventWatch&) = delete;
  WinEventWatch& operator=(const WinEventWatch&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  struct Event {
    HWND Window;
    LONG Object;
    LONG Child;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> heard;

 private:
  static void CALLBACK Hear(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD,
                            DWORD) {
    if (watch_) watch_->heard.push_back({hwnd, object, child});
  }
  static inline WinEventWatch* watch_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
};
