#pragma once
// The user's steps inside a modal loop. A modal dialog (one of the program's, a message box, the
// file dialog) runs a loop of its own and returns to the test only when it closes, so the steps
// run from a timer that the dialog's loop dispatches.

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "ui/application.h"
#include "ui/form.h"
#include "win32/peers/backend.h"
#include "wine/messageloop.h"

// The text of a message box: its static of id 0xFFFF that is not the icon.
inline std::wstring BoxText(HWND box) {
  for (HWND c = FindWindowExW(box, nullptr, L"Static", nullptr); c;
       c = FindWindowExW(box, c, L"Static", nullptr)) {
    if ((GetDlgCtrlID(c) & 0xFFFF) != 0xFFFF) continue;
    if ((GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    wchar_t text[256] = L"";
    GetWindowTextW(c, text, 256);
    return text;
  }
  return L"";
}

// Runs steps once, from a thread timer, as soon as find() names a window; the steps get that
// window. The timer ends with the object at the latest, so the steps may use the test's locals.
class StepsInside {
 public:
  StepsInside(std::function<HWND()> find, std::function<void(HWND)> steps, UINT periodMs = 50)
      : find_(std::move(find)), steps_(std::move(steps)) {
    id_ = SetTimer(nullptr, 0, periodMs, &StepsInside::Tick);
    Waiting()[id_] = this;
  }
  ~StepsInside() { Stop(); }
  StepsInside(const StepsInside&) = delete;
  StepsInside& operator=(const StepsInside&) = delete;

  // The window the steps ran on; null until they have run.
  HWND Window() const { return window_; }

 private:
  // A thread timer's callback gets only its id.
  static std::map<UINT_PTR, StepsInside*>& Waiting() {
    static std::map<UINT_PTR, StepsInside*> waiting;
    return waiting;
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Waiting().find(id);
    if (it == Waiting().end()) return;
    StepsInside& self = *it->second;
    HWND window = self.find_();
    if (!window) return;
    self.Stop();  // the steps may pump messages, this timer's among them
    self.window_ = window;
    self.steps_(window);
  }

  void Stop() {
    if (!id_) return;
    KillTimer(nullptr, id_);
    Waiting().erase(id_);
    id_ = 0;
  }

  std::function<HWND()> find_;
  std::function<void(HWND)> steps_;
  UINT_PTR id_ = 0;
  HWND window_ = nullptr;
};

// Finds a system dialog (a message box, the file dialog) by its caption, or any when null. A
// dialog exists before WM_INITDIALOG has filled in its text; it is shown only afterwards.
inline std::function<HWND()> SystemDialog(const wchar_t* caption = nullptr) {
  return [caption]() -> HWND {
    HWND dialog = FindWindowW(L"#32770", caption);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
  };
}

// Clicks a button that opens the system's file dialog and cancels the dialog once it is up.
// Returns the dialog's window, or null when none came up.
inline HWND CancelFileDialogOf(HWND button) {
  StepsInside cancel(
      SystemDialog(), [](HWND open) { PostMessageW(open, WM_COMMAND, IDCANCEL, 0); }, 200);
  PostMessageW(button, BM_CLICK, 0, 0);
  // The click is handled once the dialog it opened has closed again.
  PumpUntil([&] { return cancel.Window() != nullptr && !IsWindow(cancel.Window()); });
  return cancel.Window();
}

// The window of the program's innermost modal form; null while there is none.
inline HWND ModalFormWindow() {
  ui::Form* form = ui::App().ModalForm();
  return form ? win32::HandleOf(*form) : nullptr;
}

// Opens a modal form of the program's through open (its ShowModal, or the click that leads to
// it) and runs the user's steps inside its loop once it is up. A form the steps leave open is
// cancelled, so that a test that went wrong does not hang.
inline void RunModal(const std::function<void()>& open, const std::function<void()>& steps) {
  StepsInside inside(ModalFormWindow, [&steps](HWND) {
    steps();
    if (ui::Form* form = ui::App().ModalForm(); form && form->ModalResult() == 0)
      form->SetModalResult(2);
  });
  open();
}
