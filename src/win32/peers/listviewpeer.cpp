/*
 * Keeps a native report list in step with a list view component, in both directions. ApplyState
 * pushes columns, then rows, then the selection, and writes only what differs from the copies of
 * what was last shown. Notify carries the user's selection back to the component. The pushing_
 * flag separates the two directions, so that changes made by the program are not taken for the
 * user's.
 */
#include "win32/peers/listviewpeer.h"

#include <commctrl.h>

#include <string>

#include "win32/peers/dpi.h"
#include "win32/text/text.h"

namespace win32 {

ListViewPeer::ListViewPeer(ui::ListView& list, FormPeer& form)
    : ControlPeer(list, form, WC_LISTVIEWW,
                  WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, WS_EX_CLIENTEDGE),
      list_(list) {
  ListView_SetExtendedListViewStyle(Handle(), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  Changed();
}

void ListViewPeer::ApplyColumns() {
  HWND hwnd = Handle();
  const auto& columns = list_.Columns();
  // Widths are given to the list in device pixels, so a new DPI makes all of them stale even when
  // the columns are the same.
  const bool rebuild = columns.size() != shownColumns_.size() || shownDpi_ != form_.Dpi();
  if (rebuild) {
    // Deleting column 0 moves the others down; the call fails once none is left, which ends the
    // loop.
    while (ListView_DeleteColumn(hwnd, 0)) {
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::wstring caption = AnsiToWide(columns[i].Caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = caption.data();
    column.cx = dpi::Scale(columns[i].Width, form_.Dpi());
    if (rebuild) {
      ListView_InsertColumn(hwnd, static_cast<int>(i), &column);
    } else if (shownColumns_[i].Caption != columns[i].Caption ||
               shownColumns_[i].Width != columns[i].Width) {
      ListView_SetColumn(hwnd, static_cast<int>(i), &column);
    }
  }
  shownColumns_ = columns;
  shownDpi_ = form_.Dpi();
}

void ListViewPeer::ApplyItems() {
  HWND hwnd = Handle();
  const auto& items = list_.Items();
  if (items.size() != shownItems_.size()) {
    ListView_DeleteAllItems(hwnd);
    // The record starts over with the rows; with the old one, the loop below would skip texts that
    // the new rows lack.
    shownItems_.assign(items.size(), ui::ListItem{});
    for (std::size_t i = 0; i < items.size(); ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(i);
      item.pszText = const_cast<wchar_t*>(L"");
      ListView_InsertItem(hwnd, &item);
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int row = static_cast<int>(i);
    if (items[i].Caption != shownItems_[i].Caption) {
      std::wstring text = AnsiToWide(items[i].Caption);
      ListView_SetItemText(hwnd, row, 0, text.data());
    }
    const auto& subItems = items[i].SubItems;
    const auto& shownSubItems = shownItems_[i].SubItems;
    // Runs to the longer of the two, so that dropped texts are blanked: going from three subitems
    // to one clears indexes 1 and 2, which are list columns 2 and 3 because column 0 holds the
    // caption.
    for (std::size_t s = 0; s < std::max(subItems.size(), shownSubItems.size()); ++s) {
      const std::string wanted = s < subItems.size() ? subItems[s] : std::string();
      const std::string shown = s < shownSubItems.size() ? shownSubItems[s] : std::string();
      if (wanted == shown) continue;
      std::wstring text = AnsiToWide(wanted);
      ListView_SetItemText(hwnd, row, static_cast<int>(s) + 1, text.data());
    }
    shownItems_[i] = items[i];
  }
}

void ListViewPeer::ApplyState() {
  HWND hwnd = Handle();
  pushing_ = true;
  ApplyColumns();
  ApplyItems();
  const int selected = list_.Selected();
  // Left alone when it already matches, so a refresh does not scroll the list back to the selected
  // row.
  if (ListView_GetNextItem(hwnd, -1, LVNI_SELECTED) != selected) {
    // Index -1 addresses every row, which clears the old selection first.
    ListView_SetItemState(hwnd, -1, 0, LVIS_SELECTED);
    if (selected >= 0) {
      ListView_SetItemState(hwnd, selected, LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(hwnd, selected, FALSE);
    }
  }
  pushing_ = false;
  RECT client;
  GetClientRect(hwnd, &client);
  // Measured after the rows and columns are in, since a scroll bar narrows the client area.
  // Converted back from device pixels: at 1.5 times the base DPI, 300 becomes 200.
  list_.SetClientWidth(
      MulDiv(client.right, static_cast<int>(dpi::Base), static_cast<int>(form_.Dpi())));
}

// The user's selection: every report of a state change brings the component to the row the
// list now selects, so a move reports the row left and then the row chosen.
bool ListViewPeer::Notify(NMHDR* header, LRESULT& result) {
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      if (pushing_ || !(change->uChanged & LVIF_STATE)) return false;
      // The exclusive or leaves only the bits that changed, so a report of a mere focus move is
      // passed over.
      if (((change->uOldState ^ change->uNewState) & LVIS_SELECTED) == 0) return false;
      list_.SetSelected(ListView_GetNextItem(Handle(), -1, LVNI_SELECTED));
      result = 0;
      return true;
    }
    case LVN_BEGINLABELEDITW:
      result = TRUE;  // no editing in place
      return true;
    default:
      return false;
  }
}

}  // namespace win32
