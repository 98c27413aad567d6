// The dialog components on the native backend: a test dialog with pages, group boxes, radio
// buttons, an edit that takes Enter and Escape, a list, a drop-down list and a file-name box.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/combobox.h"
#include "ui/edit.h"
#include "ui/filenameedit.h"
#include "ui/form.h"
#include "ui/groupbox.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/listview.h"
#include "ui/numberedit.h"
#include "ui/pagecontrol.h"
#include "ui/radiobutton.h"
#include "win32/peers/backend.h"
#include "win32/peers/dpi.h"
#include "win32/peers/filenameeditpeer.h"
#include "win32/peers/numbereditpeer.h"
#include "win32/peers/trayiconpeer.h"

#include "wine/messageloop.h"
#include "wine/modalsteps.h"

namespace {

class TestDialog : public ui::Form {
 public:
  TestDialog() : ui::Form("TestDialog") {
    SetCaption("Test Dialog");
    SetClientSize(456, 328);
    SetPosition(60, 60);
    SetBorder(ui::BorderStyle::Dialog);
    SetBorderIcons(false, false);
    General.SetCaption("General");
    Keys.SetCaption("Hot Keys");
    Group.SetCaption(" Choice ");
    Radio1.SetCaption("First");
    Radio2.SetCaption("Second");
    Radio3.SetCaption("Third");
    Radio1.SetChecked(true);
    Combo.SetItems({"Open", "Mute", "Nothing"});
    Combo.SetItemIndex(0);
    FileEdit.SetFilter("Audio Files (*.wav)|*.wav|All Files (*.*)|*.*");
    Link.SetCaption("www.example.org");
    Link.SetLink(true);
    Bold.SetCaption("Line one\r\nLine two");
    Bold.SetBold(true);
    List.AddColumn("Hot Key", 150);
    List.AddColumn("Status", 80);
    for (const char* name : {"Volume up", "Volume down", "Mute"}) List.AddItem(name);
    KeyField.SetReadOnly(true);
    Number.SetRange(0, 100);
    Number.SetValue(98);
    Ok.SetCaption("OK");
    Cancel.SetCaption("Cancel");
    SetDefaultButton(&Ok);
    SetCancelButton(&Cancel);
    Ok.OnClick = [this] { ++okClicks; };
    Cancel.OnClick = [this] { ++cancelClicks; };
    Picture.SetPicture([](int size) { return ui::Picture(size, size, 0xFF2040C0); });
  }

  ui::PageControl Pages{*this, "Pages", {8, 8, 440, 280}};
  ui::TabSheet General{Pages, "General"};
  ui::GroupBox Group{General, "Group", {8, 8, 200, 100}};
  ui::RadioButton Radio1{Group, "Radio1", {10, 20, 150, 20}};
  ui::RadioButton Radio2{Group, "Radio2", {10, 44, 150, 20}};
  ui::RadioButton Radio3{Group, "Radio3", {10, 68, 150, 20}};
  ui::ComboBox Combo{General, "Combo", {220, 16, 180, 21}};
  ui::FileNameEdit FileEdit{General, "FileEdit", {8, 120, 300, 21}};
  ui::Label Link{General, "Link", {8, 160, 200, 16}};
  ui::Label Bold{General, "Bold", {8, 190, 200, 30}};
  ui::Image Picture{General, "Picture", {360, 160, 32, 32}};
  ui::TabSheet Keys{Pages, "Keys"};
  ui::ListView List{Keys, "List", {8, 8, 400, 120}};
  ui::Edit KeyField{Keys, "KeyField", {8, 140, 120, 21}};
  ui::Edit Other{Keys, "Other", {140, 140, 120, 21}};
  ui::NumberEdit Number{Keys, "Number", {280, 140, 60, 21}};
  ui::Button Ok{*this, "Ok", {8, 296, 75, 25}};
  ui::Button Cancel{*this, "Cancel", {92, 296, 75, 25}};
  int okClicks = 0;
  int cancelClicks = 0;
};

class NativeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    dialog = std::make_unique<TestDialog>();
    ui::App().CreateForm(*dialog);
    hwnd = win32::HandleOf(*dialog);
    dialog->Show();
    ASSERT_TRUE(PumpUntil([this] { return InFront(hwnd); }));
  }
  void TearDown() override {
    dialog.reset();
    ui::App().Reset();
  }

  HWND Of(const ui::Component& c) const { return win32::HandleOf(c); }

  void Key(WORD key) { PressKey(key); }
  bool SetFocusTo(const ui::Component& c) { return FocusControl(Of(c)); }

  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  std::unique_ptr<TestDialog> dialog;
  HWND hwnd = nullptr;
};

TEST_F(NativeDialog, ControlsInsideContainersArePlacedThroughThem) {
  RECT tabs;
  GetWindowRect(Of(dialog->Pages), &tabs);
  RECT radio;
  GetWindowRect(Of(dialog->Radio2), &radio);
  RECT group;
  GetWindowRect(Of(dialog->Group), &group);
  // A page starts inside the tab control, below its tabs.
  EXPECT_GT(group.left, tabs.left);
  EXPECT_GT(group.top, tabs.top + 10);
  EXPECT_EQ(radio.left - group.left, MulDiv(10, static_cast<int>(win32::dpi::ForWindow(hwnd)), 96));
  const ui::Rect area = dialog->Pages.DisplayArea();
  EXPECT_GT(area.Top, 10);  // measured by the tab control
  EXPECT_LT(area.Width, 440);
}

TEST_F(NativeDialog, SwitchingPagesHidesAndShowsTheirControls) {
  EXPECT_TRUE(IsWindowVisible(Of(dialog->Radio1)));
  EXPECT_FALSE(IsWindowVisible(Of(dialog->List)));
  HWND tabs = Of(dialog->Pages);
  EXPECT_EQ(TabCtrl_GetItemCount(tabs), 2);
  int changes = 0;
  dialog->Pages.OnChange = [&] { ++changes; };

  // The user's click on the second tab.
  RECT item;
  TabCtrl_GetItemRect(tabs, 1, &item);
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(tabs, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(PumpUntil([&] { return dialog->Pages.ActivePageIndex() == 1; }));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(IsWindowVisible(Of(dialog->Radio1)));
  EXPECT_FALSE(
      IsWindowVisible(static_cast<win32::FileNameEditPeer*>(dialog->FileEdit.GetPeer())->Button()));
  EXPECT_TRUE(IsWindowVisible(Of(dialog->List)));

  // Ctrl+Tab from a control of the page turns to the next page (wrapping to the first).
  ASSERT_TRUE(SetFocusTo(dialog->Other));
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE saved = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  Key(VK_TAB);
  keys[VK_CONTROL] = saved;
  SetKeyboardState(keys);
  EXPECT_EQ(dialog->Pages.ActivePageIndex(), 0);
  EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(IsWindowVisible(Of(dialog->Radio1)));
  EXPECT_TRUE(IsWindowVisible(GetFocus()));

  // The program's switch shows its page on the tabs too.
  dialog->Pages.SetActivePage(&dialog->Keys);
  EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1);
  EXPECT_TRUE(IsWindowVisible(Of(dialog->KeyField)));
}

// A window that takes the focus itself (as activation does) passes it on to its first control,
// so the keyboard works at once; once a control has had it, to that control.
TEST_F(NativeDialog, ActivationPassesTheFocusOnToTheFirstControl) {
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  PumpUntil([&] { return GetFocus() != hwnd && InFront(hwnd); });
  EXPECT_EQ(GetFocus(), GetNextDlgTabItem(hwnd, nullptr, FALSE));
  EXPECT_EQ(GetFocus(), Of(dialog->Pages));
  ASSERT_TRUE(SetFocusTo(dialog->Ok));
  ShowWindow(hwnd, SW_HIDE);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  SetFocus(hwnd);
  PumpUntil([&] { return GetFocus() != hwnd && InFront(hwnd); });
  EXPECT_EQ(GetFocus(), Of(dialog->Ok));
}

TEST_F(NativeDialog, EnterAndEscapePressTheDefaultAndCancelButtons) {
  dialog->Pages.SetActivePage(&dialog->Keys);
  ASSERT_TRUE(SetFocusTo(dialog->KeyField));
  std::vector<int> keys;
  dialog->KeyField.OnKeyDown = [&](int key) { keys.push_back(key); };
  Key(VK_RETURN);
  Key(VK_ESCAPE);
  EXPECT_EQ(dialog->okClicks, 1);
  EXPECT_EQ(dialog->cancelClicks, 1);
  EXPECT_TRUE(keys.empty());
}

// What the key field of a hot-key page does: while it has the focus the form has no default
// and no cancel button, so Enter and Escape are keys for it.
TEST_F(NativeDialog, WithoutDefaultAndCancelButtonsTheEditTakesEnterAndEscape) {
  dialog->Pages.SetActivePage(&dialog->Keys);
  dialog->KeyField.OnEnter = [&] {
    dialog->SetDefaultButton(nullptr);
    dialog->SetCancelButton(nullptr);
  };
  dialog->KeyField.OnExit = [&] {
    dialog->SetDefaultButton(&dialog->Ok);
    dialog->SetCancelButton(&dialog->Cancel);
  };
  std::vector<int> keys;
  dialog->KeyField.OnKeyDown = [&](int key) { keys.push_back(key); };
  ASSERT_TRUE(SetFocusTo(dialog->KeyField));
  EXPECT_EQ(dialog->DefaultButton(), nullptr);
  // The OK button loses its heavy frame at once.
  EXPECT_EQ(GetWindowLongPtrW(Of(dialog->Ok), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);

  Key(VK_RETURN);
  Key(VK_ESCAPE);
  Key('A');
  EXPECT_EQ(keys, (std::vector<int>{VK_RETURN, VK_ESCAPE, 'A'}));
  EXPECT_EQ(dialog->okClicks, 0);
  EXPECT_EQ(dialog->cancelClicks, 0);
  EXPECT_TRUE(IsWindowVisible(hwnd));

  // Tab is never the edit's: it moves the focus on, and leaving restores the buttons.
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Of(dialog->Other));
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_EQ(dialog->DefaultButton(), &dialog->Ok);
  EXPECT_EQ(GetWindowLongPtrW(Of(dialog->Ok), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  Key(VK_RETURN);
  EXPECT_EQ(dialog->okClicks, 1);
}

TEST_F(NativeDialog, TypingChangesTheTextOnceAndTheSameTextIsNoChange) {
  dialog->Pages.SetActivePage(&dialog->Keys);
  int changes = 0;
  dialog->Other.OnChange = [&] { ++changes; };
  SetWindowTextW(Of(dialog->Other), L"Ctrl+F5");
  EXPECT_EQ(dialog->Other.Text(), "Ctrl+F5");
  EXPECT_EQ(changes, 1);
  dialog->Other.SetText("Ctrl+F5");
  EXPECT_EQ(changes, 1);
  dialog->KeyField.SetText("Num 3");
  wchar_t shown[32] = L"";
  GetWindowTextW(Of(dialog->KeyField), shown, 32);
  EXPECT_STREQ(shown, L"Num 3");
  EXPECT_TRUE(GetWindowLongPtrW(Of(dialog->KeyField), GWL_STYLE) & ES_READONLY);
}

// A number box takes digits only; its arrows, beside it on its page, and the Up and Down keys
// step it within its range, and what they write reaches the component as typing does.
TEST_F(NativeDialog, TheNumberBoxTakesDigitsAndItsArrowsStepItInItsRange) {
  const HWND arrows = static_cast<win32::NumberEditPeer*>(dialog->Number.GetPeer())->Arrows();
  ASSERT_TRUE(arrows != nullptr);
  EXPECT_FALSE(IsWindowVisible(arrows));  // on the page not shown
  dialog->Pages.SetActivePage(&dialog->Keys);
  ASSERT_TRUE(IsWindowVisible(arrows));
  EXPECT_TRUE(GetWindowLongPtrW(Of(dialog->Number), GWL_STYLE) & ES_NUMBER);
  // The box and its arrows share the bounds, the arrows at the right end.
  RECT box, steps;
  GetWindowRect(Of(dialog->Number), &box);
  GetWindowRect(arrows, &steps);
  EXPECT_EQ(box.right, steps.left);
  const ui::Rect bounds = dialog->Number.FormBounds();
  const UINT dpi = win32::dpi::ForWindow(hwnd);
  EXPECT_EQ(steps.right - box.left, win32::dpi::Scale(bounds.Left + bounds.Width, dpi) -
                                        win32::dpi::Scale(bounds.Left, dpi));

  std::vector<int> seen;
  dialog->Number.OnChange = [&] { seen.push_back(dialog->Number.Value()); };
  ASSERT_TRUE(SetFocusTo(dialog->Number));
  for (const WORD key : {VK_UP, VK_UP, VK_UP, VK_DOWN}) Key(key);
  EXPECT_EQ(seen, (std::vector<int>{99, 100, 99}));  // no step past the end
  EXPECT_EQ(GetFocus(), Of(dialog->Number));

  // A click on the lower arrow steps down; the arrows keep no focus.
  const LPARAM lower =
      MAKELPARAM((steps.right - steps.left) / 2, (steps.bottom - steps.top) * 3 / 4);
  PostMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, lower);
  PostMessageW(arrows, WM_LBUTTONUP, 0, lower);
  ASSERT_TRUE(PumpUntil([&] { return dialog->Number.Value() == 98; }));
  EXPECT_EQ(dialog->Number.Text(), "98");

  // A letter is refused; digits are typed as they come, and leaving shows the value in range.
  ASSERT_TRUE(SetFocusTo(dialog->Number));
  SendMessageW(Of(dialog->Number), WM_CHAR, 'x', 1);
  EXPECT_EQ(dialog->Number.Text(), "98");
  SetWindowTextW(Of(dialog->Number), L"250");
  EXPECT_EQ(dialog->Number.Value(), 100);
  ASSERT_TRUE(SetFocusTo(dialog->Other));
  EXPECT_EQ(dialog->Number.Text(), "100");
  wchar_t shown[16] = L"";
  GetWindowTextW(Of(dialog->Number), shown, 16);
  EXPECT_STREQ(shown, L"100");

  // Greyed with the box.
  dialog->Number.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(arrows));
}

TEST_F(NativeDialog, ArrowKeysMoveAmongTheRadioButtonsOfOneGroup) {
  std::vector<std::string> clicks;
  for (ui::RadioButton* r : {&dialog->Radio1, &dialog->Radio2, &dialog->Radio3}) {
    r->OnClick = [&clicks, r] { clicks.push_back(r->Name()); };
  }
  ASSERT_TRUE(SetFocusTo(dialog->Radio1));
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), Of(dialog->Radio2));
  EXPECT_TRUE(dialog->Radio2.Checked());
  EXPECT_FALSE(dialog->Radio1.Checked());
  EXPECT_EQ(SendMessageW(Of(dialog->Radio1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  Key(VK_DOWN);
  Key(VK_DOWN);  // wraps within the group, never to the combo box
  EXPECT_EQ(GetFocus(), Of(dialog->Radio1));
  EXPECT_EQ(clicks, (std::vector<std::string>{"Radio2", "Radio3", "Radio1"}));

  // Only the checked button takes Tab.
  EXPECT_TRUE(GetWindowLongPtrW(Of(dialog->Radio1), GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongPtrW(Of(dialog->Radio3), GWL_STYLE) & WS_TABSTOP);
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Of(dialog->Combo));
}

TEST_F(NativeDialog, ComboBoxSelectionReachesTheComponent) {
  HWND combo = Of(dialog->Combo);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  int changes = 0;
  dialog->Combo.OnChange = [&] { ++changes; };
  ASSERT_TRUE(SetFocusTo(dialog->Combo));
  Key(VK_DOWN);  // a closed drop-down list moves its selection with the arrows
  EXPECT_EQ(dialog->Combo.ItemIndex(), 1);
  EXPECT_EQ(changes, 1);
  dialog->Combo.SetItemIndex(-1);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(changes, 1);
}

TEST_F(NativeDialog, ListSelectionByClickKeyAndProgramReportsChanges) {
  dialog->Pages.SetActivePage(&dialog->Keys);
  HWND list = Of(dialog->List);
  EXPECT_EQ(ListView_GetExtendedListViewStyle(list) & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
            static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
  std::vector<std::string> reports;
  dialog->List.OnChange = [&](int item, ui::ListChange change) {
    if (change == ui::ListChange::State) {
      reports.push_back(std::to_string(item) + ":" + std::to_string(dialog->List.Selected()));
    }
  };
  dialog->List.SetSelected(0);
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 0);
  EXPECT_EQ(reports, (std::vector<std::string>{"0:0"}));

  RECT row;
  ListView_GetItemRect(list, 2, &row, LVIR_BOUNDS);
  const LPARAM at = MAKELPARAM(row.left + 200, (row.top + row.bottom) / 2);  // not the first column
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(PumpUntil([&] { return dialog->List.Selected() == 2; }));
  ASSERT_TRUE(SetFocusTo(dialog->List));
  Key(VK_UP);
  EXPECT_EQ(dialog->List.Selected(), 1);
  EXPECT_EQ(reports, (std::vector<std::string>{"0:0", "0:-1", "2:2", "2:-1", "1:1"}));

  dialog->List.SetSubItem(1, 0, "Enabled");
  wchar_t text[32] = L"";
  ListView_GetItemText(list, 1, 1, text, 32);
  EXPECT_STREQ(text, L"Enabled");
  RECT client;
  GetClientRect(list, &client);
  EXPECT_EQ(dialog->List.ClientWidth(),
            MulDiv(client.right, 96, static_cast<int>(win32::dpi::ForWindow(hwnd))));
}

TEST_F(NativeDialog, FileButtonOpensTheFileDialog) {
  HWND button = static_cast<win32::FileNameEditPeer*>(dialog->FileEdit.GetPeer())->Button();
  ASSERT_TRUE(IsWindowVisible(button));
  dialog->FileEdit.SetText("keep me");
  EXPECT_TRUE(CancelFileDialogOf(button) != nullptr);
  EXPECT_EQ(dialog->FileEdit.Text(), "keep me");
}

// The dialog's library is loaded on the first use; what the user picks there comes back whole.
TEST_F(NativeDialog, FileChosenInTheFileDialogComesBackIntoTheEdit) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"lorvanquil chosen sound.wav";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  HWND button = static_cast<win32::FileNameEditPeer*>(dialog->FileEdit.GetPeer())->Button();
  dialog->FileEdit.SetText("replace me");
  // The name box is the file name combo box of the Explorer-style dialog, or the plain edit.
  constexpr int NameCombo = 0x47C;
  constexpr int NameEdit = 0x480;
  StepsInside choose(
      SystemDialog(),
      [&path](HWND open) {
        if (!SetDlgItemTextW(open, NameCombo, path.c_str()))
          SetDlgItemTextW(open, NameEdit, path.c_str());
        PostMessageW(open, WM_COMMAND, IDOK, 0);
      },
      200);
  PostMessageW(button, BM_CLICK, 0, 0);
  PumpUntil([&] { return choose.Window() != nullptr; });
  ASSERT_TRUE(choose.Window() != nullptr);
  char ansi[MAX_PATH * 2] = "";
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return dialog->FileEdit.Text() == ansi; }))
      << dialog->FileEdit.Text();
  EXPECT_TRUE(GetModuleHandleW(L"comdlg32.dll") != nullptr);
  DeleteFileW(path.c_str());
}

TEST_F(NativeDialog, ExistingFileWithBlanksIsReportedWhole) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"lorvanquil test sound.wav";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  char ansi[MAX_PATH * 2] = "";
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
  dialog->FileEdit.SetText(ansi);
  EXPECT_EQ(dialog->FileEdit.FileName(), ansi);
  DeleteFileW(path.c_str());
  const std::string text = ansi;
  EXPECT_EQ(dialog->FileEdit.FileName(), text.substr(0, text.find(' ')));
}

TEST_F(NativeDialog, LinkLabelClicksAndShowsAHand) {
  int clicks = 0;
  dialog->Link.OnClick = [&] { ++clicks; };
  HWND link = Of(dialog->Link);
  PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  ASSERT_TRUE(PumpUntil([&] { return clicks == 1; }));
  SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_TRUE(font.lfUnderline);
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Of(dialog->Bold), WM_GETFONT, 0, 0)), sizeof font,
             &font);
  EXPECT_GE(font.lfWeight, FW_BOLD);
  RECT bold;
  GetClientRect(Of(dialog->Bold), &bold);
  EXPECT_GT(bold.bottom, -font.lfHeight * 2);  // two lines
}

TEST_F(NativeDialog, ImageShowsAnIconOfItsSize) {
  HICON icon = reinterpret_cast<HICON>(SendMessageW(Of(dialog->Picture), STM_GETICON, 0, 0));
  ASSERT_TRUE(icon != nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, MulDiv(32, static_cast<int>(win32::dpi::ForWindow(hwnd)), 96));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(NativeDialog, FixedDialogFrameWithOnlyAClosebutton) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  RECT outer;
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(dialog->Width(), outer.right - outer.left);
  EXPECT_EQ(dialog->Height(), outer.bottom - outer.top);
  EXPECT_GT(dialog->Width(), dialog->ClientWidth());
}

// Counts the moves and resizes the system is asked for on one window.
struct MoveCounter {
  static inline HWND window = nullptr;
  static inline int moves = 0;
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == window && sent->message == WM_WINDOWPOSCHANGING) ++moves;
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

// Each move of a window makes the system look at its monitors again; a change that leaves the
// frame where it is asks for none.
TEST_F(NativeDialog, OnlyAChangeOfPlaceOrSizeMovesTheWindow) {
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &MoveCounter::Hook, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  MoveCounter::window = hwnd;
  MoveCounter::moves = 0;
  dialog->SetCaption("Another caption");
  EXPECT_EQ(MoveCounter::moves, 0);

  dialog->SetPosition(dialog->Left() + 10, dialog->Top() + 5);
  EXPECT_GT(MoveCounter::moves, 0);
  RECT outer;
  GetWindowRect(hwnd, &outer);
  EXPECT_EQ(outer.left, dialog->Left());
  EXPECT_EQ(outer.top, dialog->Top());

  MoveCounter::moves = 0;
  RECT before;
  GetClientRect(hwnd, &before);
  dialog->SetClientSize(dialog->ClientWidth() + 20, dialog->ClientHeight());
  EXPECT_GT(MoveCounter::moves, 0);
  RECT after;
  GetClientRect(hwnd, &after);
  EXPECT_GT(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  UnhookWindowsHookEx(hook);
}

class MainForm : public ui::Form {
 public:
  MainForm() : ui::Form("Main") {
    SetCaption("Main");
    SetPosition(10, 10);
  }
  ui::Button Open{*this, "Open", {8, 8, 75, 25}};
};

// A window hands the X server its icons when it is made; the program's main window stays hidden
// at most starts, so a form gives its icons when first shown. A dialog frame shows none.
TEST(NativeFormIcons, GivenWhenFirstShownAndTheSmallOneFollowsTheDpi) {
  ui::App().Reset();
  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  ui::App().SetBackend(&backend);
  auto icon = [](HWND window, WPARAM which) {
    return reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  };
  auto side = [](HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return static_cast<int>(bitmap.bmWidth);
  };
  {
    MainForm form;
    ui::App().CreateForm(form);
    const HWND window = win32::HandleOf(form);
    EXPECT_EQ(icon(window, ICON_BIG), nullptr);
    EXPECT_EQ(icon(window, ICON_SMALL), nullptr);
    form.Show();
    EXPECT_NE(icon(window, ICON_BIG), nullptr);
    const UINT dpi = win32::dpi::ForWindow(window);
    EXPECT_EQ(side(icon(window, ICON_SMALL)), win32::TrayIconPeer::TraySize(dpi));

    RECT suggested{40, 40, 800, 700};
    SendMessageW(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(2 * dpi, 2 * dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(side(icon(window, ICON_SMALL)), win32::TrayIconPeer::TraySize(2 * dpi));
  }
  {
    TestDialog dialog;
    ui::App().CreateForm(dialog);
    dialog.Show();
    EXPECT_EQ(icon(win32::HandleOf(dialog), ICON_BIG), nullptr);
    EXPECT_EQ(icon(win32::HandleOf(dialog), ICON_SMALL), nullptr);
  }
  ui::App().Reset();
}

// A main window and the test dialog, not shown yet.
class NativeModal : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    main = std::make_unique<MainForm>();
    ui::App().CreateForm(*main);
    main->Show();
    ASSERT_TRUE(PumpUntil([this] { return InFront(win32::HandleOf(*main)); }));
    dialog = std::make_unique<TestDialog>();
    ui::App().CreateForm(*dialog);
  }
  void TearDown() override { ui::App().Reset(); }

  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  std::unique_ptr<MainForm> main;
  std::unique_ptr<TestDialog> dialog;
};

TEST_F(NativeModal, OwnerIsDisabledWhileTheDialogRunsAndTheButtonsResultIsReturned) {
  HWND owner = win32::HandleOf(*main);
  bool ownerEnabledInside = true;
  HWND dialogOwner = nullptr;
  dialog->Ok.OnClick = [&] {
    ownerEnabledInside = IsWindowEnabled(owner) != FALSE;
    dialogOwner = GetWindow(win32::HandleOf(*dialog), GW_OWNER);
    dialog->SetModalResult(1);
  };
  // Other windows' messages keep flowing: a timer on the main window ticks inside the loop.
  const UINT_PTR timer = SetTimer(owner, 77, 30, nullptr);
  // The user presses OK on the fifth tick of a timer of the loop.
  int ticks = 0;
  StepsInside pressOk([&] { return ++ticks == 5 ? win32::HandleOf(*dialog) : nullptr; },
                      [](HWND window) { PostMessageW(window, WM_KEYDOWN, VK_RETURN, 1); }, 30);
  const int result = dialog->ShowModal();
  KillTimer(owner, timer);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ticks, 5);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_EQ(dialogOwner, owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindowVisible(win32::HandleOf(*dialog)));
  EXPECT_EQ(GetActiveWindow(), owner);

  // The close box gives the cancel result.
  PostMessageW(win32::HandleOf(*dialog), WM_CLOSE, 0, 0);
  EXPECT_EQ(dialog->ShowModal(), 2);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(NativeModal, ErrorBoxShownInsideAModalDialogIsOwnedByIt) {
  HWND errorOwner = nullptr;
  HWND errorBox = nullptr;
  dialog->Ok.OnClick = [&] {
    // The user finds the error box once it is up and presses its OK.
    StepsInside pressOk(
        SystemDialog(L"Lorvanquil"),
        [&](HWND box) {
          errorOwner = GetWindow(box, GW_OWNER);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
        },
        100);
    ui::App().ShowError("Lorvanquil - Can not write registry entry!");
    errorBox = pressOk.Window();
    dialog->SetModalResult(1);
  };
  PostMessageW(win32::HandleOf(dialog->Ok), BM_CLICK, 0, 0);
  EXPECT_EQ(dialog->ShowModal(), 1);
  EXPECT_TRUE(errorBox != nullptr);
  EXPECT_EQ(errorOwner, win32::HandleOf(*dialog));
}

}  // namespace
