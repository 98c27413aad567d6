#include "win32/peers/menupeer.h"

#include <algorithm>

#include "win32/text/text.h"

namespace win32 {

namespace {

// Clear of IDOK and IDCANCEL, which the dialog keys send; 0 means "nothing chosen".
constexpr UINT FirstCommand = 1000;
constexpr std::size_t MostCommands = 0xFFFF - FirstCommand;

struct NamedKey {
  int Key;
  const wchar_t* Name;
};

constexpr NamedKey NamedKeys[] = {
    {VK_BACK, L"Backspace"}, {VK_TAB, L"Tab"},      {VK_RETURN, L"Enter"},
    {VK_ESCAPE, L"Esc"},     {VK_SPACE, L"Space"},  {VK_PRIOR, L"PgUp"},
    {VK_NEXT, L"PgDn"},      {VK_END, L"End"},      {VK_HOME, L"Home"},
    {VK_LEFT, L"Left"},      {VK_UP, L"Up"},        {VK_RIGHT, L"Right"},
    {VK_DOWN, L"Down"},      {VK_INSERT, L"Ins"},   {VK_DELETE, L"Del"},
    {VK_MULTIPLY, L"Num *"}, {VK_ADD, L"Num +"},    {VK_SUBTRACT, L"Num -"},
    {VK_DECIMAL, L"Num ."},  {VK_DIVIDE, L"Num /"},
};

std::wstring KeyName(int key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    return std::wstring(1, static_cast<wchar_t>(key));
  }
  if (key >= VK_F1 && key <= VK_F24) return L"F" + std::to_wstring(key - VK_F1 + 1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return L"Num " + std::to_wstring(key - VK_NUMPAD0);
  for (const NamedKey& named : NamedKeys) {
    if (named.Key == key) return named.Name;
  }
  // Punctuation keys differ from one keyboard layout to the next.
  if (key >= VK_OEM_1 && key <= VK_OEM_102) {
    const UINT character = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_CHAR) & 0xFFFF;
    if (character > L' ') return std::wstring(1, static_cast<wchar_t>(character));
  }
  return {};
}

bool AnyVisible(const std::vector<ui::MenuItem*>& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const ui::MenuItem* i) { return i->Visible(); });
}

// The visible items as a native menu; commands collects the items that can be chosen, by id.
HMENU BuildMenu(const std::vector<ui::MenuItem*>& items, bool bar,
                std::vector<ui::MenuItem*>& commands) {
  HMENU menu = bar ? CreateMenu() : CreatePopupMenu();
  if (!menu) return nullptr;
  UINT position = 0;
  for (ui::MenuItem* item : items) {
    if (!item->Visible()) continue;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    if (item->IsSeparator()) {
      if (bar) continue;  // a menu bar has no separators
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_SEPARATOR;
      if (InsertMenuItemW(menu, position, TRUE, &info)) ++position;
      continue;
    }
    std::wstring text = AnsiToWide(item->Caption());
    if (!bar) {
      if (const std::wstring keys = ShortCutText(item->ShortCut()); !keys.empty()) {
        text += L'\t' + keys;
      }
    }
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.fType = MFT_STRING;
    info.dwTypeData = text.data();
    if (item->Checked()) info.fState |= MFS_CHECKED;
    if (item->Default()) info.fState |= MFS_DEFAULT;
    if (!item->Enabled()) info.fState |= MFS_GRAYED;
    if (!item->Items().empty()) {
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = BuildMenu(item->Items(), false, commands);
    } else if (commands.size() < MostCommands) {
      info.fMask |= MIIM_ID;
      info.wID = FirstCommand + static_cast<UINT>(commands.size());
      commands.push_back(item);
    }
    if (InsertMenuItemW(menu, position, TRUE, &info)) {
      ++position;
    } else if (info.hSubMenu) {
      DestroyMenu(info.hSubMenu);
    }
  }
  return menu;
}

// The item a command id stands for, if it is still one of the menu's: an OnClick run while a
// menu was open may have removed it.
ui::MenuItem* CommandItem(const ui::Menu& menu, const std::vector<ui::MenuItem*>& commands,
                          UINT id) {
  if (id < FirstCommand || id - FirstCommand >= commands.size()) return nullptr;
  ui::MenuItem* wanted = commands[id - FirstCommand];
  bool present = false;
  menu.ForEach([&](ui::MenuItem& item) { present = present || &item == wanted; });
  return present ? wanted : nullptr;
}

}  // namespace

std::wstring ShortCutText(int shortCut) {
  std::wstring key = KeyName(shortCut & 0xFF);
  if (key.empty()) return {};
  std::wstring text;
  if (shortCut & ui::ShortCutCtrl) text += L"Ctrl+";
  if (shortCut & ui::ShortCutShift) text += L"Shift+";
  if (shortCut & ui::ShortCutAlt) text += L"Alt+";
  return text + key;
}

MainMenuPeer::MainMenuPeer(ui::MainMenu& menu, FormPeer& form) : menu_(menu), form_(form) {
  // Made while the menu is being filled, the bar is built once, when the filling ends.
  if (menu_.Updating()) {
    menu_.ItemsChanged();
    return;
  }
  Changed();
}

MainMenuPeer::~MainMenuPeer() {
  if (!bar_) return;
  // A window destroys its menu with itself.
  if (!IsWindow(form_.Handle())) return;
  if (GetMenu(form_.Handle()) == bar_) form_.SetMenuBar(nullptr);
  DestroyMenu(bar_);
}

void MainMenuPeer::Changed() {
  std::vector<ui::MenuItem*> commands;
  HMENU bar = AnyVisible(menu_.Items()) ? BuildMenu(menu_.Items(), true, commands) : nullptr;
  HMENU old = bar_;
  bar_ = bar;
  commands_ = std::move(commands);
  form_.SetMenuBar(bar_);
  if (old) DestroyMenu(old);
}

bool MainMenuPeer::MenuCommand(WORD id) {
  if (!bar_ || GetMenu(form_.Handle()) != bar_) return false;
  if (id < FirstCommand || id - FirstCommand >= commands_.size()) return false;
  if (ui::MenuItem* item = CommandItem(menu_, commands_, id)) item->Click();
  return true;
}

PopupMenuPeer::PopupMenuPeer(ui::PopupMenu& menu, FormPeer& form) : menu_(menu) {
  FormPeer* owner = &form;
  menu_.Show = [owner](ui::PopupMenu& popup, int x, int y) {
    std::vector<ui::MenuItem*> commands;
    HMENU native = BuildMenu(popup.Items(), false, commands);
    if (!native) return;
    HWND window = owner->Handle();
    // Without the foreground the menu would stay open when the user clicks elsewhere; the
    // posted message lets it close properly when opened from a tray icon.
    SetForegroundWindow(window);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(native, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window, nullptr));
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(native);
    if (ui::MenuItem* item = CommandItem(popup, commands, chosen)) {
      item->Click();
    } else if (auto dismissed = popup.OnDismiss) {
      dismissed();
    }
  };
}

PopupMenuPeer::~PopupMenuPeer() {
  menu_.Show = nullptr;
}

}  // namespace win32
