/*
 * Keeps a native tab control and a page control in step, in both directions. ApplyState brings
 * tabs, captions and selection into line with the component, then reports back the area left for
 * the pages. Notify takes the user's choice to the component, which has the last word. A page
 * passes its own changes on to the page control's peer.
 */
#include "win32/peers/pagecontrolpeer.h"

#include <commctrl.h>

#include <string>

#include "win32/peers/containerpaint.h"
#include "win32/peers/dpi.h"
#include "win32/text/text.h"

namespace win32 {

PageControlPeer::PageControlPeer(ui::PageControl& pages, FormPeer& form)
    : ControlPeer(pages, form, WC_TABCONTROLW, WS_TABSTOP | WS_CLIPSIBLINGS), pages_(pages) {
  KeepContainedControlsVisible(Handle());
  Changed();
}

PageControlPeer::~PageControlPeer() {
  StopKeepingContainedControlsVisible(Handle());
}

void PageControlPeer::ApplyState() {
  HWND hwnd = Handle();
  const auto& pages = pages_.Pages();
  const int count = static_cast<int>(pages.size());
  // Surplus tabs go from the end, so those that stay keep their indexes.
  while (TabCtrl_GetItemCount(hwnd) > count)
    TabCtrl_DeleteItem(hwnd, TabCtrl_GetItemCount(hwnd) - 1);
  for (int i = 0; i < count; ++i) {
    std::wstring caption = AnsiToWide(pages[static_cast<std::size_t>(i)]->Caption());
    wchar_t shown[256] = L"";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = shown;
    item.cchTextMax = 256;
    // Only a missing tab or a differing caption is written. The text read back holds at most 255
    // characters, so a longer caption is set again each time.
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
  // At 144 DPI, 300 device pixels become 300 * 96 / 144 = 200.
  auto unscale = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi::Base), dpi); };
  pages_.SetDisplayArea({unscale(area.left), unscale(area.top), unscale(area.right - area.left),
                         unscale(area.bottom - area.top)});
}

bool PageControlPeer::Notify(NMHDR* header, LRESULT& result) {
  if (header->code != static_cast<UINT>(TCN_SELCHANGE)) return false;
  pages_.SelectPage(TabCtrl_GetCurSel(Handle()));
  // A switch the component refused shows its page again.
  if (pages_.GetPeer() == this && TabCtrl_GetCurSel(Handle()) != pages_.ActivePageIndex()) {
    // Setting the selection by message sends no TCN_SELCHANGE, so this does not come back here.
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

}  // namespace win32
