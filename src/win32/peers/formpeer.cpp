#include "win32/peers/formpeer.h"

#include <utility>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/placement.h"
#include "win32/peers/controlpeer.h"
#include "win32/peers/dpi.h"
#include "win32/peers/trayiconpeer.h"
#include "win32/text/text.h"

namespace win32 {

namespace {

constexpr wchar_t FormClass[] = L"Lorvanquil.Form";
// The dialog font of the system: a TrueType face, crisp at every DPI.
constexpr wchar_t FontFace[] = L"MS Shell Dlg 2";
constexpr int FontHeight = -11;

}  // namespace

const wchar_t* FormPeer::ClassName() {
  return FormClass;
}

FormPeer* FormPeer::FromWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  wchar_t cls[64] = L"";
  GetClassNameW(hwnd, cls, 64);
  if (lstrcmpW(cls, FormClass) != 0) return nullptr;
  return reinterpret_cast<FormPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

FormPeer::FormPeer(ui::Form& form, HINSTANCE instance) : form_(form), instance_(instance) {
  static const bool registered = [&] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &FormPeer::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = FormClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;

  const std::wstring caption = AnsiToWide(form_.Caption());
  hwnd_ = CreateWindowExW(ExStyle(), FormClass, caption.c_str(), Style(), form_.Left(), form_.Top(),
                          0, 0, nullptr, nullptr, instance, this);
  dpi_ = dpi::ForWindow(hwnd_);
  UpdateFont();
  ApplyFrame();
}

LRESULT FormPeer::AnswerRequest(HWND sender, const COPYDATASTRUCT* data) {
  // Another process's bytes: only a bounded block with a sender to answer is read at all.
  if (!data || data->cbData > MaxRequestBytes || (data->cbData && !data->lpData) ||
      !IsWindow(sender))
    return FALSE;
  const std::string_view bytes(static_cast<const char*>(data->lpData), data->cbData);
  const std::optional<ui::Form::Reply> reply = form_.Request(data->dwData, bytes);
  if (!reply) return FALSE;
  COPYDATASTRUCT answer{};
  answer.dwData = reply->Tag;
  answer.cbData = static_cast<DWORD>(reply->Data.size());
  answer.lpData = const_cast<char*>(reply->Data.data());
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(sender, WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd_),
                           reinterpret_cast<LPARAM>(&answer), SMTO_ABORTIFHUNG, ReplyTimeoutMs,
                           &result))
    return FALSE;
  return TRUE;
}

FormPeer::~FormPeer() {
  if (hwnd_) {
    for (const auto& [id, tick] : timers_) KillTimer(hwnd_, id);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (font_) DeleteObject(font_);
  for (const auto& [style, font] : styledFonts_) DeleteObject(font);
}

// A dialog frame has no icon in its caption.
DWORD FormPeer::ExStyle() const {
  DWORD exStyle = WS_EX_CONTROLPARENT;
  if (form_.Border() == ui::BorderStyle::Dialog) exStyle |= WS_EX_DLGMODALFRAME;
  return exStyle;
}

DWORD FormPeer::Style() const {
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  switch (form_.Border()) {
    case ui::BorderStyle::Sizeable:
      style |= WS_THICKFRAME;
      break;
    case ui::BorderStyle::Single:
      break;
    case ui::BorderStyle::Dialog:
      style |= DS_MODALFRAME;
      break;
  }
  if (form_.MinimizeBox()) style |= WS_MINIMIZEBOX;
  if (form_.MaximizeBox()) style |= WS_MAXIMIZEBOX;
  return style;
}

RECT FormPeer::Scale(const ui::Rect& b) const {
  return RECT{dpi::Scale(b.Left, dpi_), dpi::Scale(b.Top, dpi_), dpi::Scale(b.Left + b.Width, dpi_),
              dpi::Scale(b.Top + b.Height, dpi_)};
}

void FormPeer::UpdateFont() {
  HFONT old = font_;
  font_ = CreateFontW(dpi::Scale(FontHeight, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, FontFace);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (old) DeleteObject(old);
  // Styled fonts are made anew at the new DPI as the controls ask for them.
  for (const auto& [style, font] : styledFonts_) DeleteObject(font);
  styledFonts_.clear();
}

HFONT FormPeer::FontFor(const ui::Control& control, bool underline) {
  if (!control.Bold() && !underline && control.FontSize() == 0) return font_;
  const auto key = std::make_tuple(control.Bold(), underline, control.FontSize());
  const auto it = styledFonts_.find(key);
  if (it != styledFonts_.end()) return it->second;
  const int height = control.FontSize() > 0
                         ? -MulDiv(control.FontSize(), static_cast<int>(dpi_), 72)
                         : dpi::Scale(FontHeight, dpi_);
  HFONT font =
      CreateFontW(height, 0, 0, 0, control.Bold() ? FW_BOLD : FW_NORMAL, FALSE,
                  underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, FontFace);
  if (!font) return font_;
  styledFonts_[key] = font;
  return font;
}

void FormPeer::ReportOuterSize() {
  RECT rect;
  if (IsIconic(hwnd_) || !GetWindowRect(hwnd_, &rect)) return;
  form_.SetOuterSize(rect.right - rect.left, rect.bottom - rect.top);
}

// Position in screen pixels as stored; client size scaled to the monitor the window is on.
void FormPeer::ApplyFrame() {
  // Moving a minimised window would put its minimised caption on the desktop; the frame is
  // applied when it is restored.
  if (IsIconic(hwnd_)) {
    frameStale_ = true;
    return;
  }
  frameStale_ = false;
  const int wantedWidth = dpi::Scale(form_.ClientWidth(), dpi_);
  const int wantedHeight = dpi::Scale(form_.ClientHeight(), dpi_);
  // Already there (a caption or a button changed): each move of a window asks the system of its
  // monitors again, which adds up over a start.
  RECT window;
  RECT inside;
  if (GetWindowRect(hwnd_, &window) && window.left == form_.Left() && window.top == form_.Top() &&
      GetClientRect(hwnd_, &inside) && inside.right == wantedWidth &&
      inside.bottom == wantedHeight) {
    ReportOuterSize();
    return;
  }
  RECT rect{0, 0, wantedWidth, wantedHeight};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  const bool menu = GetMenu(hwnd_) != nullptr;
  dpi::AdjustRect(rect, style, exStyle, menu, dpi_);
  fromWindow_ = true;
  SetWindowPos(hwnd_, nullptr, form_.Left(), form_.Top(), rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The estimate counts one line of menu bar; a bar too long for the width wraps onto more.
  RECT client;
  if (menu && !IsIconic(hwnd_) && GetClientRect(hwnd_, &client) && client.bottom != wantedHeight) {
    SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left,
                 rect.bottom - rect.top + wantedHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  fromWindow_ = false;
  ReportOuterSize();
}

namespace {

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    reinterpret_cast<std::vector<ui::Rect>*>(areas)->push_back(
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
  }
  return TRUE;
}

}  // namespace

// The caption bar below the frame's edge, less the window's icon (a square of the caption's
// height) and its buttons (close, and the minimise and maximise pair when either is shown).
ui::Rect FormPeer::CaptionGrip(int width) const {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  if ((style & WS_CAPTION) != WS_CAPTION) return {};
  RECT frame{0, 0, 0, 0};
  dpi::AdjustRect(frame, style, exStyle, false, dpi_);
  const int border = -frame.left;
  const int height = -frame.top - border;
  int icon = 0;
  int buttons = 0;
  if (style & WS_SYSMENU) {
    icon = (exStyle & WS_EX_DLGMODALFRAME) ? 0 : height;
    const int button = MulDiv(GetSystemMetrics(SM_CXSIZE), static_cast<int>(dpi_),
                              static_cast<int>(dpi::ForSystem()));
    buttons = button * ((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) ? 3 : 1);
  }
  return {border + icon, border, width - 2 * border - icon - buttons, height};
}

// A position saved on a monitor that is gone (undocked, or a display switched off) would open
// the window where no one sees it; one whose caption is off the screen (above its top, under
// the taskbar) could not be dragged back.
void FormPeer::KeepOnAMonitor() {
  RECT rect;
  if (IsIconic(hwnd_) || !GetWindowRect(hwnd_, &rect)) return;
  ui::Rect window{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  if (!MonitorFromRect(&rect, MONITOR_DEFAULTTONULL)) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) {
      const RECT& work = info.rcWork;
      window = ui::MoveIntoWorkArea(
          window, {work.left, work.top, work.right - work.left, work.bottom - work.top});
    }
  }
  std::vector<ui::Rect> areas;
  EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  window = ui::KeepCaptionReachable(window, CaptionGrip(window.Width),
                                    dpi::Scale(ui::CaptionGrabWidth, dpi_), areas);
  if (window.Left == rect.left && window.Top == rect.top) return;
  SetWindowPos(hwnd_, nullptr, window.Left, window.Top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormPeer::GiveIcons() {
  if (iconsGiven_ || form_.Border() == ui::BorderStyle::Dialog) return;
  iconsGiven_ = true;
  // Shared: the system keeps one copy of each size and frees it with the module.
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadIconW(instance_, MAKEINTRESOURCEW(1))));
  GiveSmallIcon();
}

void FormPeer::GiveSmallIcon() {
  if (!iconsGiven_) return;
  const int side = dpi::SmallIconSide(dpi_);
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(
                   LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_SHARED)));
}

void FormPeer::SaveFocus() {
  const HWND focus = GetFocus();
  if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
}

void FormPeer::RestoreFocus() {
  HWND target = lastFocus_;
  // A control hidden or disabled since (a page turned, a line without balance) cannot take it.
  if (!target || !IsWindow(target) || !IsChild(hwnd_, target) || !IsWindowVisible(target) ||
      !IsWindowEnabled(target)) {
    target = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
  }
  if (target && target != hwnd_) SetFocus(target);
}

void FormPeer::ShowDefaultButton() {
  const ui::Button* button = form_.DefaultButton();
  HWND hwnd = button ? HandleOf(*button) : nullptr;
  if (!hwnd) return;
  if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK) != BS_DEFPUSHBUTTON) {
    SendMessageW(hwnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

void FormPeer::SetMenuBar(HMENU menu) {
  if (!hwnd_) return;
  SetMenu(hwnd_, menu);
  ApplyFrame();
  // A hidden window draws its bar when shown; asking now only works out its frame once more.
  if (IsWindowVisible(hwnd_)) DrawMenuBar(hwnd_);
}

ControlPeer* FormPeer::ChildPeer(HWND child) const {
  if (!child) return nullptr;
  for (ui::Component* component : form_.Components()) {
    auto* peer = dynamic_cast<ControlPeer*>(component->GetPeer());
    if (peer && peer->Owns(child)) return peer;
  }
  return nullptr;
}

void FormPeer::MenuCommand(WORD id) {
  for (ui::Component* component : form_.Components()) {
    auto* target = dynamic_cast<MenuCommandTarget*>(component->GetPeer());
    if (target && target->MenuCommand(id)) return;
  }
}

void FormPeer::TellIcons(void (TrayIconPeer::*news)()) {
  for (ui::Component* component : form_.Components()) {
    if (auto* tray = dynamic_cast<TrayIconPeer*>(component->GetPeer())) (tray->*news)();
  }
}

void FormPeer::RelayoutChildren() {
  for (ui::Component* component : form_.Components()) {
    if (ui::Peer* peer = component->GetPeer()) peer->Changed();
  }
}

void FormPeer::Changed() {
  if (!hwnd_ || fromWindow_) return;
  const DWORD style = Style();
  const DWORD current = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE));
  // Windows adds WS_CLIPSIBLINGS and WS_EX_WINDOWEDGE to a top-level window with a caption,
  // whatever it was asked for: no change of style that needs the frame worked out again.
  const DWORD kept = current & (WS_VISIBLE | WS_MINIMIZE | WS_CLIPSIBLINGS);
  const DWORD exStyle = ExStyle();
  const DWORD currentEx = static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
  if ((current & ~kept) != style || (currentEx & ~WS_EX_WINDOWEDGE) != exStyle) {
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style | kept));
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  const std::wstring caption = AnsiToWide(form_.Caption());
  wchar_t shown[512] = L"";
  GetWindowTextW(hwnd_, shown, 512);
  if (caption != shown) SetWindowTextW(hwnd_, caption.c_str());
  ApplyFrame();

  // The default button draws with the heavy frame: the one that lost it and the one that took
  // it are drawn again.
  if (form_.DefaultButton() != shownDefault_) {
    const ui::Button* before = std::exchange(shownDefault_, form_.DefaultButton());
    for (ui::Component* component : form_.Components()) {
      if (component != before && component != shownDefault_) continue;
      if (ui::Peer* peer = component->GetPeer()) peer->Changed();
    }
  }

  const bool visible = IsWindowVisible(hwnd_) != FALSE;
  if (form_.Visible() != visible) {
    if (form_.Visible()) {
      KeepOnAMonitor();
      ShowWindow(hwnd_, SW_SHOWNORMAL);
      SetForegroundWindow(hwnd_);
    } else {
      ShowWindow(hwnd_, SW_HIDE);
    }
  }
  if (form_.FrontRequests() != shownFront_) {
    shownFront_ = form_.FrontRequests();
    if (form_.Visible()) {
      if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
      BringWindowToTop(hwnd_);
      SetForegroundWindow(hwnd_);
    }
  }
}

UINT_PTR FormPeer::StartTimer(UINT interval, std::function<void()> onTick) {
  const UINT_PTR id = nextTimerId_++;
  timers_[id] = std::move(onTick);
  SetTimer(hwnd_, id, interval, nullptr);
  return id;
}

void FormPeer::RetimeTimer(UINT_PTR id, UINT interval) {
  if (timers_.count(id)) SetTimer(hwnd_, id, interval, nullptr);
}

void FormPeer::StopTimer(UINT_PTR id) {
  KillTimer(hwnd_, id);
  timers_.erase(id);
}

LRESULT CALLBACK FormPeer::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* self = static_cast<FormPeer*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT FormPeer::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (lParam) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        if (ControlPeer* child = ChildPeer(from)) child->CommandFrom(from, HIWORD(wParam));
      } else if (id == IDOK) {
        form_.PressDefault();
      } else if (id == IDCANCEL) {
        form_.PressCancel();
      } else {
        MenuCommand(id);
      }
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (ControlPeer* child = ChildPeer(reinterpret_cast<HWND>(lParam))) {
        child->Scroll(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = 0;
      ControlPeer* child = header ? ChildPeer(header->hwndFrom) : nullptr;
      if (child && child->Notify(header, result)) return result;
      break;
    }
    case WM_TIMER: {
      const auto it = timers_.find(wParam);
      if (it != timers_.end()) {
        auto tick = it->second;  // the handler may stop this very timer
        tick();
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      if (ControlPeer* child = ChildPeer(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = child->StaticColours(reinterpret_cast<HDC>(wParam))) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      break;
    case WM_SETCURSOR:
      if (ControlPeer* child = ChildPeer(reinterpret_cast<HWND>(wParam))) {
        if (LOWORD(lParam) == HTCLIENT && child->SetOwnCursor()) return TRUE;
      }
      break;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED && frameStale_) ApplyFrame();
      ReportOuterSize();
      break;
    case WM_CLOSE:
      form_.Close();
      return 0;
    case WM_HOTKEY:
      form_.HotKey(wParam);
      return 0;
    case WM_COPYDATA:
      return AnswerRequest(reinterpret_cast<HWND>(wParam),
                           reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) SaveFocus();
      break;
    case WM_SETFOCUS:
      // Activation gives the focus to the window itself, where no key does anything. As a
      // dialog does, it goes on to the control that had it last, or the first in tab order.
      RestoreFocus();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) ui::App().EndSession();
      return 0;
    case WM_POWERBROADCAST:
      // Both resume notices may come for one wake-up: the driver's settle time merges them.
      if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) form_.Resumed();
      return TRUE;
    case WM_MOVE:
      if (!fromWindow_ && !IsIconic(hwnd_)) {
        RECT rect;
        GetWindowRect(hwnd_, &rect);
        fromWindow_ = true;
        form_.SetPosition(rect.left, rect.top);
        fromWindow_ = false;
      }
      break;
    case WM_SHOWWINDOW:
      if (wParam) {
        GiveIcons();
        for (ui::Component* component : form_.Components()) {
          if (auto* control = dynamic_cast<ControlPeer*>(component->GetPeer()))
            control->FormShown();
        }
      } else {
        SaveFocus();
      }
      // Hidden or shown by the system (a minimised owner, for one): keep the form in step.
      if (!fromWindow_ && lParam == 0) {
        fromWindow_ = true;
        form_.SetVisible(wParam != FALSE);
        fromWindow_ = false;
      }
      break;
    case 0x02E0: {  // WM_DPICHANGED: the window moved to a monitor of another DPI
      dpi_ = HIWORD(wParam);
      UpdateFont();
      GiveSmallIcon();
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      fromWindow_ = true;
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      fromWindow_ = false;
      form_.SetPosition(suggested->left, suggested->top);
      // The tray icons among them are made again at the notification area's size of now.
      RelayoutChildren();
      return 0;
    }
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
      // A new scale is broadcast to top-level windows, hidden ones included; the icons' windows
      // are message-only and hear nothing of it.
      TellIcons(&TrayIconPeer::ScaleMayHaveChanged);
      break;
    default:
      // The icons' windows are message-only and miss the broadcast.
      if (msg == TrayIconPeer::TaskbarCreatedMessage() && msg != 0)
        TellIcons(&TrayIconPeer::TaskbarCreated);
      break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace win32
