#include "win32/peers/trayiconpeer.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/diaglog.h"
#include "skins/iconfile.h"
#include "win32/peers/dpi.h"
#include "win32/peers/picturebitmap.h"
#include "win32/text/text.h"

namespace win32 {

namespace {

constexpr wchar_t WindowClass[] = L"Lorvanquil.TrayIcon";
constexpr std::size_t TipCharacters = 63;
constexpr int LargestIcon = 256;

// The generic desktop page of HID usages, and its mouse.
constexpr USHORT HidUsagePageGeneric = 0x01;
constexpr USHORT HidUsageMouse = 0x02;

UINT NextId() {
  static UINT next = 0;
  return ++next;
}

// A 32-bit colour bitmap with straight alpha, as icons hold them, and a mask that marks the
// fully transparent pixels for displays that ignore alpha. A picture of another size is cut or
// padded, never read past its end.
HICON FromPicture(const ui::Picture& picture, int size) {
  std::uint32_t* out = nullptr;
  HBITMAP color = PictureBitmap(picture, size, &out);
  if (!color) return nullptr;
  const auto side = static_cast<std::size_t>(size);
  // Monochrome rows are padded to 16 bits.
  const std::size_t stride = (side + 15) / 16 * 2;
  std::vector<BYTE> maskBits(stride * side, 0);
  for (std::size_t y = 0; y < side; ++y) {
    for (std::size_t x = 0; x < side; ++x) {
      std::uint32_t& pixel = out[y * side + x];
      if ((pixel >> 24) != 0) continue;
      // Black under a set mask bit leaves the screen as it is.
      pixel = 0;
      maskBits[y * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
  GdiFlush();
  HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());
  HICON icon = nullptr;
  if (mask) {
    ICONINFO iconInfo{};
    iconInfo.fIcon = TRUE;
    iconInfo.hbmMask = mask;
    iconInfo.hbmColor = color;
    icon = CreateIconIndirect(&iconInfo);
    DeleteObject(mask);
  }
  DeleteObject(color);
  return icon;
}

bool LooksLikePng(const std::vector<std::uint8_t>& data) {
  static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return data.size() > sizeof Signature &&
         std::equal(std::begin(Signature), std::end(Signature), data.begin());
}

// The file image closest to the size, scaled by the system. Windows is handed only data that
// our own reader can make sense of: a DIB that decodes, or a stream with a PNG signature.
HICON FromImages(const std::vector<skins::IconImage>& images, int size) {
  if (images.empty()) return nullptr;
  const skins::IconImage& image = skins::ChooseImage(images, size);
  if (image.Data.empty() || image.Data.size() > std::numeric_limits<DWORD>::max()) return nullptr;
  if (image.Png ? !LooksLikePng(image.Data) : !skins::DecodeImage(image)) return nullptr;
  // The function only reads the bytes; its parameter merely lacks the const.
  auto* data = const_cast<PBYTE>(image.Data.data());
  return CreateIconFromResourceEx(data, static_cast<DWORD>(image.Data.size()), TRUE, 0x00030000,
                                  size, size, LR_DEFAULTCOLOR);
}

HICON MakeIcon(const ui::Icon& icon, int size) {
  if (icon.Drawn) return FromPicture(icon.Drawn(size), size);
  if (icon.Images) return FromImages(*icon.Images, size);
  return nullptr;
}

}  // namespace

int TrayIconPeer::TraySize(UINT dpi) {
  return std::clamp(dpi::SmallIconSide(dpi), 1, LargestIcon);
}

int TrayIconPeer::TaskbarSize() {
  return TraySize(NotificationAreaDpi ? NotificationAreaDpi() : dpi::ForSystem());
}

std::wstring TrayIconPeer::TipOf(const std::string& hint) {
  std::wstring tip = AnsiToWide(std::string_view(hint).substr(0, TipCharacters));
  // The shell shows nothing past a NUL.
  return tip.substr(0, std::min(tip.find(L'\0'), TipCharacters));
}

UINT TrayIconPeer::TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// The form's monitor does not matter: the icon is drawn in the taskbar.
TrayIconPeer::TrayIconPeer(ui::TrayIcon& tray, FormPeer& form) : tray_(tray), id_(NextId()) {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &TrayIconPeer::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = WindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (registered) {
    hwnd_ = CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Run elevated, the program would otherwise not hear Explorer, which runs at a lower level.
    // Its broadcast reaches the form, which hands it on.
    ChangeWindowMessageFilterEx(form.Handle(), TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(hwnd_, CallbackMessage, MSGFLT_ALLOW, nullptr);
  }
  Changed();
}

TrayIconPeer::~TrayIconPeer() {
  StopListening(false);
  Remove();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (icon_) DestroyIcon(icon_);
}

NOTIFYICONDATAW TrayIconPeer::Data(UINT flags) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = id_;
  data.uFlags = flags;
  data.uCallbackMessage = CallbackMessage;
  data.hIcon = icon_;
  const std::size_t length = std::min(tip_.size(), std::size(data.szTip) - 1);
  std::copy_n(tip_.begin(), length, data.szTip);
  data.szTip[length] = L'\0';
  return data;
}

void TrayIconPeer::Changed() {
  if (!hwnd_) return;
  if (tray_.FocusReturns() != focusReturns_) {
    focusReturns_ = tray_.FocusReturns();
    // As Microsoft asks of an icon whose menu the user left with Escape.
    NOTIFYICONDATAW data = Data(0);
    if (inTray_) Notify(NIM_SETFOCUS, &data);
    return;
  }
  if (tray_.Active() && !tray_.GetIcon().Empty()) {
    Show();
    return;
  }
  Remove();
  if (tray_.GetIcon().Empty() && icon_) {
    DestroyIcon(icon_);
    icon_ = nullptr;
    iconMade_ = false;
  }
}

void TrayIconPeer::Show() {
  HICON old = nullptr;
  bool modified = false;
  const int size = TaskbarSize();
  if (!iconMade_ || iconGeneration_ != tray_.Generation() || iconSize_ != size) {
    iconMade_ = true;
    iconGeneration_ = tray_.Generation();
    iconSize_ = size;
    // A picture that cannot be made leaves the previous one up: the icon stays clickable.
    if (HICON made = MakeIcon(tray_.GetIcon(), size)) {
      old = icon_;
      icon_ = made;
      modified = true;
    }
  }
  std::wstring tip = TipOf(tray_.Hint());
  if (tip != tip_) {
    tip_ = std::move(tip);
    modified = true;
  }

  // Under version 4 the shell shows the tool tip only when asked to.
  NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
  // A failed modify means the shell lost the icon; a failed add may still have taken effect
  // when the shell was merely slow, which a modify then confirms.
  bool shown = inTray_ && (!modified || Notify(NIM_MODIFY, &data));
  if (!shown) {
    requested_ = true;
    shown = Notify(NIM_ADD, &data) || Notify(NIM_MODIFY, &data);
    // Asked again with every add: the shell forgets the version with the icon. A shell that
    // refuses it sends the older messages, which the mouse's part of Event reads as well.
    if (shown) {
      data.uVersion = NOTIFYICON_VERSION_4;
      version4_ = Notify(NIM_SETVERSION, &data) != FALSE;
      if (!version4_)
        diag::Log([&] {
          return "tray: the shell keeps the older messages for icon " + std::to_string(Id());
        });
    }
  }
  if (!shown)
    diag::Log([&] { return "tray: the shell refused icon " + std::to_string(Id()) + " for now"; });
  inTray_ = shown;
  if (old) DestroyIcon(old);
  if (shown) {
    StopRetrying();
  } else if (!retryPending_) {
    Refused();
  }
}

void TrayIconPeer::Refused() {
  const unsigned delay = retries_.Refused();
  // Spent: the next change of the picture or hint asks once more.
  if (delay == 0) return;
  retryPending_ = SetTimer(hwnd_, RetryTimer, delay, nullptr) != 0;
}

void TrayIconPeer::StopRetrying() {
  if (retryPending_) KillTimer(hwnd_, RetryTimer);
  retryPending_ = false;
  retries_.Reset();
}

void TrayIconPeer::Remove() {
  StopListening(true);
  StopRetrying();
  if (requested_ && hwnd_) {
    NOTIFYICONDATAW data = Data(0);
    Notify(NIM_DELETE, &data);
  }
  requested_ = false;
  inTray_ = false;
}

POINT TrayIconPeer::IconPoint() const {
  NOTIFYICONIDENTIFIER icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd_;
  icon.uID = id_;
  RECT bounds{};
  if (SUCCEEDED(IconRect(&icon, &bounds)))
    return {bounds.left + (bounds.right - bounds.left) / 2,
            bounds.top + (bounds.bottom - bounds.top) / 2};
  POINT cursor{};
  Cursor(&cursor);
  return cursor;
}

// The shell may tell of one press of Enter twice, one select right after the other: a second
// select within the double-click time counts as the same key.
void TrayIconPeer::KeySelected(bool afterKeySelect) {
  const ULONGLONG now = Clock();
  const bool sameKey = afterKeySelect && now - keySelectedAt_ < GetDoubleClickTime();
  keySelected_ = true;
  keySelectedAt_ = now;
  if (!sameKey) tray_.KeySelect();
}

void TrayIconPeer::Event(UINT event, WPARAM wParam) {
  if (event == WM_MOUSEMOVE) {
    MouseMoved();
    return;
  }
  const UINT echo = std::exchange(clickEcho_, 0);
  const bool keySelected = std::exchange(keySelected_, false);
  switch (event) {
    case NIN_SELECT:
    case NIN_KEYSELECT:
      // After a click NIN_SELECT only repeats the click; otherwise either is Enter or Space.
      if (event != NIN_SELECT || echo != NIN_SELECT) KeySelected(keySelected);
      return;
    case WM_CONTEXTMENU:
      if (echo != WM_CONTEXTMENU) {
        const POINT at =
            version4_ ? POINT{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)} : IconPoint();
        tray_.KeyContextMenu(at.x, at.y);
      }
      return;
    case WM_LBUTTONUP:
      clickEcho_ = NIN_SELECT;
      break;
    case WM_RBUTTONUP:
      clickEcho_ = WM_CONTEXTMENU;
      break;
    default:
      break;
  }
  Mouse(event);
}

void TrayIconPeer::Mouse(UINT message) {
  POINT cursor{};
  switch (message) {
    case WM_LBUTTONDOWN:
      tray_.MouseDown(ui::MouseButton::Left);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      tray_.MouseDown(ui::MouseButton::Right);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      tray_.MouseDown(ui::MouseButton::Middle);
      break;
    case WM_LBUTTONDBLCLK:
      tray_.LeftDoubleClick();
      break;
    case WM_LBUTTONUP:
      GetCursorPos(&cursor);
      tray_.MouseUp(ui::MouseButton::Left, cursor.x, cursor.y);
      break;
    case WM_RBUTTONUP:
      GetCursorPos(&cursor);
      tray_.MouseUp(ui::MouseButton::Right, cursor.x, cursor.y);
      break;
    case WM_MBUTTONUP:
      GetCursorPos(&cursor);
      tray_.MouseUp(ui::MouseButton::Middle, cursor.x, cursor.y);
      break;
    default:
      break;
  }
}

void TrayIconPeer::MouseMoved() {
  POINT cursor{};
  if (!Cursor(&cursor)) return;
  reported_ = cursor;
  if (Listening()) return;
  NOTIFYICONIDENTIFIER icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd_;
  icon.uID = id_;
  RECT bounds{};
  const HRESULT result = IconRect(&icon, &bounds);
  // A rectangle the pointer is not in is not the icon the shell just reported it on (an empty
  // one is what some shells give for an icon in the overflow area).
  boundsKnown_ = SUCCEEDED(result) && PtInRect(&bounds, cursor);
  if (boundsKnown_) bounds_ = bounds;
  if (!boundsKnown_ && !boundsLogged_) {
    boundsLogged_ = true;
    diag::Log([&] {
      return "tray: the shell gives no bounds of icon " + std::to_string(id_) + " (result " +
             diag::Hex(static_cast<unsigned long>(result)) +
             "); the wheel counts where the icon last saw the pointer";
    });
  }
  Listen();
}

bool TrayIconPeer::OnIcon(POINT cursor) const {
  if (boundsKnown_) return PtInRect(&bounds_, cursor) != FALSE;
  return cursor.x == reported_.x && cursor.y == reported_.y;
}

void TrayIconPeer::Listen() {
  RAWINPUTDEVICE mouse{};
  mouse.usUsagePage = HidUsagePageGeneric;
  mouse.usUsage = HidUsageMouse;
  mouse.dwFlags = RIDEV_INPUTSINK;
  mouse.hwndTarget = hwnd_;
  // Taking over from the other icon moves the process's one target here.
  if (!RegisterRawInputDevices(&mouse, 1, sizeof mouse)) {
    diag::Log([error = GetLastError()] {
      return "tray: RegisterRawInputDevices failed, error " + std::to_string(error);
    });
    return;
  }
  TrayIconPeer* previous = listener_;
  listener_ = this;
  diag::Log([id = id_] { return "tray: listening for the wheel over icon " + std::to_string(id); });
  if (previous) previous->tray_.MouseLeave();
}

void TrayIconPeer::StopListening(bool tell) {
  if (!Listening()) return;
  listener_ = nullptr;
  diag::Log([] { return std::string("tray: no longer listening for the wheel"); });
  RAWINPUTDEVICE mouse{};
  mouse.usUsagePage = HidUsagePageGeneric;
  mouse.usUsage = HidUsageMouse;
  mouse.dwFlags = RIDEV_REMOVE;
  if (!RegisterRawInputDevices(&mouse, 1, sizeof mouse))
    diag::Log([error = GetLastError()] {
      return "tray: RIDEV_REMOVE of the raw mouse input failed, error " + std::to_string(error);
    });
  if (tell) tray_.MouseLeave();
}

void TrayIconPeer::RawInput(const RAWINPUT& input, POINT at) {
  if (!Listening() || input.header.dwType != RIM_TYPEMOUSE) return;
  const RAWMOUSE& mouse = input.data.mouse;
  // A notch turned on the icon counts even when the pointer has left by now.
  if ((mouse.usButtonFlags & RI_MOUSE_WHEEL) && OnIcon(at))
    tray_.Wheel(static_cast<SHORT>(mouse.usButtonData));
  POINT cursor{};
  // No cursor position (a secure desktop in front) counts as off the icon.
  if (!Cursor(&cursor) || !OnIcon(cursor)) StopListening(true);
}

void TrayIconPeer::ScaleMayHaveChanged() {
  // A picture not made yet is made at the size of the moment when it is shown.
  if (!iconMade_ || iconSize_ == TaskbarSize()) return;
  Changed();
}

void TrayIconPeer::TaskbarCreated() {
  // A new taskbar knows none of the icons, and is worth a new round of attempts.
  inTray_ = false;
  requested_ = false;
  StopRetrying();
  Changed();
}

LRESULT CALLBACK TrayIconPeer::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TrayIconPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT TrayIconPeer::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CallbackMessage) {
    // The handlers may destroy this peer (and its window): nothing of it is touched after.
    Event(LOWORD(lParam), wParam);
    return 0;
  }
  if (msg == WM_INPUT) {
    const HWND hwnd = hwnd_;
    RAWINPUT input{};
    UINT size = sizeof input;
    // Where the pointer was at the input; GetCursorPos tells where it is now.
    const DWORD at = GetMessagePos();
    // A record larger than a mouse's is not one this peer asked for.
    if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &input, &size,
                        sizeof input.header) != static_cast<UINT>(-1))
      RawInput(input, POINT{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at))});
    // Lets the system release the record.
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  if (msg == WM_TIMER && wParam == RetryTimer) {
    // One attempt per timer: the next delay depends on how this one goes.
    KillTimer(hwnd_, RetryTimer);
    retryPending_ = false;
    Changed();
    return 0;
  }
  if (msg == TaskbarCreatedMessage() && msg != 0) {
    TaskbarCreated();
    return 0;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace win32
