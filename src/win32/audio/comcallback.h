#pragma once
// The reference count and QueryInterface of a COM object with one interface: the callbacks given
// to the audio service, and the tests' stand-ins for the service's own objects.

#include <windows.h>

#include <atomic>

namespace win32 {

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

}  // namespace win32
