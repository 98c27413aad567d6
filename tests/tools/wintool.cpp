// wintool: inspects and drives windows of other programs in the same Wine prefix, for the
// end-to-end shell tests (message box text is only readable from inside Wine).
//
//   wintool msgbox-text <caption> [timeout_ms]     print the text of a message box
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
//   wintool text <class>                           print the window's title
//   wintool show <class>                           show the window (for a screenshot)
//   wintool focus                                  print "<class> <id> <text>" of the focused
//                                                  window of the foreground thread
//   wintool hotkey-hold <modifiers> <vk> <ms>      hold a hot key for ms (another program's);
//                                                  its hidden window is titled "hotkey holder"
//   wintool tree-selection <class>                 print "<image> <path>" of the selected item
//                                                  of the window's tree view, the path's
//                                                  node texts joined by " / "
//   wintool thumb                                  print "<x> <y>", the screen centre of the
//                                                  thumb of the focused trackbar
//   wintool windows <class>                        print the handle of each top-level window
//                                                  of the class, one a line
//   wintool close-window <hwnd>                    post WM_CLOSE to that window
//   wintool list <pattern>                         print the names a folder search returns, in
//                                                  its order ("." and ".." left out); menus
//                                                  built from a folder follow this order
//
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
      "       wintool text <class>\n"
      "       wintool show <class>\n"
      "       wintool focus\n"
      "       wintool hotkey-hold <modifiers> <vk> <ms>\n"
      "       wintool tree-selection <class>\n"
      "       wintool thumb\n"
      "       wintool windows <class>\n"
      "       wintool close-window <hwnd>\n"
      "       wintool list <pattern>\n";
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

HWND wait_for_window(const wchar_t* cls, const wchar_t* caption, DWORD timeout_ms,
                     bool need_visible) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    HWND h = find_window(cls, caption);
    if (h && (!need_visible || IsWindowVisible(h))) return h;
    if (GetTickCount64() >= deadline) return nullptr;
    Sleep(kPollMs);
  }
}

bool wait_until_gone(HWND h, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (IsWindow(h)) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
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

// A dialog exists before WM_INITDIALOG has filled in its text; it is shown only afterwards.
HWND find_msgbox(const wchar_t* caption, DWORD timeout_ms) {
  HWND box = wait_for_window(L"#32770", caption, timeout_ms, true);
  if (!box) error(std::wstring(L"no message box with caption \"") + caption + L"\"");
  return box;
}

int cmd_msgbox_text(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 4) return usage();
  auto timeout = parse_timeout(argc, argv, 3);
  if (!timeout) return usage();
  HWND box = find_msgbox(argv[2], *timeout);
  if (!box) return 1;
  HWND text = msgbox_text_control(box);
  if (!text) {
    error(L"message box has no text control");
    return 1;
  }
  auto s = window_text(text);
  if (!s) {
    error(L"WM_GETTEXT failed");
    return 1;
  }
  print_line(to_utf8(crlf_to_lf(*s)));
  return 0;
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
  const ULONGLONG deadline = GetTickCount64() + *timeout;
  while (find_window(argv[2], nullptr)) {
    if (GetTickCount64() >= deadline) {
      error(std::wstring(L"window of class \"") + argv[2] + L"\" still exists");
      return 1;
    }
    Sleep(kPollMs);
  }
  return 0;
}

int cmd_text(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  HWND h = find_window(argv[2], nullptr);
  if (!h) {
    error(std::wstring(L"no window of class \"") + argv[2] + L"\"");
    return 1;
  }
  const auto text = window_text(h);
  if (!text) return 1;
  print_line(to_utf8(*text));
  return 0;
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

int cmd_focus(int argc, wchar_t**) {
  if (argc != 2) return usage();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(0, &info) || !info.hwndFocus) {
    error(L"no window has the focus");
    return 1;
  }
  wchar_t cls[128] = L"";
  GetClassNameW(info.hwndFocus, cls, 128);
  wchar_t text[256] = L"";
  SendMessageTimeoutW(info.hwndFocus, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, kSendTimeoutMs, nullptr);
  print_line(to_utf8(cls) + " " + std::to_string(GetDlgCtrlID(info.hwndFocus)) + " " +
             to_utf8(text));
  return 0;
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

int cmd_tree_selection(int argc, wchar_t** argv) {
  if (argc != 3) return usage();
  HWND form = find_window(argv[2], nullptr);
  HWND tree = form ? find_child(form, WC_TREEVIEWW) : nullptr;
  if (!tree) {
    error(L"no tree view");
    return 1;
  }
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) {
    error(L"no item is selected");
    return 1;
  }
  constexpr int kTextChars = 256;
  RemoteBlock block(tree, sizeof(TVITEMW) + kTextChars * sizeof(wchar_t));
  if (!block.Valid()) {
    error(L"cannot reach the tree's process");
    return 1;
  }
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
        !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.Address()))) {
      error(L"cannot read a tree item");
      return 1;
    }
    // The structure, then its text, come back from the same block.
    struct {
      TVITEMW item;
      wchar_t text[kTextChars];
    } back{};
    if (!block.Read(&back, sizeof back)) {
      error(L"cannot read a tree item");
      return 1;
    }
    back.text[kTextChars - 1] = L'\0';
    const std::wstring text = back.text;
    if (node == item) image = back.item.iImage;
    path = path.empty() ? text : text + L" / " + path;
  }
  print_line(std::to_string(image) + " " + to_utf8(path));
  return 0;
}

int cmd_thumb(int argc, wchar_t**) {
  if (argc != 2) return usage();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  wchar_t cls[64] = L"";
  if (!GetGUIThreadInfo(0, &info) || !info.hwndFocus || !GetClassNameW(info.hwndFocus, cls, 64) ||
      std::wstring_view(cls) != TRACKBAR_CLASSW) {
    error(L"the focused window is not a trackbar");
    return 1;
  }
  RemoteBlock block(info.hwndFocus, sizeof(RECT));
  RECT r{};
  if (!block.Valid()) {
    error(L"cannot reach the trackbar's process");
    return 1;
  }
  SendMessageW(info.hwndFocus, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(block.Address()));
  if (!block.Read(&r, sizeof r)) {
    error(L"cannot read the thumb's place");
    return 1;
  }
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(info.hwndFocus, &centre);
  print_line(std::to_string(centre.x) + " " + std::to_string(centre.y));
  return 0;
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
  return usage();
}
