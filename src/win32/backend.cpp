/*
 * Gives the ui components their Win32 counterparts and runs the thread's message loop. The
 * constructor registers a peer type for each supported component class. CreateNativeForm then sets
 * the form's own peer before those of its components, because CreatePeer looks the form's peer up
 * through the owner. Run hands each message to Dispatch, which tries menu shortcuts first, then
 * dialog navigation, and last the ordinary window procedures.
 */
#include "win32/backend.h"

#include <commctrl.h>

#include "ui/form.h"
#include "ui/menu.h"
#include "win32/formpeer.h"
#include "win32/peers.h"
#include "win32/peers2.h"
#include "win32/text.h"
#include "win32/traypeer.h"

namespace win32 {

Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {
  // The trackbar and tree-view window classes must be registered before a control of either can be
  // created.
  INITCOMMONCONTROLSEX init{sizeof init,
                            ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&init);
  Register<ui::Button, ButtonPeer>();
  Register<ui::Label, LabelPeer>();
  Register<ui::Bevel, BevelPeer>();
  Register<ui::Timer, TimerPeer>();
  Register<ui::Slider, SliderPeer>();
  Register<ui::CheckBox, CheckBoxPeer>();
  Register<ui::ImageList, ImageListPeer>();
  Register<ui::TreeView, TreeViewPeer>();
  Register<ui::MainMenu, MainMenuPeer>();
  Register<ui::PopupMenu, PopupMenuPeer>();
  Register<ui::TrayIcon, TrayIconPeer>();
}

Win32Backend::~Win32Backend() = default;

void Win32Backend::CreateNativeForm(ui::Form& form) {
  auto peer = std::make_unique<FormPeer>(form, *this);
  form.SetPeer(std::move(peer));
  for (ui::Component* component : form.Components()) CreatePeer(*component);
  form.GetPeer()->Changed();
}

void Win32Backend::CreatePeer(ui::Component& component) {
  // A component that already has a peer keeps it, so a repeated call changes nothing.
  if (component.GetPeer()) return;
  ui::Form* owner = component.Owner();
  auto* formPeer = owner ? dynamic_cast<FormPeer*>(owner->GetPeer()) : nullptr;
  if (!formPeer) return;
  // typeid gives the exact runtime class, so a class derived from a registered one is not found
  // under its base and gets no peer.
  const auto it = factories_.find(typeid(component));
  if (it != factories_.end()) component.SetPeer(it->second(component, *formPeer));
}

namespace {

bool IsModifier(WPARAM key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
      return true;
    default:
      return false;
  }
}

// A key pressed anywhere on a form is first a shortcut of its main menu: menu shortcuts work
// whichever control has the focus.
bool PressShortCut(FormPeer& form, const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  // A modifier going down alone is no shortcut; it counts only through the flags added to the next
  // key. Ctrl+S arrives as 0x53 and becomes 0x53 | ShortCutCtrl.
  if (msg.wParam > 0xFF || IsModifier(msg.wParam)) return false;
  int code = static_cast<int>(msg.wParam);
  if (GetKeyState(VK_CONTROL) < 0) code |= ui::ShortCutCtrl;
  if (GetKeyState(VK_SHIFT) < 0) code |= ui::ShortCutShift;
  // Bit 29 tells whether Alt was down. The message alone does not prove it, since F10 pressed by
  // itself also comes as WM_SYSKEYDOWN.
  const bool altFlag = msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29)) != 0;
  if (altFlag || GetKeyState(VK_MENU) < 0) code |= ui::ShortCutAlt;
  for (ui::Component* component : form.Form().Components()) {
    auto* menu = dynamic_cast<ui::MainMenu*>(component);
    if (ui::MenuItem* item = menu ? menu->FindShortCut(code) : nullptr) {
      item->Click();
      return true;
    }
  }
  return false;
}

}  // namespace

void Win32Backend::Dispatch(MSG& msg) {
  if (HWND root = GetAncestor(msg.hwnd, GA_ROOT)) {
    if (FormPeer* form = FormPeer::FromWindow(root)) {
      if (PressShortCut(*form, msg)) return;
      // Tab, Enter and Esc act as in a dialog on every form of ours.
      if (IsDialogMessageW(root, &msg)) return;
    }
  }
  // IsDialogMessageW has already translated and dispatched what it handles, so passing such a
  // message on here would deliver it twice.
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Win32Backend::Run(ui::Application& application) {
  MSG msg;
  while (!application.Terminated()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // Despite its type, BOOL has three outcomes here: 0 for WM_QUIT, -1 for an error, anything
    // else for a message.
    if (got == 0 || got == -1) break;
    Dispatch(msg);
  }
}

void Win32Backend::Terminate() {
  // The quit request goes to the calling thread's queue, so this ends Run only when called on
  // Run's thread.
  PostQuitMessage(0);
}

void Win32Backend::ShowError(const std::string& caption, const std::string& text) {
  HWND owner = nullptr;
  if (ui::Form* main = ui::App().MainForm()) owner = HandleOf(*main);
  // With no owner window to disable, MB_TASKMODAL blocks the thread's other top-level windows
  // instead.
  const UINT flags = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL);
  MessageBoxW(owner, AnsiToWide(text).c_str(), AnsiToWide(caption).c_str(), flags);
}

HWND HandleOf(const ui::Component& component) {
  auto* peer = dynamic_cast<NativePeer*>(component.GetPeer());
  return peer ? peer->Handle() : nullptr;
}

}  // namespace win32
