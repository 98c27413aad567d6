/*
 * Keeps an optional log that costs a single test while it is off. Once enabled, lines are stamped
 * and wait in memory until a file is opened, which receives them first and then each new line
 * directly. File and waiting lines share one lock, since callers may be on different threads.
 */
#include "base/diaglog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "base/asciicase.h"

namespace diag {

namespace detail {
bool enabled = false;
}

namespace {

struct LogState {
  std::mutex lock;  // device events arrive on system threads
  std::ofstream file;
  std::vector<std::string> waiting;
};

LogState& State() {
  static LogState state;
  return state;
}

std::string Stamped(std::string_view line) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds; the remainder keeps the part below one
  // second, so 45 prints as ".045".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char stamp[32];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string text(stamp, length);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d ", static_cast<int>(millis));
  text += fraction;
  text += line;
  return text;
}

}  // namespace

void Enable() {
  detail::enabled = true;
}

bool OpenFile(const std::filesystem::path& file) {
  if (!Enabled()) return false;
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Opening a stream that is already open fails, so an earlier file is closed first.
  if (state.file.is_open()) state.file.close();
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  // A size that cannot be read, as for a missing file, selects appending, which also creates the
  // file.
  const auto mode = !error && size > MaxLogBytes ? std::ios::trunc : std::ios::app;
  state.file.open(file, std::ios::binary | std::ios::out | mode);
  if (!state.file) return false;
  // These lines were stamped when logged, so they keep their own times and come out in order.
  for (const std::string& line : state.waiting) state.file << line << "\r\n";
  state.waiting.clear();
  state.file.flush();
  return true;
}

void Reset() {
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  detail::enabled = false;
  if (state.file.is_open()) state.file.close();
  // Clears the error flags a failed open or write left on the stream.
  state.file.clear();
  state.waiting.clear();
}

void Write(std::string_view line) {
  if (!Enabled()) return;
  // Stamped before the lock is taken, so a wait for another thread does not shift the time.
  std::string text = Stamped(line);
  LogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.file.is_open()) {
    // Bounded, for a file that never opens.
    if (state.waiting.size() < 1000) state.waiting.push_back(std::move(text));
    return;
  }
  // Flushed at once: the line that matters is the one before a crash.
  state.file << text << "\r\n";
  state.file.flush();
}

// Splits at spaces and tabs only and compares whole words: "x.exe /LOG" asks for the log, "/logs"
// does not. Trailing blanks yield one empty word, which matches nothing.
bool AsksForLog(std::string_view commandLine) {
  std::size_t at = 0;
  while (at < commandLine.size()) {
    while (at < commandLine.size() && (commandLine[at] == ' ' || commandLine[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < commandLine.size() && commandLine[end] != ' ' && commandLine[end] != '\t') ++end;
    const std::string word = FoldAsciiCase(commandLine.substr(at, end - at));
    if (word == "/log" || word == "-log") return true;
    at = end;
  }
  return false;
}

std::string Hex(unsigned long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", code);
  return text;
}

}  // namespace diag
