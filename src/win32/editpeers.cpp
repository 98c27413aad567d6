/*
 * Binds native Win32 controls to the program's edit, file-name edit, drop-down and report-list
 * components, in both directions. From component to control, the ApplyState overrides compare the
 * component's values with what the control shows, read from the window or from a stored copy, and
 * send only differences. From control to component, window messages, command codes and
 * notifications are turned into calls such as SetText, Select and SetSelected. Each constructor
 * ends with Changed(), since virtual calls made while a base class is being constructed do not
 * reach the derived overrides.
 */
#include "win32/editpeers.h"

#include <algorithm>

#include "ui/form.h"
#include "win32/dpi.h"
#include "win32/text.h"

namespace win32 {

EditPeer::EditPeer(ui::Edit& edit, FormPeer& form)
    : ControlPeer(edit, form, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE), edit_(edit) {
  // The peer's address travels as the subclass reference data and comes back as SubclassProc's
  // last parameter. The procedure and id 0 together identify the subclass, so the destructor has
  // to pass the same pair to remove it.
  SetWindowSubclass(Handle(), &EditPeer::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  Changed();
}

EditPeer::~EditPeer() {
  RemoveWindowSubclass(Handle(), &EditPeer::SubclassProc, 0);
}

void EditPeer::ApplyState() {
  // EM_SETREADONLY sets or clears ES_READONLY in the window style, so the style itself records
  // what was last applied and no field is needed.
  const bool readOnly = (GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_READONLY) != 0;
  if (readOnly != edit_.ReadOnly()) SendMessageW(Handle(), EM_SETREADONLY, edit_.ReadOnly(), 0);
}

void EditPeer::Command(WORD code) {
  switch (code) {
    case EN_CHANGE: {
      // The length excludes the terminating null, which GetWindowTextW still writes. For "abc" the
      // length is 3, the buffer holds 4 characters, and the resize drops the terminator again.
      const int length = GetWindowTextLengthW(Handle());
      std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
      GetWindowTextW(Handle(), text.data(), length + 1);
      text.resize(static_cast<std::size_t>(length));
      edit_.SetText(WideToAnsi(text));
      break;
    }
    case EN_SETFOCUS:
      edit_.Enter();
      break;
    case EN_KILLFOCUS:
      edit_.Exit();
      break;
    default:
      break;
  }
}

// Enter and Escape belong to the form while it has a button for them; without one, they are
// the edit's keys. Tab always belongs to the dialog manager.
bool EditPeer::TakesKey(WPARAM key) const {
  const ui::Form* form = edit_.Owner();
  // Without an owning form there are no buttons to ask about, and the key is left to the dialog
  // manager.
  if (!form) return false;
  if (key == VK_RETURN) return form->DefaultButton() == nullptr;
  if (key == VK_ESCAPE) return form->CancelButton() == nullptr;
  return false;
}

LRESULT CALLBACK EditPeer::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR /*id*/, DWORD_PTR self) {
  auto* peer = reinterpret_cast<EditPeer*>(self);
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DefSubclassProc(hwnd, msg, wParam, lParam);
      // lParam is null when the dialog manager asks in general and points to a MSG when it asks
      // about one key. DLGC_WANTMESSAGE is added to the edit's usual codes, so that key is
      // delivered to the edit while its other answers stay as they were.
      const auto* keyMsg = reinterpret_cast<const MSG*>(lParam);
      if (keyMsg && keyMsg->message == WM_KEYDOWN && peer->TakesKey(keyMsg->wParam)) {
        code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The edit handles the key first; the handler comes last, as it may free the peer.
      {
        // The result is held in a local so that nothing of the peer is needed once KeyDown has
        // returned.
        const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
        peer->edit_.KeyDown(static_cast<int>(wParam));
        return result;
      }
    case WM_CHAR:
      // A key taken from the form is not typed as a character (no beep).
      if ((wParam == '\r' || wParam == 0x1B) &&
          peer->TakesKey(wParam == '\r' ? VK_RETURN : VK_ESCAPE)) {
        return 0;
      }
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

FileNameEditPeer::FileNameEditPeer(ui::FileNameEdit& edit, FormPeer& form)
    : EditPeer(edit, form), edit_(edit) {
  // The button is a child of the form, not of the edit, so its click is reported to the form's
  // window. It starts hidden with no size; Changed() gives it both place and visibility.
  button_ = CreateWindowExW(0, L"BUTTON", L"...", WS_CHILD | WS_GROUP | BS_PUSHBUTTON, 0, 0, 0, 0,
                            form_.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  // The call in the base constructor ran before the button existed and could not reach this
  // class's override, so the edit box is narrowed and the button placed here.
  Changed();
}

FileNameEditPeer::~FileNameEditPeer() {
  if (button_) DestroyWindow(button_);
}

bool FileNameEditPeer::Owns(HWND window) const {
  return window == button_ || EditPeer::Owns(window);
}

void FileNameEditPeer::CommandFrom(HWND window, WORD code) {
  if (window == button_) {
    if (code == BN_CLICKED) edit_.Browse();
    // The button's other notifications stop here, so they are not taken for the edit's own codes.
    return;
  }
  EditPeer::CommandFrom(window, code);
}

int FileNameEditPeer::ButtonWidth() const {
  const RECT r = form_.Scale(edit_.FormBounds());
  // The button is square unless that would take more than half the width: bounds of 200 by 24 give
  // 24, bounds of 30 by 24 give 15.
  return std::min(static_cast<int>(r.bottom - r.top), static_cast<int>(r.right - r.left) / 2);
}

// The edit box leaves the right end of the bounds to the button.
RECT FileNameEditPeer::Placement() const {
  RECT r = EditPeer::Placement();
  r.right -= ButtonWidth();
  return r;
}

void FileNameEditPeer::Changed() {
  EditPeer::Changed();
  if (!button_) return;
  const RECT r = form_.Scale(edit_.FormBounds());
  SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
  // Passing the edit's handle puts the button directly after it in the z-order, which is also the
  // order the dialog manager walks.
  SetWindowPos(button_, Handle(), r.right - ButtonWidth(), r.top, ButtonWidth(), r.bottom - r.top,
               SWP_NOACTIVATE);
  EnableWindow(button_, edit_.Enabled());
  ShowWindow(button_, edit_.Showing() ? SW_SHOWNA : SW_HIDE);
}

ComboBoxPeer::ComboBoxPeer(ui::ComboBox& combo, FormPeer& form)
    : ControlPeer(combo, form, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST),
      combo_(combo) {
  Changed();
}

// The window's height is that of the box and its dropped list together.
RECT ComboBoxPeer::Placement() const {
  RECT r = ControlPeer::Placement();
  r.bottom += dpi::Scale(160, form_.Dpi());
  return r;
}

void ComboBoxPeer::ApplyState() {
  HWND hwnd = Handle();
  // Resetting the content also clears the selection, so the list has to be brought up to date
  // before the index is compared below.
  if (shownItems_ != combo_.Items()) {
    SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : combo_.Items()) {
      SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(AnsiToWide(item).c_str()));
    }
    shownItems_ = combo_.Items();
  }
  // CB_GETCURSEL gives -1 when nothing is selected, and setting -1 clears the selection.
  // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not come back through Command.
  if (SendMessageW(hwnd, CB_GETCURSEL, 0, 0) != combo_.ItemIndex()) {
    SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(combo_.ItemIndex()), 0);
  }
}

void ComboBoxPeer::Command(WORD code) {
  if (code != CBN_SELCHANGE) return;
  combo_.Select(static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)));
  // A choice the component refused shows its own again.
  if (combo_.GetPeer() == this) ApplyState();
}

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
  // Column widths are sent in scaled pixels, so a new DPI makes them all stale even when the
  // columns are unchanged.
  const bool rebuild = columns.size() != shownColumns_.size() || shownDpi_ != form_.Dpi();
  if (rebuild) {
    // The remaining columns shift down after each deletion, so column 0 is deleted until the call
    // fails on an empty list.
    while (ListView_DeleteColumn(hwnd, 0)) {
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::wstring caption = AnsiToWide(columns[i].Caption);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = caption.data();
    column.cx = dpi::Scale(columns[i].Width, form_.Dpi());
    // Without a rebuild both vectors have the same size, which keeps the index into shownColumns_
    // in range.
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
  // A changed count replaces all rows with blank ones and blanks the stored copy to match, so the
  // loop below writes every non-empty cell. With an equal count, only cells that differ are
  // written.
  if (items.size() != shownItems_.size()) {
    ListView_DeleteAllItems(hwnd);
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
    // Running to the longer of the two lists clears leftover cells: if "a", "b" is shown and only
    // "a" is wanted, s = 1 compares an empty string with "b" and blanks column 2. Column 0 is the
    // caption, hence the s + 1.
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
  // The list sends its change notifications during these calls. Without the flag, Notify would
  // pass passing states, such as no selection after the rows are deleted, to the component as the
  // user's choice.
  pushing_ = true;
  ApplyColumns();
  ApplyItems();
  const int selected = list_.Selected();
  if (ListView_GetNextItem(hwnd, -1, LVNI_SELECTED) != selected) {
    // Index -1 addresses all rows, so the old selection is cleared before the new one is set. A
    // negative selected row leaves nothing selected.
    ListView_SetItemState(hwnd, -1, 0, LVIS_SELECTED);
    if (selected >= 0) {
      ListView_SetItemState(hwnd, selected, LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(hwnd, selected, FALSE);
    }
  }
  pushing_ = false;
  RECT client;
  // Measured after the rows and columns are applied, because the client area excludes any scroll
  // bar they bring. The width is then converted from the form's DPI back to base units.
  GetClientRect(hwnd, &client);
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
      // The exclusive or keeps only bits that differ between the old and new state, so a change of
      // focus alone is ignored.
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
