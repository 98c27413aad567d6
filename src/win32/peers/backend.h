#pragma once
// The native side of the component model: one generic backend that makes a Win32 window for
// each component and keeps the two in step.

#include <windows.h>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "ui/application.h"
#include "ui/component.h"
#include "win32/peers/nativepeer.h"

namespace win32 {

class FormPeer;

class Win32Backend : public ui::Backend {
 public:
  explicit Win32Backend(HINSTANCE instance);
  ~Win32Backend() override;

  // Adding a component kind to the native side is one peer class and one line here.
  template <class Component, class PeerType>
  void Register() {
    factories_[typeid(Component)] = [](ui::Component& component, FormPeer& form) {
      return std::unique_ptr<ui::Peer>(
          std::make_unique<PeerType>(static_cast<Component&>(component), form));
    };
  }

  void CreateNativeForm(ui::Form& form) override;
  void CreatePeer(ui::Component& component) override;
  void Run(ui::Application& application) override;
  void Terminate() override;
  void ShowError(const std::string& caption, const std::string& text) override;
  int RunModal(ui::Form& form) override;
  bool IsFile(const std::string& name) override;
  bool ChooseFile(ui::Form& owner, const std::string& filter, std::string& fileName) override;

  HINSTANCE Instance() const { return instance_; }

  // Handles one message the way the loop does (keyboard navigation included). For tests that
  // pump messages themselves.
  static void Dispatch(MSG& msg);

 private:
  using Factory = std::function<std::unique_ptr<ui::Peer>(ui::Component&, FormPeer&)>;
  HINSTANCE instance_;
  std::unordered_map<std::type_index, Factory> factories_;
};

}  // namespace win32
