#include "win32/backend.h"

#include <commctrl.h>

#include "ui/form.h"
#include "win32/formpeer.h"
#include "win32/peers.h"
#include "win32/text.h"

namespace win32 {

Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  Register<ui::Button, ButtonPeer>();
  Register<ui::Label, LabelPeer>();
  Register<ui::Bevel, BevelPeer>();
  Register<ui::Timer, TimerPeer>();
}

Win32Backend::~Win32Backend() = default;

void Win32Backend::CreateNativeForm(ui::Form& form) {
  auto peer = std::make_unique<FormPeer>(form, *this);
  form.SetPeer(std::move(peer));
  for (ui::Component* component : form.Components()) CreatePeer(*component);
  form.GetPeer()->Changed();
}

void Win32Backend::CreatePeer(ui::Component& component) {
  if (component.GetPeer()) return;
  ui::Form* owner = component.Owner();
  auto* formPeer = owner ? dynamic_cast<FormPeer*>(owner->GetPeer()) : nullptr;
  if (!formPeer) return;
  const auto it = factories_.find(typeid(component));
  if (it != factories_.end()) component.SetPeer(it->second(component, *formPeer));
}

void Win32Backend::Dispatch(MSG& msg) {
  // Tab, Enter and Esc act as in a dialog on every form of ours.
  if (HWND root = GetAncestor(msg.hwnd, GA_ROOT)) {
    wchar_t cls[64] = L"";
    GetClassNameW(root, cls, 64);
    if (lstrcmpW(cls, FormPeer::ClassName()) == 0 && IsDialogMessageW(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Win32Backend::Run(ui::Application& application) {
  MSG msg;
  while (!application.Terminated()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Dispatch(msg);
  }
}

void Win32Backend::Terminate() {
  PostQuitMessage(0);
}

void Win32Backend::ShowError(const std::string& caption, const std::string& text) {
  HWND owner = nullptr;
  if (ui::Form* main = ui::App().MainForm()) owner = HandleOf(*main);
  const UINT flags = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL);
  MessageBoxW(owner, AnsiToWide(text).c_str(), AnsiToWide(caption).c_str(), flags);
}

HWND HandleOf(const ui::Component& component) {
  auto* peer = dynamic_cast<NativePeer*>(component.GetPeer());
  return peer ? peer->Handle() : nullptr;
}

}  // namespace win32
