#include "win32/peers/backend.h"

#include <commctrl.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "base/diaglog.h"
#include "ui/filenameedit.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/numberedit.h"
#include "ui/pagecontrol.h"
#include "ui/treeview.h"
#include "win32/peers/bevelpeer.h"
#include "win32/peers/buttonpeer.h"
#include "win32/peers/checkboxpeer.h"
#include "win32/peers/comboboxpeer.h"
#include "win32/peers/controlpeer.h"
#include "win32/peers/editpeer.h"
#include "win32/peers/filenameeditpeer.h"
#include "win32/peers/formpeer.h"
#include "win32/peers/groupboxpeer.h"
#include "win32/peers/imagelistpeer.h"
#include "win32/peers/imagepeer.h"
#include "win32/peers/labelpeer.h"
#include "win32/peers/listviewpeer.h"
#include "win32/peers/menupeer.h"
#include "win32/peers/numbereditpeer.h"
#include "win32/peers/osdwindowpeer.h"
#include "win32/peers/pagecontrolpeer.h"
#include "win32/peers/radiobuttonpeer.h"
#include "win32/peers/sliderpeer.h"
#include "win32/peers/timerpeer.h"
#include "win32/peers/trayiconpeer.h"
#include "win32/peers/treeviewpeer.h"
#include "win32/text/text.h"

namespace win32 {

Win32Backend::Win32Backend(HINSTANCE instance) : instance_(instance) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                             ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES |
                                             ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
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
  Register<ui::GroupBox, GroupBoxPeer>();
  Register<ui::RadioButton, RadioButtonPeer>();
  Register<ui::PageControl, PageControlPeer>();
  Register<ui::TabSheet, TabSheetPeer>();
  Register<ui::Image, ImagePeer>();
  Register<ui::Edit, EditPeer>();
  Register<ui::FileNameEdit, FileNameEditPeer>();
  Register<ui::NumberEdit, NumberEditPeer>();
  Register<ui::ComboBox, ComboBoxPeer>();
  Register<ui::ListView, ListViewPeer>();
  Register<ui::OsdWindow, OsdWindowPeer>();
}

Win32Backend::~Win32Backend() = default;

void Win32Backend::CreateNativeForm(ui::Form& form) {
  auto peer = std::make_unique<FormPeer>(form, instance_);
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
  if (msg.wParam > 0xFF || IsModifier(msg.wParam)) return false;
  int code = static_cast<int>(msg.wParam);
  if (GetKeyState(VK_CONTROL) < 0) code |= ui::ShortCutCtrl;
  if (GetKeyState(VK_SHIFT) < 0) code |= ui::ShortCutShift;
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

// Ctrl+Tab and Ctrl+Shift+Tab turn the pages of the page control that holds the focus, or, from
// a control outside any pages (the OK button, say), of the form's only page control.
bool TurnPage(FormPeer& form, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0) {
    return false;
  }
  const HWND focus = GetFocus();
  const ui::Control* focused = nullptr;
  std::vector<ui::PageControl*> all;
  for (ui::Component* component : form.Form().Components()) {
    auto* peer = dynamic_cast<ControlPeer*>(component->GetPeer());
    if (peer && focus && peer->Owns(focus)) focused = dynamic_cast<ui::Control*>(component);
    if (auto* pages = dynamic_cast<ui::PageControl*>(component)) all.push_back(pages);
  }
  if (!focused) return false;
  ui::PageControl* turned = nullptr;
  for (ui::PageControl* pages : all) {
    if (focused == pages || focused->IsInside(*pages)) turned = pages;
  }
  if (!turned && all.size() == 1) turned = all.front();
  if (!turned) return false;
  turned->SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
  // The keyboard goes on from the tabs, as in any property sheet (the focused control may have
  // been on the page just hidden).
  if (focused != turned) {
    if (HWND tabs = HandleOf(*turned)) SetFocus(tabs);
  }
  return true;
}

// The tree view component whose native window is hwnd, or null.
ui::TreeView* TreeViewOf(FormPeer& form, HWND hwnd) {
  for (ui::Component* component : form.Form().Components()) {
    auto* tree = dynamic_cast<ui::TreeView*>(component);
    if (tree && HandleOf(*tree) == hwnd) return tree;
  }
  return nullptr;
}

}  // namespace

void Win32Backend::Dispatch(MSG& msg) {
  if (HWND root = GetAncestor(msg.hwnd, GA_ROOT)) {
    if (FormPeer* form = FormPeer::FromWindow(root)) {
      if (PressShortCut(*form, msg)) return;
      if (TurnPage(*form, msg)) return;
      ui::TreeView* enterOnTree = msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN
                                      ? TreeViewOf(*form, msg.hwnd)
                                      : nullptr;
      const HWND target = msg.hwnd;
      // Tab, Enter and Esc act as in a dialog on every form of ours.
      if (IsDialogMessageW(root, &msg)) {
        if (FormPeer* still = FormPeer::FromWindow(root)) still->ShowDefaultButton();
        // Enter on the tree presses the default button and chooses the line on its release.
        // When the button hid the window, the focus went with it and the release will reach
        // some other window: the tree takes it now.
        if (enterOnTree && GetFocus() != target && FormPeer::FromWindow(root) == form)
          enterOnTree->KeyUp(VK_RETURN);
        return;
      }
    }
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

// The loop of a modal form: everything is dispatched as usual (timers, tray callbacks, hot keys
// of other windows); only the owner window takes no input meanwhile.
int Win32Backend::RunModal(ui::Form& form) {
  HWND self = HandleOf(form);
  if (!self) return form.ModalResult();
  ui::Form* main = ui::App().MainForm();
  HWND owner = main && main != &form ? HandleOf(*main) : nullptr;
  if (owner) SetWindowLongPtrW(self, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  const bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  SetForegroundWindow(self);
  // A dialog opens with its first control ready for the keyboard.
  const HWND focus = GetFocus();
  if (!focus || focus == self || !IsChild(self, focus)) {
    if (HWND first = GetNextDlgTabItem(self, nullptr, FALSE)) SetFocus(first);
  }

  MSG msg;
  while (form.ModalResult() == 0 && !ui::App().Terminated()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // The quit belongs to the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Dispatch(msg);
  }

  // The owner takes input again before the dialog goes, so that it is the one activated.
  if (disabledOwner) EnableWindow(owner, TRUE);
  form.Hide();
  if (owner && IsWindowVisible(owner)) {
    SetActiveWindow(owner);
    SetForegroundWindow(owner);
  }
  return form.ModalResult();
}

bool Win32Backend::IsFile(const std::string& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(AnsiToWide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

using OpenFileDialog = BOOL(WINAPI*)(OPENFILENAMEW*);

// The file dialog's library is loaded when a file is first chosen, from the system folder, and
// kept: imported at start it would bring the printing stack with it (winspool, and under Wine
// the CUPS libraries), which costs every start time and memory for a dialog few ever open.
OpenFileDialog LoadOpenFileDialog() {
  static const OpenFileDialog dialog = [] {
    wchar_t folder[MAX_PATH] = L"";
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    HMODULE library = nullptr;
    if (length > 0 && length < MAX_PATH)
      library = LoadLibraryW((std::wstring(folder) + L"\\comdlg32.dll").c_str());
    const auto function = library ? reinterpret_cast<OpenFileDialog>(reinterpret_cast<void*>(
                                        GetProcAddress(library, "GetOpenFileNameW")))
                                  : nullptr;
    if (!function) {
      diag::Log([error = GetLastError()] {
        return "file dialog: comdlg32 GetOpenFileNameW not available, error " +
               std::to_string(error);
      });
    }
    return function;
  }();
  return dialog;
}

}  // namespace

bool Win32Backend::ChooseFile(ui::Form& owner, const std::string& filter, std::string& fileName) {
  const OpenFileDialog openFileDialog = LoadOpenFileDialog();
  if (!openFileDialog) return false;
  // Pairs of NUL-terminated strings, ended by an empty one.
  std::wstring filters;
  for (const auto& [description, patterns] : ui::FilterPairs(filter)) {
    filters += AnsiToWide(description) + L'\0' + AnsiToWide(patterns) + L'\0';
  }
  filters += L'\0';
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  const std::wstring initial = AnsiToWide(fileName);
  if (initial.size() < file.size()) std::copy(initial.begin(), initial.end(), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = HandleOf(owner);
  dialog.lpstrFilter = filters.size() > 1 ? filters.c_str() : nullptr;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!openFileDialog(&dialog)) return false;
  fileName = WideToAnsi(file.data());
  return true;
}

void Win32Backend::ShowError(const std::string& caption, const std::string& text) {
  // A modal dialog owns the box while it is up; otherwise the main window does.
  HWND owner = nullptr;
  if (ui::Form* modal = ui::App().ModalForm()) owner = HandleOf(*modal);
  if (!owner) {
    if (ui::Form* main = ui::App().MainForm()) owner = HandleOf(*main);
  }
  const UINT flags = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL);
  MessageBoxW(owner, AnsiToWide(text).c_str(), AnsiToWide(caption).c_str(), flags);
}

}  // namespace win32
