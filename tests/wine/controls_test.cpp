// The slider, check box, tree view, image list and menus on the native backend: real windows,
// real messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/checkbox.h"
#include "ui/form.h"
#include "ui/imagelist.h"
#include "ui/menu.h"
#include "ui/slider.h"
#include "ui/treeview.h"
#include "ui/updatescope.h"
#include "win32/peers/backend.h"
#include "win32/peers/dpi.h"
#include "win32/peers/imagelistpeer.h"
#include "win32/peers/menupeer.h"
#include "win32/peers/treeviewpeer.h"

#include "annotationstandins.h"
#include "wine/messageloop.h"

namespace {

// Colours are 0xAARRGGBB with the alpha on top. The low 24 bits match how a pixel reads from the
// 32-bit bitmap in CentreOverWhite, so the tests compare a drawn pixel with the constant masked by
// 0xFFFFFF.
constexpr std::uint32_t Blue = 0xFF0000FF;
constexpr std::uint32_t Green = 0xFF00FF00;
constexpr std::uint32_t HalfRed = 0x80FF0000;

// Makes a source that paints a square of whatever size it is asked for, so the same picture serves
// every DPI. The colour is captured by value because the source is called long after this function
// has returned.
ui::PictureSource Filled(std::uint32_t argb) {
  return [argb](int size) { return ui::Picture(size, size, argb); };
}

// A form with one of each control under test, in a known starting state that many tests count on:
// the slider at 40 of 0 to 100, two top-level nodes with two children each, one menu item disabled
// and one hidden. A change here shifts the counts, image indexes and menu positions expected
// below.
class ControlsForm : public ui::Form {
 public:
  ControlsForm() : ui::Form("ControlsForm") {
    SetCaption("Controls");
    SetClientSize(320, 260);
    SetPosition(40, 40);
    Mute.SetCaption("Mute");
    Images.Add(Filled(Blue));
    Images.Add(Filled(Green));
    Images.Add(Filled(HalfRed));
    // The tree holds a plain pointer to the list. Images is declared before Tree, so it is made
    // first and destroyed last, and the pointer stays good for the tree's whole life.
    Tree.Images = &Images;
    Tree.ContextMenu = &Popup;
    Play.SetShortCut(ui::ShortCutCtrl | 'P');
    // Stop is left greyed but present, while Hidden gets no native item at all. The File menu
    // therefore starts with three entries, and Stop sits at position 2.
    Stop.SetEnabled(false);
    Hidden.SetVisible(false);
    Fill({"Speakers", "Microphone"});
  }

  // Each top-level node gets two children, "<name> 1" and "<name> 2".
  void Fill(const std::vector<std::string>& names) {
    // The batch lets the native control see the clearing and the adding as one change when it
    // ends. Tests call this on a live tree as well, once even from inside a double-click handler.
    Tree.BeginUpdate();
    Tree.Clear();
    for (const std::string& name : names) {
      // The first number after the name is the image index that NativeItems reads back: 0 for a
      // top-level node, 1 and 2 for its children. For "Speakers" the lines become "Speakers/0", "
      // Speakers 1/1" and " Speakers 2/2".
      ui::TreeNode& top = Tree.Add(nullptr, name, 0, 0);
      Tree.Add(&top, name + " 1", 1, 1);
      Tree.Add(&top, name + " 2", 2, 2);
    }
    Tree.EndUpdate();
  }

  // The order of these members matters: a menu comes before its items and FileMenu before the
  // items that name it as parent, since each constructor takes a reference or pointer to the
  // earlier one.
  ui::ImageList Images{*this, "Images"};
  ui::Slider Volume{*this, "Volume", {8, 8, 200, 30}, 0, 100, 40};
  ui::CheckBox Mute{*this, "Mute", {8, 44, 120, 20}};
  ui::TreeView Tree{*this, "Tree", {8, 70, 300, 180}};
  ui::MainMenu Menu{this, "Menu"};
  ui::MenuItem FileMenu{Menu, nullptr, "FileMenu", "&File"};
  ui::MenuItem Play{Menu, &FileMenu, "Play", "&Play"};
  ui::MenuItem Line{Menu, &FileMenu, "Line", "-"};
  ui::MenuItem Stop{Menu, &FileMenu, "Stop", "&Stop"};
  ui::MenuItem Hidden{Menu, &FileMenu, "Hidden", "Hidden"};
  ui::PopupMenu Popup{this, "Popup"};
  ui::MenuItem Open{Popup, nullptr, "Open", "&Open"};
  ui::MenuItem Quit{Popup, nullptr, "Quit", "&Quit"};
};

// Makes the form over the real Win32 backend for each test and keeps the window handles of the
// form and its tree. Tests then act on one side, by window message or by component call, and look
// at the other. A test may destroy the form itself, since TearDown's reset does nothing on an
// empty pointer.
class NativeControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend has to be in place before CreateForm makes the windows, and the handles can be
    // read only after it. They are read once, so a test that destroyed the form must not use hwnd
    // or tree again.
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    form = std::make_unique<ControlsForm>();
    ui::App().CreateForm(*form);
    hwnd = win32::HandleOf(*form);
    tree = win32::HandleOf(form->Tree);
  }

  void TearDown() override {
    // The form goes first, while the application still has its backend to take the windows down
    // with. The backend is a member of the fixture and so outlives both of these calls.
    form.reset();
    ui::App().Reset();
  }

  // Bounds, indents and image sizes in the components are in 96-DPI units. Expected native sizes
  // go through Scale with this value, so the tests hold on a screen of another DPI too.
  UINT Dpi() const { return win32::dpi::ForWindow(hwnd); }

  // Needs a living peer, as the pointer is dereferenced at once. The cast to a reference throws if
  // the peer is of another type, which fails the test instead of going on with a null pointer.
  win32::TreeViewPeer& TreePeer() const {
    return dynamic_cast<win32::TreeViewPeer&>(*form->Tree.GetPeer());
  }

  HTREEITEM ItemOf(const ui::TreeNode& node) const { return TreePeer().ItemOf(&node); }

  std::wstring ItemText(HTREEITEM item) const {
    // The buffer starts empty, so an item the control does not know reads as an empty string.
    // Labels of up to 127 characters fit.
    wchar_t text[128] = L"";
    TVITEMW info{};
    info.mask = TVIF_HANDLE | TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 128;
    TreeView_GetItem(tree, &info);
    return text;
  }

  int ItemImage(HTREEITEM item) const {
    // The structure starts zeroed, so a failed query reads as image 0. An expected 0 is therefore
    // weaker proof than another index, and NativeItems pairs it with the text.
    TVITEMW info{};
    info.mask = TVIF_HANDLE | TVIF_IMAGE;
    info.hItem = item;
    TreeView_GetItem(tree, &info);
    return info.iImage;
  }

  // The middle of an item's label, in the tree's client coordinates.
  POINT ItemPoint(HTREEITEM item) const {
    // TRUE asks for the label alone, not the full row, so a click there hits the item. The macro
    // passes the item's handle inside rect itself. For an item without a place on screen, such as
    // a child of a collapsed node, the call fails and the point means nothing.
    RECT rect{};
    TreeView_GetItemRect(tree, item, &rect, TRUE);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }

  // The native items below parent, depth first, as "text/image" lines indented by level.
  std::vector<std::wstring> NativeItems(HTREEITEM parent = TVI_ROOT, int level = 0) const {
    std::vector<std::wstring> lines;
    // TVI_ROOT is a marker and not a real item, so the first level is fetched with GetRoot and the
    // deeper ones with GetChild. Children of collapsed items are walked as well, because these
    // queries do not depend on expansion.
    HTREEITEM item = parent == TVI_ROOT ? TreeView_GetRoot(tree) : TreeView_GetChild(tree, parent);
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
      lines.push_back(std::wstring(static_cast<std::size_t>(level), L' ') + ItemText(item) + L"/" +
                      std::to_wstring(ItemImage(item)));
      // The recursion puts an item's children right behind it, before its next sibling, so one
      // list comparison checks order, nesting, text and image together.
      for (const std::wstring& line : NativeItems(item, level + 1)) lines.push_back(line);
    }
    return lines;
  }

  // Asked anew on each call because a change to the menu can replace the whole bar, which leaves
  // an earlier submenu handle stale. Position 0 is the File menu as long as that item is visible.
  HMENU FileSubMenu() const { return GetSubMenu(GetMenu(hwnd), 0); }

  std::wstring MenuText(HMENU menu, int position) const {
    // The text comes back as Windows stores it, with the ampersand of the access key and, after a
    // tab, the shortcut. A position that does not exist gives an empty string.
    wchar_t text[128] = L"";
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
  }

  win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  std::unique_ptr<ControlsForm> form;
  HWND hwnd = nullptr;
  HWND tree = nullptr;
};

// The list's picture at index drawn over white, and the colour of one of its pixels (the centre,
// or the given row at the centre column).
std::uint32_t CentreOverWhite(HIMAGELIST list, int index, int row = -1) {
  // The size is asked from the list, as it depends on the DPI the list was made for.
  int cx = 0;
  int cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so row 0 in memory is the top row of the
  // picture. With a positive height the row argument would count from the bottom.
  info.bmiHeader = {sizeof info.bmiHeader, cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // A value that matches none of the colours the tests expect, so a comparison for equality fails
  // when the bitmap could not be made.
  if (!target) return 0xDEAD;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  // The pixels are written straight to memory, behind GDI's back. GDI may batch its drawing, so it
  // is flushed before the list draws and once more before the result is read.
  std::fill_n(static_cast<std::uint32_t*>(bits), cx * cy, 0xFFFFFFFFu);
  GdiFlush();
  ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
  GdiFlush();
  // In a 16 by 16 picture the default is index 16 * 8 + 8 = 136, the centre, and row 0 gives index
  // 8. The top byte is masked off because GDI drawing leaves no dependable alpha there.
  const std::uint32_t pixel =
      static_cast<std::uint32_t*>(bits)[cx * (row < 0 ? cy / 2 : row) + cx / 2] & 0xFFFFFF;
  // The bitmap has to leave the device context before it can be deleted, so the old object is
  // selected back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  return pixel;
}

TEST_F(NativeControls, SliderShowsRangeAndValue) {
  HWND slider = win32::HandleOf(form->Volume);
  ASSERT_TRUE(IsWindow(slider));
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 40);

  // The value 40 lies inside the new range of 10 to 50, so the thumb has to stay where it was.
  form->Volume.SetRange(10, 50);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 10);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 50);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 40);
}

// A slider's caption is its window text and so its name, which the accessible object reports
// (Wine's own reads the window text). From its form's first showing the annotation service is
// given the name and the position in words as well, anew when either changes, and both are
// cleared when the window goes; before, nothing of the service is made.
TEST_F(NativeControls, TheSliderTellsScreenReadersItsNameAndItsPositionInWords) {
  // Has to come before the form is shown, since that is when the service is first made. It also
  // empties the records and the counter, which are static and shared between tests.
  StandInAnnotations::Install();
  form->Volume.SetCaption("Volume");
  form->Volume.ValueText = [](int value) { return std::string(value < 50 ? "low" : "high"); };
  const HWND slider = win32::HandleOf(form->Volume);
  // Both the caption and this value are set before the first showing. The service gets just their
  // latest state then: one name, and "low" for 30.
  form->Volume.SetValue(30);
  EXPECT_EQ(StandInAnnotations::made, 0) << "its form was never shown";

  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }));
  EXPECT_EQ(StandInAnnotations::ValuesOf(slider, PROPID_ACC_NAME),
            std::vector<std::wstring>{L"Volume"});
  EXPECT_EQ(StandInAnnotations::ValuesOf(slider, PROPID_ACC_VALUE),
            std::vector<std::wstring>{L"low"});
  EXPECT_EQ(AccessibleName(slider), L"Volume");

  // The words for 45 are "low" as they were for 30, so no annotation is expected. The move to 70
  // crosses 50 and brings "high".
  form->Volume.SetValue(45);  // the same words
  form->Volume.SetValue(70);
  // The user's own move, as the trackbar reports it.
  SendMessageW(slider, TBM_SETPOS, TRUE, 20);
  // TBM_SETPOS moves the thumb without telling the parent, so the notification the trackbar would
  // send is sent by hand. Position 20 brings "low" back, as the third value recorded.
  SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
  EXPECT_EQ(form->Volume.Value(), 20);
  // Another language: new words for the same position, a new name.
  form->Volume.ValueText = [](int value) { return std::string(value < 50 ? "leise" : "laut"); };
  // ValueText is a plain member, and assigning it tells the slider nothing. This call makes it ask
  // for the words again, and at the unchanged position 20 they are now "leise".
  form->Volume.ValueTextsChanged();
  // The caption is a byte string, in which the single byte E4 has to arrive in the window as
  // U+00E4. The escape ends there because the following r is not a hex digit.
  form->Volume.SetCaption("Lautst\xE4rke");
  EXPECT_EQ(StandInAnnotations::ValuesOf(slider, PROPID_ACC_NAME),
            (std::vector<std::wstring>{L"Volume", L"Lautst\u00E4rke"}));
  EXPECT_EQ(StandInAnnotations::ValuesOf(slider, PROPID_ACC_VALUE),
            (std::vector<std::wstring>{L"low", L"high", L"low", L"leise"}));
  EXPECT_EQ(AccessibleName(slider), L"Lautst\u00E4rke");

  form.reset();
  EXPECT_EQ(
      StandInAnnotations::cleared,
      (std::vector<Annotation>{{slider, PROPID_ACC_NAME, L""}, {slider, PROPID_ACC_VALUE, L""}}));
  StandInAnnotations::Uninstall();
}

// A service that refuses (Wine's) is asked once; the slider works on, named by its window text.
TEST_F(NativeControls, ASliderWhoseAnnotationsAreRefusedIsNotAskedAgain) {
  StandInAnnotations::Install();
  // Set after Install, which switches refusing off again.
  StandInAnnotations::refusing = true;
  form->Volume.SetCaption("Volume");
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }));
  // Each of these three values would normally bring new words to the service. The counter must
  // still be 1 afterwards, which shows the refusal on the first showing was remembered.
  for (const int value : {10, 90, 50}) form->Volume.SetValue(value);
  const HWND slider = win32::HandleOf(form->Volume);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(StandInAnnotations::made, 1);
  EXPECT_EQ(AccessibleName(slider), L"Volume");
  form.reset();
  EXPECT_EQ(StandInAnnotations::made, 1) << "nothing to clear";
  StandInAnnotations::Uninstall();
}

TEST_F(NativeControls, EveryScrollCodeOfTheUserFiresOneChangePerNewPosition) {
  HWND slider = win32::HandleOf(form->Volume);
  std::vector<int> seen;
  // Records the value as the handler sees it, which proves that the component is already up to
  // date when the change is announced.
  form->Volume.OnChange = [&] { seen.push_back(form->Volume.Value()); };
  // Eight notifications but six changes: the release of the thumb and the end of tracking both
  // repeat 52, which was already reported while dragging, and must stay silent.
  const struct {
    WORD Code;
    int Position;
  } moves[] = {{TB_THUMBTRACK, 45}, {TB_THUMBTRACK, 52}, {TB_THUMBPOSITION, 52},
               {TB_ENDTRACK, 52},   {TB_LINEDOWN, 53},   {TB_PAGEUP, 33},
               {TB_TOP, 0},         {TB_BOTTOM, 100}};
  for (const auto& move : moves) {
    // The position is put into the control first, and the message carries 0 in the place where a
    // real thumb message has its position. The expected values can therefore come just from asking
    // the trackbar.
    SendMessageW(slider, TBM_SETPOS, TRUE, move.Position);
    SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(move.Code, 0), reinterpret_cast<LPARAM>(slider));
  }
  EXPECT_EQ(seen, (std::vector<int>{45, 52, 53, 33, 0, 100}));
  EXPECT_EQ(form->Volume.Value(), 100);
}

TEST_F(NativeControls, ArrowKeyOnTheSliderMovesIt) {
  HWND slider = win32::HandleOf(form->Volume);
  int changes = 0;
  form->Volume.OnChange = [&] { ++changes; };
  // Posted, so that the key takes the normal way through the message loop to the trackbar. One
  // arrow step moves the starting value of 40 to 41, and the change must be reported once.
  PostMessageW(slider, WM_KEYDOWN, VK_RIGHT, 1);
  ASSERT_TRUE(PumpUntil([&] { return changes > 0; }));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(form->Volume.Value(), 41);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 41);
}

TEST_F(NativeControls, ProgramValueMovesTheThumbAndFiresOnce) {
  HWND slider = win32::HandleOf(form->Volume);
  int changes = 0;
  form->Volume.OnChange = [&] { ++changes; };
  form->Volume.SetValue(75);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 75);
  EXPECT_EQ(changes, 1);
  // A value beyond the range is held at its end, 100, and still counts as one change because it
  // differs from 75. Pumping afterwards gives a late notification from the control the chance to
  // show up as a wrong third change.
  form->Volume.SetValue(500);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(changes, 2);
  PumpPending();
  EXPECT_EQ(changes, 2);

  form->Volume.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(slider));
  form->Volume.SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(slider));
}

TEST_F(NativeControls, ChangeHandlerMayChangeTheSliderAgain) {
  HWND slider = win32::HandleOf(form->Volume);
  // A handler that snaps to tens and disables the slider at the top.
  form->Volume.OnChange = [&] {
    // Integer division snaps 57 to 57 / 10 * 10 = 50. Setting it calls this handler again from
    // within itself. That second run sets 50 to 50, which is no change, and so the nesting ends.
    form->Volume.SetValue(form->Volume.Value() / 10 * 10);
    if (form->Volume.Value() == 100) form->Volume.SetEnabled(false);
  };
  SendMessageW(slider, TBM_SETPOS, TRUE, 57);
  SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(slider));
  EXPECT_EQ(form->Volume.Value(), 50);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 50);
  SendMessageW(slider, TBM_SETPOS, TRUE, 100);
  SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
  EXPECT_FALSE(IsWindowEnabled(slider));
}

TEST_F(NativeControls, ClickingTheCheckBoxTogglesItOnce) {
  HWND box = win32::HandleOf(form->Mute);
  wchar_t text[32] = L"";
  GetWindowTextW(box, text, 32);
  EXPECT_STREQ(text, L"Mute");
  // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, does not toggle itself on a click. The component decides
  // the state and writes it back. With the automatic style both sides would toggle and could drift
  // apart.
  EXPECT_EQ(GetWindowLongPtrW(box, GWL_STYLE) & BS_TYPEMASK, BS_CHECKBOX);
  int clicks = 0;
  form->Mute.OnClick = [&] { ++clicks; };

  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(form->Mute.Checked());
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);

  SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(form->Mute.Checked());
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // A change made by the program fires OnClick as well, so code that sets the box must expect its
  // own handler to run.
  form->Mute.SetChecked(true);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(clicks, 3);
}

TEST_F(NativeControls, DisabledCheckBoxIgnoresClicks) {
  HWND box = win32::HandleOf(form->Mute);
  int clicks = 0;
  form->Mute.OnClick = [&] { ++clicks; };
  form->Mute.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(box));
  SendMessageW(box, BM_CLICK, 0, 0);
  // Windows keeps real clicks from a disabled control, but a notification sent straight to the
  // form passes that by. This checks that the component itself ignores it too.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED),
               reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(NativeControls, TreeItemsMirrorTheNodes) {
  // Two top-level nodes and their two children each. Collapsed items are counted too.
  EXPECT_EQ(TreeView_GetCount(tree), 6u);
  const std::vector<std::wstring> expected = {L"Speakers/0",      L" Speakers 1/1",
                                              L" Speakers 2/2",   L"Microphone/0",
                                              L" Microphone 1/1", L" Microphone 2/2"};
  EXPECT_EQ(NativeItems(), expected);
  form->Tree.ForEach([&](ui::TreeNode& node) { EXPECT_NE(ItemOf(node), nullptr) << node.Text(); });

  const auto style = static_cast<DWORD>(GetWindowLongPtrW(tree, GWL_STYLE));
  EXPECT_EQ(style & (TVS_HASLINES | TVS_HASBUTTONS | TVS_NOTOOLTIPS | TVS_SHOWSELALWAYS),
            static_cast<DWORD>(TVS_HASLINES | TVS_HASBUTTONS | TVS_NOTOOLTIPS | TVS_SHOWSELALWAYS));
  EXPECT_EQ(style & (TVS_LINESATROOT | TVS_EDITLABELS), 0u);
  EXPECT_EQ(static_cast<int>(TreeView_GetIndent(tree)), win32::dpi::Scale(19, Dpi()));
}

TEST_F(NativeControls, TreeSettingsReachTheStyle) {
  // ReadOnly and HideSelection work the opposite way round from their styles: clearing ReadOnly
  // sets TVS_EDITLABELS, and setting HideSelection removes TVS_SHOWSELALWAYS.
  form->Tree.ShowRoot = true;
  form->Tree.ReadOnly = false;
  form->Tree.HideSelection = true;
  form->Tree.Indent = 30;
  form->Tree.SetBounds({8, 70, 300, 170});  // any change brings them over
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(tree, GWL_STYLE));
  EXPECT_TRUE(style & TVS_LINESATROOT);
  EXPECT_TRUE(style & TVS_EDITLABELS);
  EXPECT_FALSE(style & TVS_SHOWSELALWAYS);
  EXPECT_EQ(static_cast<int>(TreeView_GetIndent(tree)), win32::dpi::Scale(30, Dpi()));
}

TEST_F(NativeControls, NativeSelectionReachesTheComponentAndBack) {
  const ui::TreeNode& microphone = *form->Tree.Items()[1];
  TreeView_SelectItem(tree, ItemOf(microphone));
  EXPECT_EQ(form->Tree.Selected(), &microphone);

  ui::TreeNode* speakers2 = form->Tree.Items()[0]->Children()[1].get();
  form->Tree.SetSelected(speakers2);
  EXPECT_EQ(TreeView_GetSelection(tree), ItemOf(*speakers2));
  EXPECT_EQ(form->Tree.Selected(), speakers2);

  form->Tree.SetSelected(nullptr);
  EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
  EXPECT_EQ(form->Tree.Selected(), nullptr);
}

TEST_F(NativeControls, ExpandingGoesBothWays) {
  ui::TreeNode& speakers = *form->Tree.Items()[0];
  HTREEITEM item = ItemOf(speakers);
  auto nativeExpanded = [&] {
    // The answer may carry other state bits besides the one asked for, so it is masked before the
    // test.
    return (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };
  EXPECT_FALSE(nativeExpanded());

  speakers.Expand();
  EXPECT_TRUE(nativeExpanded());
  speakers.SetExpanded(false);
  EXPECT_FALSE(nativeExpanded());

  // The user's keys on the selected item.
  TreeView_SelectItem(tree, item);
  // The plus and minus keys of the number pad act on the selected item, which is why the item is
  // selected first. The change starts in the control here and has to come back to the node.
  SendMessageW(tree, WM_KEYDOWN, VK_ADD, 0);
  EXPECT_TRUE(nativeExpanded());
  EXPECT_TRUE(speakers.Expanded());
  SendMessageW(tree, WM_KEYDOWN, VK_SUBTRACT, 0);
  EXPECT_FALSE(nativeExpanded());
  EXPECT_FALSE(speakers.Expanded());
}

TEST_F(NativeControls, CollapsingTheParentOfTheSelectionKeepsBothSidesAlike) {
  ui::TreeNode& speakers = *form->Tree.Items()[0];
  ui::TreeNode* child = speakers.Children()[0].get();
  speakers.Expand();
  form->Tree.SetSelected(child);
  speakers.SetExpanded(false);
  // The control moves the selection itself when its item is folded away. The test does not name
  // the node that gets it, but asks that there is one and that both sides mean the same.
  ASSERT_NE(form->Tree.Selected(), nullptr);
  EXPECT_EQ(TreeView_GetSelection(tree), ItemOf(*form->Tree.Selected()));
  EXPECT_FALSE(TreeView_GetItemState(tree, ItemOf(speakers), TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(speakers.Expanded(), false);
}

// Nodes added, removed and renamed change just their items: the control is never cleared, so
// the items that stay keep their handles, their expansion, the selection and the view.
TEST_F(NativeControls, NodesAddedAndRemovedLeaveTheOtherItemsAsTheyWere) {
  // Twenty top-level nodes, A to T, so that the items fill more than the control shows.
  std::vector<std::string> names;
  for (char name = 'A'; name <= 'T'; ++name) names.emplace_back(1, name);
  form->Fill(names);
  ui::TreeView& t = form->Tree;
  // Looks the node up by position on each call, so the same index means another node after an
  // insertion or removal. The references c, e and h below stay with their nodes instead.
  auto top = [&](std::size_t i) -> ui::TreeNode& { return *t.Items()[i]; };
  ui::TreeNode& c = top(2);
  ui::TreeNode& e = top(4);
  ui::TreeNode& h = top(7);
  c.Expand();
  h.Expand();
  ui::TreeNode& h1 = *h.Children()[0];
  // The user selects H 1 and scrolls E to the top: A, B, C, C 1, C 2 and D go out of view.
  TreeView_SelectItem(tree, ItemOf(h1));
  TreeView_Select(tree, ItemOf(top(0)), TVGN_FIRSTVISIBLE);
  // The view is first set to A, because selecting H 1 may have scrolled it. Six lines down then
  // pass A, B, C, C 1, C 2 and D and leave E on top.
  for (int line = 0; line < 6; ++line) SendMessageW(tree, WM_VSCROLL, SB_LINEDOWN, 0);
  ASSERT_EQ(TreeView_GetFirstVisible(tree), ItemOf(e)) << ItemText(TreeView_GetFirstVisible(tree));
  EXPECT_EQ(t.Selected(), &h1);
  EXPECT_EQ(t.TopItem(), &e);
  // Keyed by Id and not by pointer, since some of these nodes are destroyed below and a pointer to
  // them could not even be looked up.
  std::vector<std::pair<std::uint64_t, HTREEITEM>> items;
  t.ForEach([&](ui::TreeNode& node) { items.emplace_back(node.Id(), ItemOf(node)); });

  // One node added above the view, one removed above it, one added under H, and D renamed.
  t.BeginUpdate();
  t.Insert(nullptr, 0, "New", 0, 0);
  // After the insertion the order is New, A, B, C, so index 2 is B and the expanded C survives.
  // With B gone the order is New, A, C, D, which makes index 3 below the node D.
  t.Remove(top(2));
  t.Add(&h, "H 3", 1, 3);
  top(3).SetText("D renamed");
  t.EndUpdate();

  EXPECT_EQ(TreeView_GetFirstVisible(tree), ItemOf(e));
  EXPECT_EQ(t.TopItem(), &e);
  EXPECT_EQ(TreeView_GetNextItem(tree, nullptr, TVGN_CARET), ItemOf(h1));
  EXPECT_EQ(t.Selected(), &h1);
  for (const ui::TreeNode* node : {&c, &h}) {
    EXPECT_TRUE(TreeView_GetItemState(tree, ItemOf(*node), TVIS_EXPANDED) & TVIS_EXPANDED)
        << node->Text();
  }
  for (const auto& [id, item] : items) {
    // Find gives null for B and its two children, which were removed, and they are skipped. The
    // other nodes must still have the very handle they had before the batch.
    if (const ui::TreeNode* node = t.Find(id)) {
      EXPECT_EQ(ItemOf(*node), item) << node->Text();
    }
  }
  EXPECT_EQ(ItemText(ItemOf(top(3))), L"D renamed");
  // Twenty nodes with two children make 60 items. New adds one, B takes three with it and H 3 adds
  // one, which leaves 59.
  EXPECT_EQ(TreeView_GetCount(tree), 59u);
  std::vector<std::wstring> shownTops;
  for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item))
    shownTops.push_back(ItemText(item));
  std::vector<std::wstring> expectedTops = {L"New", L"A", L"C", L"D renamed"};
  for (wchar_t name = L'E'; name <= L'T'; ++name) expectedTops.emplace_back(1, name);
  EXPECT_EQ(shownTops, expectedTops);
  EXPECT_EQ(ItemText(TreeView_GetChild(tree, ItemOf(h))), L"H 1");
  EXPECT_EQ(ItemText(TreeView_GetNextSibling(
                tree, TreeView_GetNextSibling(tree, TreeView_GetChild(tree, ItemOf(h))))),
            L"H 3");

  // The selected node's parent goes: a top-level node leaves nothing selected, on both sides.
  t.Remove(h);
  // The references h and h1 are dead from here on. The selection must not go on pointing at the
  // destroyed child.
  EXPECT_EQ(t.Selected(), nullptr);
  EXPECT_EQ(TreeView_GetNextItem(tree, nullptr, TVGN_CARET), nullptr);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), ItemOf(e));

  // The node at the top goes: both sides agree on what is shown first now.
  t.Remove(e);
  HTREEITEM first = TreeView_GetFirstVisible(tree);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(t.TopItem(), nullptr);
  EXPECT_EQ(ItemOf(*t.TopItem()), first);
}

TEST_F(NativeControls, DoubleClickReachesTheComponentWithTheSelection) {
  const ui::TreeNode& microphone = *form->Tree.Items()[1];
  int doubleClicks = 0;
  const ui::TreeNode* selectedThen = nullptr;
  // Takes down the selection at the moment the handler runs, as a handler that opens the selected
  // node relies on it being set by then.
  form->Tree.OnDblClick = [&] {
    ++doubleClicks;
    selectedThen = form->Tree.Selected();
  };
  HTREEITEM item = ItemOf(microphone);
  TreeView_SelectItem(tree, item);
  const POINT at = ItemPoint(item);
  SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(selectedThen, &microphone);
  // Then the control does what a double click does: the item opens.
  EXPECT_TRUE(microphone.Expanded());
}

TEST_F(NativeControls, DoubleClickHandlerMayMakeTheItemsAnew) {
  int doubleClicks = 0;
  // Destroys all nodes and their native items while the control is still in the middle of handling
  // the double click. The control must not go on to use the item that was hit.
  form->Tree.OnDblClick = [&] {
    ++doubleClicks;
    form->Fill({"Again"});
  };
  HTREEITEM item = ItemOf(*form->Tree.Items()[0]);
  TreeView_SelectItem(tree, item);
  const POINT at = ItemPoint(item);
  SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(NativeItems(), (std::vector<std::wstring>{L"Again/0", L" Again 1/1", L" Again 2/2"}));
  // Still answering: the new items are the ones the control knows.
  const ui::TreeNode& again = *form->Tree.Items()[0];
  TreeView_SelectItem(tree, ItemOf(again));
  EXPECT_EQ(form->Tree.Selected(), &again);
}

TEST_F(NativeControls, KeyUpReachesTheComponent) {
  std::vector<int> keys;
  // The component hands on the virtual key code, so Return arrives as 13.
  form->Tree.OnKeyUp = [&](int key) { keys.push_back(key); };
  PostMessageW(tree, WM_KEYUP, VK_RETURN, 0xC0000001);
  PostMessageW(tree, WM_KEYUP, VK_DELETE, 0xC1530001);
  ASSERT_TRUE(PumpUntil([&] { return keys.size() == 2; }));
  EXPECT_EQ(keys, (std::vector<int>{13, VK_DELETE}));
}

TEST_F(NativeControls, RightClickSelectsTheNodeAndOpensTheContextMenuThere) {
  std::vector<POINT> shownAt;
  // Replaces the function that would open the real menu, whose own message loop would block the
  // test, and notes the screen position instead.
  form->Popup.Show = [&](ui::PopupMenu&, int x, int y) { shownAt.push_back(POINT{x, y}); };
  const ui::TreeNode& microphone = *form->Tree.Items()[1];
  POINT at = ItemPoint(ItemOf(microphone));
  POINT screen = at;
  ClientToScreen(tree, &screen);
  // The real cursor is put on the same spot as the message coordinates, so the place is the same
  // whether it is taken from the message or from the cursor.
  SetCursorPos(screen.x, screen.y);
  PumpPending();
  // The control waits for the button to come up before it tells of the click.
  PostMessageW(tree, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(form->Tree.Selected(), &microphone);
  EXPECT_EQ(TreeView_GetSelection(tree), ItemOf(microphone));
  ASSERT_EQ(shownAt.size(), 1u);
  EXPECT_EQ(shownAt[0].x, screen.x);
  EXPECT_EQ(shownAt[0].y, screen.y);

  // From the keyboard the menu opens below the selected item.
  SendMessageW(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(-1, -1));
  // The position -1, -1 is how Windows marks a context menu asked for by keyboard. The place then
  // comes from the selected item: the lower left corner of its label, in screen coordinates.
  ASSERT_EQ(shownAt.size(), 2u);
  RECT rect{};
  TreeView_GetItemRect(tree, ItemOf(microphone), &rect, TRUE);
  POINT below{rect.left, rect.bottom};
  ClientToScreen(tree, &below);
  EXPECT_EQ(shownAt[1].x, below.x);
  EXPECT_EQ(shownAt[1].y, below.y);
}

TEST_F(NativeControls, StructuralChangesRebuildTheItems) {
  // Selects a node that Fill is about to destroy, so that the empty selection afterwards shows
  // both sides have let go of it.
  form->Tree.SetSelected(form->Tree.Items()[0].get());
  form->Fill({"Line In"});
  EXPECT_EQ(NativeItems(),
            (std::vector<std::wstring>{L"Line In/0", L" Line In 1/1", L" Line In 2/2"}));
  EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
  EXPECT_EQ(form->Tree.Selected(), nullptr);

  // Nothing reaches the control until the update ends.
  form->Tree.BeginUpdate();
  form->Tree.Add(nullptr, "Wave", 1, 7);
  // Still the three items of "Line In"; "Wave" is known to the component but gets its native item
  // just when the batch ends.
  EXPECT_EQ(TreeView_GetCount(tree), 3u);
  form->Tree.EndUpdate();
  EXPECT_EQ(TreeView_GetCount(tree), 4u);

  // The new items answer as the old ones did.
  const ui::TreeNode& wave = *form->Tree.Items()[1];
  TreeView_SelectItem(tree, ItemOf(wave));
  EXPECT_EQ(form->Tree.Selected(), &wave);

  form->Tree.Items()[0]->SetImages(2, 1);
  EXPECT_EQ(ItemImage(ItemOf(*form->Tree.Items()[0])), 2);

  form->Tree.Clear();
  EXPECT_EQ(TreeView_GetCount(tree), 0u);
}

TEST_F(NativeControls, ImageListHoldsThePicturesAtTheScreensSize) {
  auto* peer = dynamic_cast<win32::ImageListPeer*>(form->Images.GetPeer());
  ASSERT_NE(peer, nullptr);
  HIMAGELIST list = peer->Handle();
  // The tree uses the list's own handle, not a copy, so a picture replaced in the list shows in
  // the tree without further steps.
  EXPECT_EQ(TreeView_GetImageList(tree, TVSIL_NORMAL), list);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  int cx = 0;
  int cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  EXPECT_EQ(cx, win32::dpi::Scale(16, Dpi()));
  EXPECT_EQ(cy, cx);

  // Drawn over white: the opaque pictures cover it, the half-transparent one blends with it.
  EXPECT_EQ(CentreOverWhite(list, 0), Blue & 0xFFFFFF);
  EXPECT_EQ(CentreOverWhite(list, 1), Green & 0xFFFFFF);
  const std::uint32_t blend = CentreOverWhite(list, 2);
  // Red at alpha 0x80 over white keeps red at its full 255, while green and blue fall to about 255
  // * 127 / 255 = 127, or 0x7F. The tolerance of 3 leaves room for rounding in the blending.
  EXPECT_GE((blend >> 16) & 0xFF, 0xF0u);
  EXPECT_NEAR(static_cast<int>((blend >> 8) & 0xFF), 0x7F, 3);
  EXPECT_NEAR(static_cast<int>(blend & 0xFF), 0x7F, 3);

  form->Images.Replace(0, Filled(Green));
  // Replacing a picture keeps the list itself, so the handle the tree holds remains valid.
  EXPECT_EQ(peer->Handle(), list);
  EXPECT_EQ(CentreOverWhite(list, 0), Green & 0xFFFFFF);
}

TEST_F(NativeControls, PicturesOfTheWrongShapeDoNotBreakTheList) {
  form->Images.Clear();
  // Four odd sources: an empty picture, one four times too wide and half as high, one that claims
  // a size without having pixels, and no function at all.
  form->Images.Add([](int) { return ui::Picture{}; });
  form->Images.Add([](int size) { return ui::Picture(size * 4, size / 2, Blue); });
  form->Images.Add([](int) {
    ui::Picture liar;
    liar.Width = 1000;
    liar.Height = 1000;  // but no pixels
    return liar;
  });
  form->Images.Add(nullptr);
  auto* peer = dynamic_cast<win32::ImageListPeer*>(form->Images.GetPeer());
  // Each source still takes up a place, even without a usable picture. Otherwise the pictures
  // behind it would move up and nodes would show the wrong ones.
  EXPECT_EQ(ImageList_GetImageCount(peer->Handle()), 4);
  // Each keeps its own place: the wide one is cut at its square and spills into no other.
  EXPECT_EQ(CentreOverWhite(peer->Handle(), 1, 0), Blue & 0xFFFFFF);
  // Row 0 is looked at because the wide picture is just half as high as the square. At size 16 it
  // covers rows 0 to 7, and the centre row 8 would miss it.
  for (int other : {0, 2, 3}) EXPECT_NE(CentreOverWhite(peer->Handle(), other, 0), Blue & 0xFFFFFF);
}

TEST_F(NativeControls, ImagesFollowTheDpiOfTheWindow) {
  auto* peer = dynamic_cast<win32::ImageListPeer*>(form->Images.GetPeer());
  RECT suggested{40, 40, 800, 700};
  // 192 is twice 96, so the 16-pixel pictures become 32 wide and the indent of 19 becomes 38. The
  // handle is asked from the peer again each time, because the list may be made anew for the new
  // size.
  SendMessageW(hwnd, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(192, 192),
               reinterpret_cast<LPARAM>(&suggested));
  int cx = 0;
  int cy = 0;
  ImageList_GetIconSize(peer->Handle(), &cx, &cy);
  EXPECT_EQ(cx, 32);
  EXPECT_EQ(ImageList_GetImageCount(peer->Handle()), 3);
  EXPECT_EQ(TreeView_GetImageList(tree, TVSIL_NORMAL), peer->Handle());
  EXPECT_EQ(static_cast<int>(TreeView_GetIndent(tree)), 38);
}

TEST_F(NativeControls, MenuBarShowsTheVisibleItems) {
  HMENU bar = GetMenu(hwnd);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(MenuText(bar, 0), L"&File");
  HMENU file = FileSubMenu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 3);  // the hidden item left out
  EXPECT_EQ(MenuText(file, 0), L"&Play\tCtrl+P");
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(MenuText(file, 2), L"&Stop");
  EXPECT_TRUE(GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(file, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED));

  form->Play.SetChecked(true);
  form->Play.SetDefault(true);
  form->Hidden.SetVisible(true);
  // Fetched again since the three changes above may have built a new bar.
  file = FileSubMenu();
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_TRUE(GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED);
  // With TRUE the answer is a position and not an id, so 0 means the first entry, Play. Without a
  // default item it would be -1.
  EXPECT_EQ(GetMenuDefaultItem(file, TRUE, 0), 0u);
  EXPECT_EQ(MenuText(file, 3), L"Hidden");
}

// Changes made in a batch leave the bar built before in place until the batch ends, then show
// all at once.
TEST_F(NativeControls, MenuBarChangesInABatchAreBuiltOnceAtItsEnd) {
  HMENU before = GetMenu(hwnd);
  {
    // The scope ends the batch in its destructor, at the closing brace. The checks inside the
    // block see the old bar and those after it the new one.
    const ui::UpdateScope batch(form->Menu);
    form->Play.SetChecked(true);
    form->Hidden.SetVisible(true);
    form->FileMenu.SetCaption("&Media");
    EXPECT_EQ(GetMenu(hwnd), before);
    EXPECT_EQ(GetMenuItemCount(FileSubMenu()), 3);
  }
  EXPECT_NE(GetMenu(hwnd), before);
  EXPECT_EQ(MenuText(GetMenu(hwnd), 0), L"&Media");
  HMENU file = FileSubMenu();
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_TRUE(GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(MenuText(file, 3), L"Hidden");
}

// A form made while its menu is being filled gets its bar when the filling ends, built once.
TEST(NativeMenuBar, AFormMadeInABatchGetsItsBarAtTheBatchsEnd) {
  // Written without the fixture, whose SetUp creates the form outside of any batch. The inner
  // block destroys the form before the application is reset and the backend goes.
  ui::App().Reset();
  win32::Win32Backend backend(GetModuleHandleW(nullptr));
  ui::App().SetBackend(&backend);
  {
    ControlsForm form;
    {
      const ui::UpdateScope batch(form.Menu);
      ui::App().CreateForm(form);
      form.Stop.SetEnabled(true);
      // The window exists already, but its bar waits for the end of the batch. Stop, enabled
      // before that, must then appear ungreyed straight away.
      EXPECT_EQ(GetMenu(win32::HandleOf(form)), nullptr);
    }
    HMENU bar = GetMenu(win32::HandleOf(form));
    ASSERT_NE(bar, nullptr);
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_FALSE(GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED);
  }
  ui::App().Reset();
}

TEST_F(NativeControls, MenuCommandsClickTheirItems) {
  int plays = 0;
  int stops = 0;
  form->Play.OnClick = [&] { ++plays; };
  form->Stop.OnClick = [&] { ++stops; };
  HMENU file = FileSubMenu();
  // The ids are given out by the menu code, so they are read from the menu instead of being
  // assumed.
  const UINT playId = GetMenuItemID(file, 0);
  const UINT stopId = GetMenuItemID(file, 2);
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(playId, 0), 0);
  EXPECT_EQ(plays, 1);
  // Windows does not let a user choose a greyed item, but a command sent directly gets past that.
  // The item has to refuse the click itself.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(stopId, 0), 0);
  EXPECT_EQ(stops, 0);  // disabled
  form->Stop.SetEnabled(true);
  // The id is read again because enabling the item may have rebuilt the menu.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(GetMenuItemID(FileSubMenu(), 2), 0), 0);
  EXPECT_EQ(stops, 1);
  // Ids no item has, and the dialog keys' ids, click nothing.
  for (const UINT id : {0u, 2u, 999u, 5000u}) SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(stops, 1);
}

TEST_F(NativeControls, ShortCutKeysClickTheirItemWhereverTheFocusIs) {
  int plays = 0;
  form->Play.OnClick = [&] { ++plays; };
  BYTE keys[256] = {};
  // The keyboard state belongs to the thread and would carry over into later tests, so the Ctrl
  // entry is kept and put back at the end.
  GetKeyboardState(keys);
  const BYTE saved = keys[VK_CONTROL];

  PostMessageW(tree, WM_KEYDOWN, 'P', 1);  // no Ctrl: just a key for the tree
  PumpPending();
  EXPECT_EQ(plays, 0);

  // The high bit marks a key as held down. A posted key message carries no modifier state, so Ctrl
  // has to be set here for the shortcut to be recognised.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(tree, WM_KEYDOWN, 'P', 1);
  // Kept in a variable and not asserted on the spot, since a failed assertion would leave the test
  // before the keyboard state is restored. The second P, with Play disabled, must leave the count
  // at 1.
  const bool clicked = PumpUntil([&] { return plays > 0; });
  form->Play.SetEnabled(false);
  PostMessageW(tree, WM_KEYDOWN, 'P', 1);
  PumpPending();
  keys[VK_CONTROL] = saved;
  SetKeyboardState(keys);

  EXPECT_TRUE(clicked);
  EXPECT_EQ(plays, 1);
}

TEST_F(NativeControls, ClientAreaKeepsItsSizeWithTheMenuBar) {
  ASSERT_NE(GetMenu(hwnd), nullptr);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, win32::dpi::Scale(320, Dpi()));
  EXPECT_EQ(client.bottom, win32::dpi::Scale(260, Dpi()));

  // A bar too long for one line wraps; the window grows to keep the client area.
  for (int i = 0; i < 12; ++i)
    form->Menu.Add("Extra" + std::to_string(i), "Extra menu " + std::to_string(i));
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.bottom, win32::dpi::Scale(260, Dpi()));

  // Without a visible item there is no bar at all, and the window gives back the bar's height so
  // that the client area stays at 260.
  form->FileMenu.SetVisible(false);
  for (ui::MenuItem* item : form->Menu.Items()) item->SetVisible(false);
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.bottom, win32::dpi::Scale(260, Dpi()));
}

TEST_F(NativeControls, ShortCutTexts) {
  // Modifiers come in the order Ctrl, Shift, key. A code without a nameable key gives an empty
  // text, even if modifiers are set, so the menu shows no half shortcut.
  const struct {
    int ShortCut;
    const wchar_t* Text;
  } cases[] = {
      {ui::ShortCutCtrl | 'P', L"Ctrl+P"},
      {ui::ShortCutCtrl | ui::ShortCutShift | VK_F5, L"Ctrl+Shift+F5"},
      {ui::ShortCutAlt | VK_DELETE, L"Alt+Del"},
      {ui::ShortCutShift | VK_NUMPAD3, L"Shift+Num 3"},
      {VK_F12, L"F12"},
      {'7', L"7"},
      {0, L""},
      {ui::ShortCutCtrl, L""},         // modifiers without a key
      {ui::ShortCutCtrl | 0x07, L""},  // a key code with no name
  };
  for (const auto& c : cases) EXPECT_EQ(win32::ShortCutText(c.ShortCut), c.Text) << c.ShortCut;
}

TEST_F(NativeControls, PopupShowIsSetOnlyWhileThePeerLives) {
  EXPECT_TRUE(static_cast<bool>(form->Popup.Show));
  // The peer puts its function into Show and takes it out again when it goes. A call afterwards
  // finds nothing to run and just counts.
  form->Popup.DestroyPeer();
  EXPECT_FALSE(static_cast<bool>(form->Popup.Show));
  form->Popup.Popup(10, 10);  // headless now: counted, nothing shown
  EXPECT_EQ(form->Popup.PopupCount(), 1);
}

TEST_F(NativeControls, PopupMenuReturnsTheChosenItem) {
  form->Show();
  // Up and in front: a change of activation would close the menu.
  ASSERT_TRUE(PumpUntil([&] { return InFront(hwnd); }));
  int opens = 0;
  int quits = 0;
  form->Open.OnClick = [&] { ++opens; };
  form->Quit.OnClick = [&] { ++quits; };
  // The keys wait in the queue; the menu's own loop reads them.
  PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  // Does not return until the menu closes. The two Down keys go to Open and then Quit, and Return
  // chooses Quit, so its click has already run when the next line is reached.
  form->Popup.Popup(100, 100);
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(quits, 1);

  PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  // Escape closes the menu without a choice, so the total stays at the one click from before.
  form->Popup.Popup(100, 100);
  EXPECT_EQ(opens + quits, 1);
}

}  // namespace
