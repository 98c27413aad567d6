#include "win32/peers/editpeer.h"

#include <commctrl.h>

#include <string>

#include "ui/form.h"
#include "win32/text/text.h"

namespace win32 {

EditPeer::EditPeer(ui::Edit& edit, FormPeer& form, DWORD extraStyle)
    : ControlPeer(edit, form, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | extraStyle, WS_EX_CLIENTEDGE),
      edit_(edit) {
  SetWindowSubclass(Handle(), &EditPeer::SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
  Changed();
}

EditPeer::~EditPeer() {
  RemoveWindowSubclass(Handle(), &EditPeer::SubclassProc, 0);
}

void EditPeer::ApplyState() {
  const bool readOnly = (GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_READONLY) != 0;
  if (readOnly != edit_.ReadOnly()) SendMessageW(Handle(), EM_SETREADONLY, edit_.ReadOnly(), 0);
}

void EditPeer::Command(WORD code) {
  switch (code) {
    case EN_CHANGE: {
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

}  // namespace win32
