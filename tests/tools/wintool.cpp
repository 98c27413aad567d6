// wintool: inspects and drives windows of other programs in the same Wine prefix, for the
// end-to-end shell tests (message box text is only readable from inside Wine).
//
//   wintool msgbox-text <caption> [timeout_ms]     print the text of a message box, once the
//                                                  box is shown and its text can be read
//   wintool msgbox-ok <caption> [timeout_ms]       press its OK button, wait until it closes
//   wintool find <class> [caption]                 print "<hwnd> visible|hidden"
//   wintool close <class>                          post WM_CLOSE
//   wintool post <class> <msg> <wparam> <lparam>   PostMessage; numbers decimal or 0x hex
//   wintool end-session <class>                    the log-off as Windows sends it: sends
//                                                  WM_QUERYENDSESSION, prints "query <answer>",
//                                                  then sends WM_ENDSESSION (TRUE when the
//                                                  answer was TRUE) and returns once it is
//                                                  handled
//   wintool wait-gone <class> [timeout_ms]         wait until no such window exists
//   wintool text <class> [timeout_ms]              print the window's title, once it answers
//   wintool show <class>                           show the window (for a screenshot)
//   wintool focus [timeout_ms]                     print "<class> <id> <text>" of the focused
//                                                  window of the foreground thread
//   wintool hotkey-hold <modifiers> <vk> <ms>      hold a hot key for ms (another program's);
//                                                  its hidden window is titled "hotkey holder"
//   wintool tree-selection <class> [timeout_ms]    print "<image> <path>" of the selected item
//                                                  of the window's tree view, the path's
//                                                  node texts joined by " / "
//   wintool thumb [timeout_ms]                     print "<x> <y>", the screen centre of the
//                                                  thumb of the focused trackbar
//   wintool idle <class> [timeout_ms]              wait until every process with a window of
//                                                  the class has finished its start: it waits
//                                                  for input with none pending
//   wintool volume-slider <class> <op> <n> [timeout_ms]
//                                                  until the position of the window's volume
//                                                  slider (its trackbar whose range ends at
//                                                  100) compares so with n (op: lt le eq ge
//                                                  gt); prints the position
//   wintool foreground [timeout_ms]                print the title of the foreground window,
//                                                  the one the keyboard types into
//   wintool visible <class>                        succeed when a top-level window of the
//                                                  class is visible
//   wintool rect <class>                           print "<left> <top> <width> <height>" of
//                                                  the first visible top-level window of the
//                                                  class, in screen pixels
//   wintool windows <class>                        print the handle of each top-level window
//                                                  of the class, one a line
//   wintool close-window <hwnd>                    post WM_CLOSE to that window
//   wintool list <pattern>                         print the names a folder search returns, in
//                                                  its order ("." and ".." left out); menus
//                                                  built from a folder follow this order
//   wintool front <title> [<exe> <command> ...]    show a window titled so and bring it to the
//                                                  front; with <exe>, start it as a child
//                                                  process with the command and the window's
//                                                  handle after it; runs until the window closes
//   wintool hosted <hwnd>                          put a child window into that window (another
//                                                  process's), as a frame hosts a store app;
//                                                  runs until it is gone
//   wintool stay <hwnd>                            run, windowless, until that window is gone
//   wintool limited <exe> [argument...]            run the program with the limited token linked
//                                                  to this process's (not as administrator);
//                                                  exits with its exit code
//
// The readers (msgbox-text, text, focus, tree-selection, thumb) ask again until their answer is
// there or the time is up (default 5 s): a window exists before its contents do.
// Exit status: 0 success, 1 window not found / action failed, 2 bad usage.
// Output is UTF-8 with "\n" line ends. A window is looked up among top-level windows first,
// then among message-only windows, since a program's hidden window may be either.

#include <windows.h>

#include <commctrl.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr DWORD kPollMs = 50;
constexpr DWORD kDefaultTimeoutMs = 5000;
// Without a window manager Wine waits 2 s for the WM to withdraw a closing dialog.
constexpr DWORD kCloseWaitMs = 5000;
constexpr DWORD kClickRetryMs = 3000;
constexpr UINT kSendTimeoutMs = 2000;

std::string to_utf8(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

void print_line(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void error(std::wstring_view what) {
  std::string s = "wintool: " + to_utf8(what) + "\n";
  std::fwrite(s.data(), 1, s.size(), stderr);
}

int usage() {
  static const char text[] =
      "usage: wintool msgbox-text <caption> [timeout_ms]\n"
      "       wintool msgbox-ok <caption> [timeout_ms]\n"
      "       wintool find <class> [caption]\n"
      "       wintool close <class>\n"
      "       wintool post <class> <msg> <wparam> <lparam>\n"
      "       wintool end-session <class>\n"
      "       wintool wait-gone <class> [timeout_ms]\n"
      "       wintool text <class> [timeout_ms]\n"
      "       wintool show <class>\n"
      "       wintool focus [timeout_ms]\n"
      "       wintool hotkey-hold <modifiers> <vk> <ms>\n"
      "       wintool tree-selection <class> [timeout_ms]\n"
      "       wintool thumb [timeout_ms]\n"
      "       wintool windows <class>\n"
      "       wintool close-window <hwnd>\n"
      "       wintool list <pattern>\n"
      "       wintool idle <class> [timeout_ms]\n"
      "       wintool foreground [timeout_ms]\n"
      "       wintool visible <class>\n"
      "       wintool rect <class>\n"
      "       wintool volume-slider <class> <op> <n> [timeout_ms]\n";
  std::fwrite(text, 1, sizeof text - 1, stderr);
  return 2;
}

// Decimal (optionally negative) or 0x hex; the whole argument must be a number.
std::optional<long long> parse_number(const wchar_t* s) {
  if (!s || !*s) return std::nullopt;
  wchar_t* end = nullptr;
  long long v = 0;
  if (s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) {
    if (!s[2]) return std::nullopt;
    v = static_cast<long long>(wcstoull(s + 2, &end, 16));
  } else {
    v = wcstoll(s, &end, 10);
  }
  if (*end != L'\0') return std::nullopt;
  return v;
}

std::optional<DWORD> parse_timeout(int argc, wchar_t** argv, int index) {
  if (argc <= index) return kDefaultTimeoutMs;
  auto v = parse_number(argv[index]);
  if (!v || *v < 0 || *v > 0x7fffffffLL) return std::nullopt;
  return static_cast<DWORD>(*v);
}

HWND find_window(const wchar_t* cls, const wchar_t* caption) {
  if (HWND h = FindWindowExW(nullptr, nullptr, cls, caption)) return h;
  return FindWindowExW(HWND_MESSAGE, nullptr, cls, caption);
}

// Asks until the answer is yes or the time is up; the one wait every command shares.
template <class Done>
bool poll_until(DWORD timeout_ms, Done done) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
}

HWND wait_for_window(const wchar_t* cls, const wchar_t* caption, DWORD timeout_ms,
                     bool need_visible) {
  HWND h = nullptr;
  const bool found = poll_until(timeout_ms, [&] {
    h = find_window(cls, caption);
    return h && (!need_visible || IsWindowVisible(h));
  });
  return found ? h : nullptr;
}

bool wait_until_gone(HWND h, DWORD timeout_ms) {
  return poll_until(timeout_ms, [h] { return !IsWindow(h); });
}

// WM_GETTEXT through a timeout, so a hung target cannot hang the test.
std::optional<std::wstring> window_text(HWND h) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &len))
    return std::nullopt;
  std::wstring buf(len + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &got))
    return std::nullopt;
  buf.resize(got);
  return buf;
}

// The message text is the static with id 0xFFFF; skip any icon static that shares the id.
HWND msgbox_text_control(HWND box) {
  for (HWND c = FindWindowExW(box, nullptr, L"Static", nullptr); c;
       c = FindWindowExW(box, c, L"Static", nullptr)) {
    if ((GetDlgCtrlID(c) & 0xFFFF) != 0xFFFF) continue;
    if ((GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    return c;
  }
  return nullptr;
}

// Shell tests compare lines: message box text uses CRLF line breaks.
std::wstring crlf_to_lf(std::wstring s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n') continue;
    out.push_back(s[i]);
  }
  return out;
}

// What a reader found: the answer, or why there is none yet.
struct Reading {
  std::optional<std::string> answer;
  std::wstring why;
};
Reading Found(std::string answer) {
  return {std::move(answer), {}};
}
Reading Missing(std::wstring why) {
  return {std::nullopt, std::move(why)};
}

// Reads until there is an answer or the time is up; prints the answer, or the last reason there
// was none. A window is there before its contents: a box before its text, a form before its
// title, a tree before its selection.
template <class Read>
int print_when_read(DWORD timeout_ms, Read read) {
  Reading reading;
  if (poll_until(timeout_ms, [&] {
        reading = read();
        return reading.answer.has_value();
      })) {
    print_line(*reading.answer);
    return 0;
  }
  error(reading.why);
  return 1;
}

std::wstring no_msgbox_reason(const wchar_t* caption) {
  return std::wstring(L"no message box with caption \"") + caption + L"\"";
}

// A dialog exists before WM_INITDIALOG has filled in its text; it is shown only afterwards.
HWND visible_msgbox(const wchar_t* caption) {
  HWND box = find_window(L"#32770", caption);
  return box && IsWindowVisible(box) ? box : nullptr;
}

HWND find_msgbox(const wchar_t* caption, DWORD timeout_ms) {
  HWND box = wait_for_window(L"#32770", caption, timeout_ms, true);
  if (!box) error(no_msgbox_reason(caption));
  return box;
}

int cmd_msgbox_text(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  auto timeout = parse_timeout(argc, argv, 3);
  if (!timeout) return usage();
  const wchar_t* caption = argv[2];
  return print_when_read(*timeout, [caption]() -> Reading {
    HWND box = visible_msgbox(caption);
    if (!box) return Missing(no_msgbox_reason(caption));
    HWND text = msgbox_text_control(box);
    if (!text) return Missing(L"message box has no text control");
    auto s = window_text(text);
    if (!s) return Missing(L"WM_GETTEXT failed");
    if (s->empty()) return Missing(L"the message box has no text yet");
    return Found(to_utf8(crlf_to_lf(*s)));
  });
}

int cmd_msgbox_ok(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  auto timeout = parse_timeout(argc, argv, 3);
  if (!timeout) return usage();
  HWND box = find_msgbox(argv[2], *timeout);
  if (!box) return 1;
  HWND ok = GetDlgItem(box, IDOK);
  if (!ok) {
    error(L"message box has no OK button");
    return 1;
  }
  // Posted, so a program that reacts by opening something modal cannot block us.
  PostMessageW(ok, BM_CLICK, 0, 0);
  if (wait_until_gone(box, kClickRetryMs)) return 0;
  // BM_CLICK can be ignored while the dialog is not active; the command it would send works.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  if (wait_until_gone(box, kCloseWaitMs - kClickRetryMs)) return 0;
  error(L"message box did not close");
  return 1;
}

int cmd_find(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  HWND h = find_window(argv[2], argc == 4 ? argv[3] : nullptr);
  if (!h) {
    error(std::wstring(L"no window of class \"") + argv[2] + L"\"");
    return 1;
  }
  print_line(std::to_string(reinterpret_cast<uintptr_t>(h)) +
             (IsWindowVisible(h) ? " visible" : " hidden"));
  return 0;
}

int cmd_close(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  HWND h = find_window(argv[2], nullptr);
  if (!h) {
    error(std::wstring(L"no window of class \"") + argv[2] + L"\"");
    return 1;
  }
  if (!PostMessageW(h, WM_CLOSE, 0, 0)) {
    error(L"PostMessage failed");
    return 1;
  }
  return 0;
}

int cmd_post(int argc, wchar_t** argv) {
  if (argc != 6) return usage();
  auto msg = parse_number(argv[3]);
  auto wp = parse_number(argv[4]);
  auto lp = parse_number(argv[5]);
  if (!msg || !wp || !lp || *msg < 0 || *msg > 0xFFFFFFFFLL) return usage();
  HWND h = find_window(argv[2], nullptr);
  if (!h) {
    error(std::wstring(L"no window of class \"") + argv[2] + L"\"");
    return 1;
  }
  if (!PostMessageW(h, static_cast<UINT>(*msg), static_cast<WPARAM>(*wp),
                    static_cast<LPARAM>(*lp))) {
    error(L"PostMessage failed");
    return 1;
  }
  return 0;
}

int cmd_end_session(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  HWND h = find_window(argv[2], nullptr);
  if (!h) {
    error(std::wstring(L"no window of class \"") + argv[2] + L"\"");
    return 1;
  }
  // Sent, not posted, as Windows does: the window answers from whatever loop it is in, a
  // message box's included. The save may take a moment on a loaded machine.
  constexpr UINT kEndSessionMs = 20000;
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kEndSessionMs,
                           &answer)) {
    error(L"WM_QUERYENDSESSION was not answered");
    return 1;
  }
  print_line("query " + std::to_string(answer));
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(h, WM_ENDSESSION, answer ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL,
                           kEndSessionMs, &ignored)) {
    error(L"WM_ENDSESSION was not handled");
    return 1;
  }
  return 0;
}

int cmd_wait_gone(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  auto timeout = parse_timeout(argc, argv, 3);
  if (!timeout) return usage();
  const wchar_t* cls = argv[2];
  if (poll_until(*timeout, [cls] { return !find_window(cls, nullptr); })) return 0;
  error(std::wstring(L"window of class \"") + cls + L"\" still exists");
  return 1;
}

int cmd_text(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  auto timeout = parse_timeout(argc, argv, 3);
  if (!timeout) return usage();
  const wchar_t* cls = argv[2];
  return print_when_read(*timeout, [cls]() -> Reading {
    HWND h = find_window(cls, nullptr);
    if (!h) return Missing(std::wstring(L"no window of class \"") + cls + L"\"");
    const auto text = window_text(h);
    if (!text) return Missing(L"WM_GETTEXT failed");
    if (text->empty()) return Missing(L"the window has no title yet");
    return Found(to_utf8(*text));
  });
}

int cmd_show(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  HWND h = find_window(argv[2], nullptr);
  if (!h) {
    error(std::wstring(L"no window of class \"") + argv[2] + L"\"");
    return 1;
  }
  ShowWindow(h, SW_SHOWNORMAL);
  return 0;
}

int cmd_focus(int argc, wchar_t** argv) {
  if (argc > 3) return usage();
  auto timeout = parse_timeout(argc, argv, 2);
  if (!timeout) return usage();
  return print_when_read(*timeout, []() -> Reading {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(0, &info) || !info.hwndFocus) return Missing(L"no window has the focus");
    wchar_t cls[128] = L"";
    GetClassNameW(info.hwndFocus, cls, 128);
    wchar_t text[256] = L"";
    SendMessageTimeoutW(info.hwndFocus, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, kSendTimeoutMs, nullptr);
    return Found(to_utf8(cls) + " " + std::to_string(GetDlgCtrlID(info.hwndFocus)) + " " +
                 to_utf8(text));
  });
}

int cmd_hotkey_hold(int argc, wchar_t** argv) {
  if (argc != 5) return usage();
  const auto modifiers = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
  const auto key = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
  const DWORD ms = std::wcstoul(argv[4], nullptr, 0);
  HWND h = CreateWindowExW(0, L"STATIC", L"hotkey holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!h) {
    error(L"CreateWindow failed");
    return 1;
  }
  if (!RegisterHotKey(h, 1, modifiers, key)) {
    error(L"RegisterHotKey failed");
    DestroyWindow(h);
    return 1;
  }
  print_line("held");
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end && IsWindow(h)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_CLOSE) DestroyWindow(h);
      DispatchMessageW(&msg);
    }
  }
  if (IsWindow(h)) {
    UnregisterHotKey(h, 1);
    DestroyWindow(h);
  }
  return 0;
}

// A block of memory inside the process that owns a window, for the messages whose arguments
// point at a structure: a pointer of ours would mean nothing there.
class RemoteBlock {
 public:
  RemoteBlock(HWND owner, SIZE_T size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(owner, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_)
      address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBlock() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  bool Valid() const { return address_ != nullptr; }
  void* Address() const { return address_; }
  bool Write(const void* data, SIZE_T size) {
    return size <= size_ && WriteProcessMemory(process_, address_, data, size, nullptr);
  }
  bool Read(void* data, SIZE_T size) {
    return size <= size_ && ReadProcessMemory(process_, address_, data, size, nullptr);
  }

 private:
  SIZE_T size_;
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

HWND find_child(HWND parent, const wchar_t* cls) {
  return FindWindowExW(parent, nullptr, cls, nullptr);
}

// The path ("a / b / c") and image of the tree's selected item; missing while none is selected.
Reading tree_selection(const wchar_t* cls) {
  HWND form = find_window(cls, nullptr);
  HWND tree = form ? find_child(form, WC_TREEVIEWW) : nullptr;
  if (!tree) return Missing(L"no tree view");
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return Missing(L"no item is selected");
  constexpr int kTextChars = 256;
  RemoteBlock block(tree, sizeof(TVITEMW) + kTextChars * sizeof(wchar_t));
  if (!block.Valid()) return Missing(L"cannot reach the tree's process");
  auto* remoteText =
      reinterpret_cast<wchar_t*>(static_cast<char*>(block.Address()) + sizeof(TVITEMW));
  std::wstring path;
  int image = -1;
  for (HTREEITEM node = item; node;
       node = reinterpret_cast<HTREEITEM>(
           SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(node)))) {
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_HANDLE;
    tv.hItem = node;
    tv.pszText = remoteText;
    tv.cchTextMax = kTextChars;
    if (!block.Write(&tv, sizeof tv) ||
        !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.Address())))
      return Missing(L"cannot read a tree item");
    // The structure, then its text, come back from the same block.
    struct {
      TVITEMW item;
      wchar_t text[kTextChars];
    } back{};
    if (!block.Read(&back, sizeof back)) return Missing(L"cannot read a tree item");
    back.text[kTextChars - 1] = L'\0';
    const std::wstring text = back.text;
    if (node == item) image = back.item.iImage;
    path = path.empty() ? text : text + L" / " + path;
  }
  return Found(std::to_string(image) + " " + to_utf8(path));
}

int cmd_tree_selection(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  auto timeout = parse_timeout(argc, argv, 3);
  if (!timeout) return usage();
  const wchar_t* cls = argv[2];
  return print_when_read(*timeout, [cls] { return tree_selection(cls); });
}

// The screen centre of the focused trackbar's thumb; missing while no trackbar has the focus.
Reading thumb_centre() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  wchar_t cls[64] = L"";
  if (!GetGUIThreadInfo(0, &info) || !info.hwndFocus || !GetClassNameW(info.hwndFocus, cls, 64) ||
      std::wstring_view(cls) != TRACKBAR_CLASSW)
    return Missing(L"the focused window is not a trackbar");
  RemoteBlock block(info.hwndFocus, sizeof(RECT));
  RECT r{};
  if (!block.Valid()) return Missing(L"cannot reach the trackbar's process");
  SendMessageW(info.hwndFocus, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(block.Address()));
  if (!block.Read(&r, sizeof r)) return Missing(L"cannot read the thumb's place");
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(info.hwndFocus, &centre);
  return Found(std::to_string(centre.x) + " " + std::to_string(centre.y));
}

int cmd_thumb(int argc, wchar_t** argv) {
  if (argc > 3) return usage();
  auto timeout = parse_timeout(argc, argv, 2);
  if (!timeout) return usage();
  return print_when_read(*timeout, thumb_centre);
}

// Every process with a top-level window of the class has finished its start: WaitForInputIdle
// returns once the process's thread waits for input with none pending, which a start that is
// still at work never does, even while it answers messages sent to it.
int cmd_idle(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  auto timeout = parse_timeout(argc, argv, 3);
  if (!timeout) return usage();
  const ULONGLONG deadline = GetTickCount64() + *timeout;
  if (!wait_for_window(argv[2], nullptr, *timeout, false)) {
    error(std::wstring(L"no window of class \"") + argv[2] + L"\"");
    return 1;
  }
  for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, argv[2], nullptr)) != nullptr;) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!process) continue;  // it ended meanwhile
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD waited = WaitForInputIdle(process, left);
    CloseHandle(process);
    if (waited != 0) {
      error(L"the process of window " + std::to_wstring(reinterpret_cast<uintptr_t>(h)) +
            L" did not finish its start (" + std::to_wstring(waited) + L")");
      return 1;
    }
  }
  return 0;
}

std::optional<bool (*)(int, int)> comparison(std::wstring_view op) {
  if (op == L"lt") return [](int a, int b) { return a < b; };
  if (op == L"le") return [](int a, int b) { return a <= b; };
  if (op == L"eq") return [](int a, int b) { return a == b; };
  if (op == L"ge") return [](int a, int b) { return a >= b; };
  if (op == L"gt") return [](int a, int b) { return a > b; };
  return std::nullopt;
}

HWND volume_slider(HWND form) {
  HWND found = nullptr;
  EnumChildWindows(
      form,
      [](HWND child, LPARAM result) -> BOOL {
        wchar_t cls[64] = L"";
        GetClassNameW(child, cls, 64);
        if (std::wstring_view(cls) != TRACKBAR_CLASSW ||
            SendMessageW(child, TBM_GETRANGEMAX, 0, 0) != 100)
          return TRUE;
        *reinterpret_cast<HWND*>(result) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The slider holds what the program set last, hidden or not; a ramp a button is held for is
// seen step by step, with no change notification that Wine's mixer would have to send.
int cmd_volume_slider(int argc, wchar_t** argv) {
  if (argc < 5 || argc > 6) return usage();
  const auto compare = comparison(argv[3]);
  const auto wanted = parse_number(argv[4]);
  const auto timeout = parse_timeout(argc, argv, 5);
  if (!compare || !wanted || !timeout) return usage();
  const wchar_t* cls = argv[2];
  const int target = static_cast<int>(*wanted);
  return print_when_read(*timeout, [=]() -> Reading {
    HWND form = find_window(cls, nullptr);
    HWND slider = form ? volume_slider(form) : nullptr;
    if (!slider) return Missing(L"no volume slider");
    DWORD_PTR position = 0;
    if (!SendMessageTimeoutW(slider, TBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &position))
      return Missing(L"the slider does not answer");
    const int value = static_cast<int>(position);
    if (!(*compare)(value, target)) return Missing(L"the slider is at " + std::to_wstring(value));
    return Found(std::to_string(value));
  });
}

int cmd_foreground(int argc, wchar_t** argv) {
  if (argc > 3) return usage();
  auto timeout = parse_timeout(argc, argv, 2);
  if (!timeout) return usage();
  return print_when_read(*timeout, []() -> Reading {
    HWND h = GetForegroundWindow();
    if (!h) return Missing(L"no window is in the foreground");
    const auto text = window_text(h);
    if (!text) return Missing(L"WM_GETTEXT failed");
    return Found(to_utf8(*text));
  });
}

int cmd_visible(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, argv[2], nullptr)) != nullptr;)
    if (IsWindowVisible(h)) return 0;
  return 1;
}

int cmd_rect(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, argv[2], nullptr)) != nullptr;) {
    RECT r{};
    if (!IsWindowVisible(h) || !GetWindowRect(h, &r)) continue;
    print_line(std::to_string(r.left) + " " + std::to_string(r.top) + " " +
               std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    return 0;
  }
  error(std::wstring(L"no visible window of class \"") + argv[2] + L"\"");
  return 1;
}

int cmd_windows(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  int found = 0;
  for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, argv[2], nullptr)) != nullptr; ++found)
    print_line(std::to_string(reinterpret_cast<uintptr_t>(h)));
  return found ? 0 : 1;
}

int cmd_close_window(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  const auto handle = parse_number(argv[2]);
  if (!handle) return usage();
  HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(*handle));
  if (!IsWindow(h) || !PostMessageW(h, WM_CLOSE, 0, 0)) {
    error(L"no such window");
    return 1;
  }
  return 0;
}

int cmd_list(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(argv[2], &found);
  if (search == INVALID_HANDLE_VALUE) return 1;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") print_line(to_utf8(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return 0;
}

// Runs the messages of this thread until window (this process's or another's) is gone.
void RunWhile(HWND window) {
  while (IsWindow(window)) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

LRESULT CALLBACK FrontProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

int cmd_front(int argc, wchar_t** argv) {
  if (argc != 3 && argc < 5) return usage();
  WNDCLASSW cls = {};
  cls.lpfnWndProc = FrontProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"wintool front";
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&cls);
  HWND h = CreateWindowExW(0, cls.lpszClassName, argv[2], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                           320, 200, nullptr, nullptr, cls.hInstance, nullptr);
  if (!h) {
    error(L"CreateWindow failed");
    return 1;
  }
  SetForegroundWindow(h);
  PROCESS_INFORMATION child = {};
  if (argc >= 5) {
    std::wstring command = L"\"" + std::wstring(argv[3]) + L"\"";
    for (int i = 4; i < argc; ++i) command += L" " + std::wstring(argv[i]);
    command += L" " + std::to_wstring(reinterpret_cast<std::uintptr_t>(h));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(argv[3], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child)) {
      error(L"CreateProcess failed");
      DestroyWindow(h);
      return 1;
    }
  }
  RunWhile(h);
  if (child.hProcess) {
    // The child ends once the window is gone; waited for so that it never outlives the test.
    WaitForSingleObject(child.hProcess, kDefaultTimeoutMs);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  return 0;
}

HWND HandleArgument(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(text, nullptr, 0)));
}

int cmd_hosted(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  HWND frame = HandleArgument(argv[2]);
  HWND h = CreateWindowExW(0, L"STATIC", L"hosted", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!h) {
    error(L"CreateWindow failed");
    return 1;
  }
  RunWhile(frame);
  return 0;
}

// The command line after "limited", run with the limited token linked to this process's own (an
// administrator's token under Wine), as Windows runs a program that was not run as administrator.
int cmd_limited(int argc, wchar_t** argv) {
  if (argc < 3) return usage();
  HANDLE own = nullptr;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  HANDLE primary = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own) ||
      !GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size) ||
      !DuplicateTokenEx(linked.LinkedToken, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                        TokenPrimary, &primary)) {
    error(L"no limited token");
    return 1;
  }
  std::wstring line;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessAsUserW(primary, nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &child)) {
    error(L"CreateProcessAsUser failed");
    return 1;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(code);
}

int cmd_stay(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  RunWhile(HandleArgument(argv[2]));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Binary mode: the C runtime would otherwise turn "\n" into "\r\n" for the shell.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (argc < 2) return usage();
  const std::wstring_view cmd = argv[1];
  if (cmd == L"msgbox-text") return cmd_msgbox_text(argc, argv);
  if (cmd == L"msgbox-ok") return cmd_msgbox_ok(argc, argv);
  if (cmd == L"find") return cmd_find(argc, argv);
  if (cmd == L"close") return cmd_close(argc, argv);
  if (cmd == L"post") return cmd_post(argc, argv);
  if (cmd == L"end-session") return cmd_end_session(argc, argv);
  if (cmd == L"wait-gone") return cmd_wait_gone(argc, argv);
  if (cmd == L"text") return cmd_text(argc, argv);
  if (cmd == L"show") return cmd_show(argc, argv);
  if (cmd == L"focus") return cmd_focus(argc, argv);
  if (cmd == L"hotkey-hold") return cmd_hotkey_hold(argc, argv);
  if (cmd == L"tree-selection") return cmd_tree_selection(argc, argv);
  if (cmd == L"thumb") return cmd_thumb(argc, argv);
  if (cmd == L"windows") return cmd_windows(argc, argv);
  if (cmd == L"close-window") return cmd_close_window(argc, argv);
  if (cmd == L"list") return cmd_list(argc, argv);
  if (cmd == L"front") return cmd_front(argc, argv);
  if (cmd == L"hosted") return cmd_hosted(argc, argv);
  if (cmd == L"stay") return cmd_stay(argc, argv);
  if (cmd == L"limited") return cmd_limited(argc, argv);
  if (cmd == L"idle") return cmd_idle(argc, argv);
  if (cmd == L"visible") return cmd_visible(argc, argv);
  if (cmd == L"rect") return cmd_rect(argc, argv);
  if (cmd == L"foreground") return cmd_foreground(argc, argv);
  if (cmd == L"volume-slider") return cmd_volume_slider(argc, argv);
  return usage();
}
