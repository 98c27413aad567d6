#include "win32/containerpeers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/form.h"
#include "win32/dpi.h"
#include "win32/picturebitmap.h"
#include "win32/text.h"

namespace win32 {

namespace {

// The controls over a container are its later siblings; they are cut out of whatever the
// container draws.
void ExcludeLaterSiblings(HWND container, HDC dc) {
  for (HWND sibling = GetWindow(container, GW_HWNDNEXT); sibling;
       sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (!IsWindowVisible(sibling)) continue;
    RECT rect;
    GetWindowRect(sibling, &rect);
    MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&rect), 2);
    ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  }
}

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                               DWORD_PTR fill) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const int saved = SaveDC(dc);
      ExcludeLaterSiblings(hwnd, dc);
      LRESULT result = 1;
      if (fill) {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      } else {
        result = DefSubclassProc(hwnd, msg, wParam, lParam);
      }
      RestoreDC(dc, saved);
      return result;
    }
    case WM_PAINT: {
      if (wParam) break;
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      ExcludeLaterSiblings(hwnd, dc);
      if (fill) FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      DefSubclassProc(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, &ContainerProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void KeepContainedControlsVisible(HWND container) {
  wchar_t cls[32] = L"";
  GetClassNameW(container, cls, 32);
  // A group box draws only its frame: its inside is filled here. A tab control fills its own.
  const bool fill = lstrcmpiW(cls, L"BUTTON") == 0;
  SetWindowSubclass(container, &ContainerProc, 1, fill ? 1 : 0);
}

GroupBoxPeer::GroupBoxPeer(ui::GroupBox& groupBox, FormPeer& form)
    : ControlPeer(groupBox, form, L"BUTTON", BS_GROUPBOX) {
  KeepContainedControlsVisible(Handle());
  Changed();
}

GroupBoxPeer::~GroupBoxPeer() {
  RemoveWindowSubclass(Handle(), &ContainerProc, 1);
}

// An automatic radio button: the dialog manager checks it as the arrow keys reach it, and the
// click then reaches the component like a mouse click.
RadioButtonPeer::RadioButtonPeer(ui::RadioButton& radio, FormPeer& form)
    : ControlPeer(radio, form, L"BUTTON", BS_AUTORADIOBUTTON), radio_(radio) {
  Changed();
}

void RadioButtonPeer::Command(WORD code) {
  if (code != BN_CLICKED) return;
  radio_.Click();
  // A click the component refused (disabled) leaves the button as the component has it.
  if (radio_.GetPeer() == this) ApplyState();
}

// Tab reaches the group at its checked button, or at its first when none is checked.
void RadioButtonPeer::ApplyState() {
  SendMessageW(Handle(), BM_SETCHECK, radio_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  const std::vector<ui::RadioButton*> group = radio_.Group();
  const bool anyChecked =
      std::any_of(group.begin(), group.end(), [](ui::RadioButton* r) { return r->Checked(); });
  const bool tabStop = radio_.Checked() || (!anyChecked && !group.empty() && group[0] == &radio_);
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  const LONG_PTR wanted = tabStop ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP});
  if (wanted != style) SetWindowLongPtrW(Handle(), GWL_STYLE, wanted);
}

PageControlPeer::PageControlPeer(ui::PageControl& pages, FormPeer& form)
    : ControlPeer(pages, form, WC_TABCONTROLW, WS_TABSTOP | WS_CLIPSIBLINGS), pages_(pages) {
  KeepContainedControlsVisible(Handle());
  Changed();
}

PageControlPeer::~PageControlPeer() {
  RemoveWindowSubclass(Handle(), &ContainerProc, 1);
}

void PageControlPeer::ApplyState() {
  HWND hwnd = Handle();
  const auto& pages = pages_.Pages();
  const int count = static_cast<int>(pages.size());
  while (TabCtrl_GetItemCount(hwnd) > count)
    TabCtrl_DeleteItem(hwnd, TabCtrl_GetItemCount(hwnd) - 1);
  for (int i = 0; i < count; ++i) {
    std::wstring caption = AnsiToWide(pages[static_cast<std::size_t>(i)]->Caption());
    wchar_t shown[256] = L"";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = shown;
    item.cchTextMax = 256;
    if (i >= TabCtrl_GetItemCount(hwnd)) {
      item.pszText = caption.data();
      TabCtrl_InsertItem(hwnd, i, &item);
    } else if (TabCtrl_GetItem(hwnd, i, &item) && caption != shown) {
      item.pszText = caption.data();
      TabCtrl_SetItem(hwnd, i, &item);
    }
  }
  const int active = pages_.ActivePageIndex();
  if (TabCtrl_GetCurSel(hwnd) != active) TabCtrl_SetCurSel(hwnd, active);

  // The pages' area is what the tabs leave, in the layout's 96-DPI pixels.
  RECT area;
  GetClientRect(hwnd, &area);
  TabCtrl_AdjustRect(hwnd, FALSE, &area);
  const int dpi = static_cast<int>(form_.Dpi());
  auto unscale = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi::Base), dpi); };
  pages_.SetDisplayArea({unscale(area.left), unscale(area.top), unscale(area.right - area.left),
                         unscale(area.bottom - area.top)});
}

bool PageControlPeer::Notify(NMHDR* header, LRESULT& result) {
  if (header->code != static_cast<UINT>(TCN_SELCHANGE)) return false;
  pages_.SelectPage(TabCtrl_GetCurSel(Handle()));
  // A switch the component refused shows its page again.
  if (pages_.GetPeer() == this && TabCtrl_GetCurSel(Handle()) != pages_.ActivePageIndex()) {
    TabCtrl_SetCurSel(Handle(), pages_.ActivePageIndex());
  }
  result = 0;
  return true;
}

TabSheetPeer::TabSheetPeer(ui::TabSheet& page, FormPeer& /*form*/) : page_(page) {}

void TabSheetPeer::Changed() {
  if (ui::PageControl* pages = page_.Pages()) {
    if (ui::Peer* peer = pages->GetPeer()) peer->Changed();
  }
}

ImagePeer::ImagePeer(ui::Image& image, FormPeer& form)
    : ControlPeer(image, form, L"STATIC", SS_ICON | SS_REALSIZECONTROL), image_(image) {
  Changed();
}

ImagePeer::~ImagePeer() {
  if (icon_) DestroyIcon(icon_);
}

// The icon is made at the control's size on the screen.
void ImagePeer::ApplyState() {
  const RECT r = form_.Scale(image_.FormBounds());
  const int size =
      std::clamp(static_cast<int>(std::min(r.right - r.left, r.bottom - r.top)), 1, 256);
  HICON icon = nullptr;
  if (image_.IconResource() > 0) {
    icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                         MAKEINTRESOURCEW(image_.IconResource()), IMAGE_ICON, size,
                                         size, LR_DEFAULTCOLOR));
  } else if (image_.Picture()) {
    HBITMAP colour = PictureBitmap(image_.Picture()(size), size);
    // The colours carry their own alpha; the mask only has to exist.
    const std::vector<BYTE> zeros(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, zeros.data());
    if (colour && mask) {
      ICONINFO info{TRUE, 0, 0, mask, colour};
      icon = CreateIconIndirect(&info);
    }
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
  }
  SendMessageW(Handle(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  if (icon_) DestroyIcon(icon_);
  icon_ = icon;
}

}  // namespace win32
