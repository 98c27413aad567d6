/*
 * Passes a command's arguments to an already running program and collects its reply. SendToRunning
 * finds candidate windows by class name and sends each the encoded request by WM_COPYDATA, naming
 * a message-only window as the sender. The program answers with a WM_COPYDATA of its own, which
 * ReplyProc decodes into the Waiting on SendToRunning's stack. That reply has to arrive while the
 * send is still waiting, because the result is read as soon as it returns. Helpers report
 * elevation and the program's mutex, and write text to a console or a pipe.
 */
#include "win32/companion/channel.h"

#include "win32/peers/formpeer.h"
#include "win32/text/text.h"

namespace win32 {

namespace {

constexpr wchar_t ReplyClass[] = L"Lorvanquil.Reply";

std::vector<HWND> ProgramWindows() {
  std::vector<HWND> windows;
  EnumWindows(
      [](HWND hwnd, LPARAM found) -> BOOL {
        wchar_t name[64] = L"";
        GetClassNameW(hwnd, name, 64);
        if (lstrcmpW(name, FormPeer::ClassName()) == 0)
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(hwnd);
        // TRUE keeps the enumeration going, since several forms can share the class and the caller
        // tries them in turn.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// The reply window's state: the window the request went to, and what came back from it.
struct Waiting {
  HWND Target = nullptr;
  std::optional<script::Reply> Reply;
  // Set when a reply came but was too large or could not be decoded, which gives a different error
  // from no reply at all.
  bool Malformed = false;
};

LRESULT CALLBACK ReplyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    // Null until MakeReplyWindow stores the pointer, so messages sent during creation find no
    // state.
    auto* waiting = reinterpret_cast<Waiting*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Only the window asked may answer, once, with a reply's tag.
    if (!waiting || reinterpret_cast<HWND>(wParam) != waiting->Target || !data ||
        data->dwData != script::ReplyTag || waiting->Reply)
      return FALSE;
    if (data->cbData > script::MaxReplyBytes || (data->cbData && !data->lpData)) {
      waiting->Malformed = true;
      return FALSE;
    }
    // The sender's buffer is valid only while this message is handled, so decoding cannot be put
    // off.
    waiting->Reply =
        script::DecodeReply(std::string_view(static_cast<const char*>(data->lpData), data->cbData));
    if (!waiting->Reply) waiting->Malformed = true;
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeReplyWindow(Waiting& waiting) {
  // Registration runs once per process, and a failure is remembered as well: later calls then
  // return null at once.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ReplyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = ReplyClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  HWND hwnd = CreateWindowExW(0, ReplyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  // The window keeps a bare pointer, so the Waiting must outlive it; SendToRunning destroys the
  // window before its own Waiting goes out of scope.
  if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&waiting));
  return hwnd;
}

// Failures count as Answered too, so they are not mistaken for NoProgram, on which the companion
// does the job itself.
Delivery Answer(script::Exit code, std::string error) {
  return {Delivery::Kind::Answered, {code, {}, std::move(error)}};
}

}  // namespace

std::optional<bool> ProcessElevated(DWORD processId) {
  HANDLE process = processId == GetCurrentProcessId()
                       ? GetCurrentProcess()
                       : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return std::nullopt;
  std::optional<bool> elevated;
  HANDLE token = nullptr;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
      elevated = elevation.TokenIsElevated != 0;
    CloseHandle(token);
  }
  // GetCurrentProcess returns a constant pseudo-handle that needs no closing; only a handle from
  // OpenProcess does.
  if (process != GetCurrentProcess()) CloseHandle(process);
  return elevated;
}

bool ProgramMarkerPresent(const char* name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, AnsiToWide(name).c_str());
  if (mutex) {
    // A handle left open would keep the mutex alive after the program had ended, and the marker
    // would still seem present.
    CloseHandle(mutex);
    return true;
  }
  // One this process may not open is there all the same.
  return GetLastError() == ERROR_ACCESS_DENIED;
}

Delivery SendToRunning(const std::vector<std::string>& arguments,
                       const std::function<std::optional<bool>(DWORD)>& elevated, DWORD timeoutMs) {
  const std::vector<HWND> windows = ProgramWindows();
  if (windows.empty()) return {};
  const std::optional<std::string> request = script::EncodeRequest(arguments);
  if (!request) return Answer(script::Exit::BadUsage, "the command is too long");

  const std::optional<bool> own = elevated(GetCurrentProcessId());
  Waiting waiting;
  HWND replyWindow = MakeReplyWindow(waiting);
  if (!replyWindow) return Answer(script::Exit::Refused, "Windows gave no window for the reply");
  // This result stands if every window fails to respond in time or declines the request.
  Delivery delivery = Answer(script::Exit::NotAnswering, "Lorvanquil does not answer");
  for (HWND window : windows) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const std::optional<bool> theirs = elevated(processId);
    // Elevation is compared only when both sides are known. Otherwise the send is tried, and a
    // refusal by Windows is caught below.
    if (own && theirs && *own != *theirs) {
      delivery = Answer(script::Exit::Refused,
                        *theirs ? "Lorvanquil runs as administrator and this command does not: "
                                  "run the command as administrator too"
                                : "this command runs as administrator and Lorvanquil does not: "
                                  "run the command without administrator rights");
      break;
    }
    COPYDATASTRUCT data{};
    data.dwData = script::RequestTag;
    data.cbData = static_cast<DWORD>(request->size());
    data.lpData = const_cast<char*>(request->data());
    // Reset before each send, because ReplyProc runs inside it. The new target also turns away a
    // late reply from a window tried earlier.
    waiting = {window, std::nullopt, false};
    DWORD_PTR taken = 0;
    // A timed-out send need not set an error code, and a stale ERROR_ACCESS_DENIED would be
    // misread as a refusal.
    SetLastError(0);
    if (!SendMessageTimeoutW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(replyWindow),
                             reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, timeoutMs,
                             &taken)) {
      // The system's message filter keeps a process from sending up to an elevated one.
      if (GetLastError() == ERROR_ACCESS_DENIED) {
        delivery = Answer(script::Exit::Refused,
                          "Windows refused the command to Lorvanquil, which runs as "
                          "administrator: run the command as administrator too");
        break;
      }
      // The time limit applies per window: at 10000 ms, two windows that both use it up take about
      // 20 seconds.
      continue;
    }
    // A form that is not the program's main window takes no requests.
    if (!taken) continue;
    if (waiting.Reply) {
      delivery = {Delivery::Kind::Answered, *waiting.Reply};
    } else {
      delivery = Answer(script::Exit::NotAnswering,
                        waiting.Malformed ? "Lorvanquil's reply could not be read"
                                          : "Lorvanquil took the command but sent no reply");
    }
    // Once a window has taken the request no other is tried, even without a readable reply, or the
    // command could run twice.
    break;
  }
  DestroyWindow(replyWindow);
  return delivery;
}

void WriteText(HANDLE stream, const std::string& ansi) {
  if (ansi.empty() || !stream || stream == INVALID_HANDLE_VALUE) return;
  const std::wstring wide = AnsiToWide(ansi);
  DWORD mode = 0;
  DWORD written = 0;
  // This call succeeds only for a console handle, which makes it the test for one; the mode itself
  // is not used.
  if (GetConsoleMode(stream, &mode)) {
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // The first call only measures. As the length is passed explicitly, no terminating null is
  // counted: three characters, one of them é, give 4 bytes.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  WriteFile(stream, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

}  // namespace win32
