#include "win32/peers/osdwindowpeer.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "base/diaglog.h"
#include "ui/placement.h"
#include "win32/peers/annotations.h"
#include "win32/peers/dpi.h"
#include "win32/text/text.h"

namespace win32 {

namespace {

constexpr wchar_t WindowClass[] = L"Lorvanquil.LevelDisplay";
constexpr wchar_t FontFace[] = L"MS Shell Dlg 2";

// The layout at 96 DPI: a speaker sign, the names beside it, the value at the right, the bar below.
constexpr int Padding = 12;
constexpr int SignSize = 28;
constexpr int TextLeft = Padding + SignSize + 10;
constexpr int ValueWidth = 112;
constexpr int TitleTop = 10;
constexpr int TitleHeight = 20;
constexpr int DetailHeight = 16;
constexpr int BarTop = 56;
constexpr int BarHeight = 12;
constexpr int TitleFontHeight = -15;
constexpr int DetailFontHeight = -12;
constexpr int ValueFontHeight = -22;
constexpr int BalanceFontHeight = -15;

// The colours outside high contrast: light on dark, the bar in a calm blue.
constexpr COLORREF Background = RGB(31, 31, 31);
constexpr COLORREF Foreground = RGB(255, 255, 255);
constexpr COLORREF Track = RGB(77, 77, 77);
constexpr COLORREF Fill = RGB(76, 160, 255);
constexpr COLORREF SilentFill = RGB(140, 140, 140);

// What the display shows, as one line: its window text, which screen readers read out.
std::string SpokenText(const ui::OsdContent& content) {
  std::string text = content.Title;
  for (const std::string* part : {&content.Detail, &content.Value}) {
    if (part->empty()) continue;
    if (!text.empty()) text += ' ';
    text += *part;
  }
  return text;
}

ui::Rect RectOf(const RECT& r) {
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

UINT SystemMonitorDpi(HMONITOR monitor) {
  return dpi::ForMonitor(monitor);
}

HFONT MakeFont(int height, int weight, UINT dpi) {
  return CreateFontW(dpi::Scale(height, dpi), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, FontFace);
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  const RECT r{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void FrameBox(HDC dc, int left, int top, int right, int bottom, int width, COLORREF colour) {
  FillBox(dc, left, top, right, top + width, colour);
  FillBox(dc, left, bottom - width, right, bottom, colour);
  FillBox(dc, left, top, left + width, bottom, colour);
  FillBox(dc, right - width, top, right, bottom, colour);
}

void DrawText(HDC dc, HFONT font, COLORREF colour, const std::string& text, RECT r, UINT format) {
  const std::wstring wide = AnsiToWide(text);
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r,
            format | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

// A loudspeaker: a box and a cone, with up to three waves for the level, or a cross when silent.
void DrawSpeaker(HDC dc, int x, int y, int size, int volume, bool silent, COLORREF colour) {
  const auto at = [&](int v) { return MulDiv(v, size, 28); };
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, std::max(1, at(2)), colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const POINT cone[] = {{x + at(2), y + at(10)},  {x + at(7), y + at(10)}, {x + at(14), y + at(4)},
                        {x + at(14), y + at(24)}, {x + at(7), y + at(18)}, {x + at(2), y + at(18)}};
  Polygon(dc, cone, 6);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (silent) {
    MoveToEx(dc, x + at(18), y + at(10), nullptr);
    LineTo(dc, x + at(26), y + at(18));
    MoveToEx(dc, x + at(26), y + at(10), nullptr);
    LineTo(dc, x + at(18), y + at(18));
  } else {
    const int waves = volume <= 0 ? 0 : volume <= 33 ? 1 : volume <= 66 ? 2 : 3;
    for (int i = 0; i < waves; ++i) {
      const int r = at(5 + 4 * i);
      const int cx = x + at(14);
      const int cy = y + at(14);
      Arc(dc, cx - r, cy - r, cx + r, cy + r, cx + r, cy + r, cx + r, cy - r);
    }
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}

}  // namespace

OsdWindowPeer::MonitorDpiFunction OsdWindowPeer::MonitorDpi = &SystemMonitorDpi;
OsdWindowPeer::NotificationStateFunction OsdWindowPeer::NotificationState =
    &SHQueryUserNotificationState;
OsdWindowPeer::PositionFunction OsdWindowPeer::Position = &SetWindowPos;
OsdWindowPeer::HighContrastFunction OsdWindowPeer::HighContrast =
    &OsdWindowPeer::SystemHighContrast;

bool OsdWindowPeer::SystemHighContrast() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

ui::ScreenState OsdWindowPeer::ScreenNow() {
  QUERY_USER_NOTIFICATION_STATE state{};
  if (FAILED(NotificationState(&state))) return ui::ScreenState::Unknown;
  // QUNS_APP (7) is declared for Windows 8 and later only.
  switch (static_cast<int>(state)) {
    case QUNS_NOT_PRESENT:
      return ui::ScreenState::NotPresent;
    case QUNS_BUSY:
      return ui::ScreenState::Busy;
    case QUNS_RUNNING_D3D_FULL_SCREEN:
      return ui::ScreenState::Direct3DFullScreen;
    case QUNS_PRESENTATION_MODE:
      return ui::ScreenState::PresentationMode;
    case QUNS_ACCEPTS_NOTIFICATIONS:
      return ui::ScreenState::AcceptsNotifications;
    case QUNS_QUIET_TIME:
      return ui::ScreenState::QuietTime;
    case 7:
      return ui::ScreenState::App;
    default:
      return ui::ScreenState::Unknown;
  }
}

// The form's window does not matter: the display stands on the pointer's monitor or the tray's.
OsdWindowPeer::OsdWindowPeer(ui::OsdWindow& window, FormPeer&) : window_(window) {
  Changed();
}

OsdWindowPeer::~OsdWindowPeer() {
  if (hwnd_ && live_) Annotations::Clear(hwnd_, &Annotations::LiveSettingProperty, 1);
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  FreeFonts();
}

bool OsdWindowPeer::Create() {
  if (hwnd_) return true;
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &OsdWindowPeer::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = WindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return false;
  // No owner: an owned window would follow its owner, and the main window is mostly hidden.
  hwnd_ = CreateWindowExW(ExStyle, WindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) {
    diag::Log([error = GetLastError()] {
      return "level display: CreateWindowExW failed, " + std::to_string(error);
    });
    return false;
  }
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The window never has the focus: a screen reader says its text only as a live region.
  live_ = Annotations::SetNumber(hwnd_, Annotations::LiveSettingProperty, Annotations::Polite);
  return true;
}

void OsdWindowPeer::Changed() {
  // The level changes all the same; only the display stays away, until a change finds the screen
  // free again.
  if (!window_.Visible() || !ui::OsdMayAppear(ScreenNow())) {
    Withdraw();
    return;
  }
  if (!Create()) return;
  const std::string text = SpokenText(window_.Content());
  const bool newText = text != text_;
  if (newText) {
    text_ = text;
    SetWindowTextW(hwnd_, AnsiToWide(text_).c_str());
  }
  const bool appearing = !shown_;
  if (appearing) {
    Appear();
  } else {
    // Redrawn in place only: it went on top when it appeared, and going on top again at each step
    // of a ramp would cost a full-screen program its place every time.
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  if (appearing || newText) Annotations::LiveRegionChanged(hwnd_);
}

void OsdWindowPeer::Withdraw() {
  if (hwnd_ && shown_) ShowWindow(hwnd_, SW_HIDE);
  shown_ = false;
}

void OsdWindowPeer::Appear() {
  POINT pointer{0, 0};
  const bool besideTray = window_.Place() == ui::OsdPlace::BesideTray;
  if (besideTray || !GetCursorPos(&pointer)) pointer = {0, 0};
  const HMONITOR monitor =
      MonitorFromPoint(pointer, besideTray ? MONITOR_DEFAULTTOPRIMARY : MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    info.rcMonitor = info.rcWork;
  }
  ui::TaskbarEdge edge = ui::TaskbarEdgeOf(RectOf(info.rcMonitor), RectOf(info.rcWork));
  APPBARDATA bar{};
  bar.cbSize = sizeof bar;
  // A taskbar that hides itself leaves the whole monitor as work area; the shell knows its edge.
  if (besideTray && SHAppBarMessage(ABM_GETTASKBARPOS, &bar) && bar.uEdge <= ABE_BOTTOM) {
    static constexpr ui::TaskbarEdge edges[] = {ui::TaskbarEdge::Left, ui::TaskbarEdge::Top,
                                                ui::TaskbarEdge::Right, ui::TaskbarEdge::Bottom};
    edge = edges[bar.uEdge];
  }
  const UINT monitorDpi = MonitorDpi(monitor);
  dpi_ = monitorDpi ? monitorDpi : dpi::Base;
  highContrast_ = HighContrast();
  const ui::Rect at =
      ui::PlaceOsd(RectOf(info.rcWork), edge, dpi::Scale(ui::OsdWindow::Width, dpi_),
                   dpi::Scale(ui::OsdWindow::Height, dpi_), dpi::Scale(ui::OsdWindow::Margin, dpi_),
                   window_.Place());
  // Translucent, but opaque under high contrast, whose colours must stand as they are.
  SetLayeredWindowAttributes(hwnd_, 0, highContrast_ ? 255 : Opacity, LWA_ALPHA);
  Position(hwnd_, HWND_TOPMOST, at.Left, at.Top, at.Width, at.Height, SWP_NOACTIVATE);
  InvalidateRect(hwnd_, nullptr, FALSE);
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  shown_ = true;
}

void OsdWindowPeer::MakeFonts() {
  if (fontDpi_ == dpi_ && titleFont_) return;
  FreeFonts();
  titleFont_ = MakeFont(TitleFontHeight, FW_BOLD, dpi_);
  detailFont_ = MakeFont(DetailFontHeight, FW_NORMAL, dpi_);
  valueFont_ = MakeFont(ValueFontHeight, FW_BOLD, dpi_);
  fontDpi_ = dpi_;
}

void OsdWindowPeer::FreeFonts() {
  for (HFONT* font : {&titleFont_, &detailFont_, &valueFont_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  fontDpi_ = 0;
}

void OsdWindowPeer::Paint(HDC dc, const RECT& client) {
  MakeFonts();
  const ui::OsdContent& content = window_.Content();
  const auto s = [this](int v) { return dpi::Scale(v, dpi_); };
  const COLORREF back = highContrast_ ? GetSysColor(COLOR_WINDOW) : Background;
  const COLORREF text = highContrast_ ? GetSysColor(COLOR_WINDOWTEXT) : Foreground;
  const COLORREF fill = highContrast_    ? GetSysColor(COLOR_HIGHLIGHT)
                        : content.Silent ? SilentFill
                                         : Fill;
  const COLORREF track = highContrast_ ? back : Track;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;

  FillBox(dc, 0, 0, width, height, back);
  // Under high contrast a frame sets the display off whatever lies below it.
  if (highContrast_) FrameBox(dc, 0, 0, width, height, std::max(1, s(1)), text);
  SetBkMode(dc, TRANSPARENT);

  DrawSpeaker(dc, s(Padding), s(TitleTop + 4), s(SignSize), content.Volume, content.Silent, text);

  const int valueLeft = width - s(Padding + ValueWidth);
  const int top = s(TitleTop);
  const int bottom = s(TitleTop + TitleHeight + DetailHeight);
  if (content.Detail.empty()) {
    DrawText(dc, titleFont_, text, content.Title, {s(TextLeft), top, valueLeft, bottom},
             DT_LEFT | DT_VCENTER);
  } else {
    DrawText(dc, titleFont_, text, content.Title,
             {s(TextLeft), top, valueLeft, s(TitleTop + TitleHeight)}, DT_LEFT | DT_VCENTER);
    DrawText(dc, detailFont_, text, content.Detail,
             {s(TextLeft), s(TitleTop + TitleHeight), valueLeft, bottom}, DT_LEFT | DT_VCENTER);
  }
  const bool balance = content.Shows == ui::OsdContent::Kind::Balance;
  HFONT valueFont = valueFont_;
  HFONT balanceFont = nullptr;
  if (balance) valueFont = balanceFont = MakeFont(BalanceFontHeight, FW_BOLD, dpi_);
  DrawText(dc, valueFont, text, content.Value, {valueLeft, top, width - s(Padding), bottom},
           DT_RIGHT | DT_VCENTER);
  if (balanceFont) DeleteObject(balanceFont);

  // The bar: the level from the left, or the balance from the centre towards the louder side.
  const int left = s(Padding);
  const int right = width - s(Padding);
  const int barTop = s(BarTop);
  const int barBottom = barTop + s(BarHeight);
  const int line = std::max(1, s(1));
  FillBox(dc, left, barTop, right, barBottom, track);
  if (balance) {
    const int centre = (left + right) / 2;
    const int end =
        centre + MulDiv(std::clamp(content.Balance, -100, 100), (right - left) / 2, 100);
    FillBox(dc, std::min(centre, end), barTop, std::max(centre, end), barBottom, fill);
    FillBox(dc, centre - line, barTop - s(3), centre + line, barBottom + s(3), text);
    FillBox(dc, end - s(2), barTop - s(3), end + s(2), barBottom + s(3), fill);
  } else {
    const int end = left + MulDiv(std::clamp(content.Volume, 0, 100), right - left, 100);
    // Under high contrast a silent line's level shows hollow: no colour to grey it with.
    if (!(highContrast_ && content.Silent))
      FillBox(dc, left, barTop, end, barBottom, fill);
    else
      FrameBox(dc, left, barTop, end, barBottom, line, fill);
  }
  if (highContrast_) FrameBox(dc, left, barTop, right, barBottom, line, text);
}

LRESULT CALLBACK OsdWindowPeer::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<OsdWindowPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCHITTEST:
      // Clicks go to whatever lies below, also where the extended style alone does not do it.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      if (self && dc) {
        // Drawn off screen first: an update in place must not flicker.
        HDC buffer = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
        if (buffer && bitmap) {
          HGDIOBJ old = SelectObject(buffer, bitmap);
          self->Paint(buffer, client);
          BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
          SelectObject(buffer, old);
        } else {
          self->Paint(dc, client);
        }
        if (bitmap) DeleteObject(bitmap);
        if (buffer) DeleteDC(buffer);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DPICHANGED:
      // Its place and size are set for the monitor each time it appears, not by the system.
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace win32
