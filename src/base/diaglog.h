#pragma once
// The optional diagnostic log: what the program found and every failed system call, for faults
// on desktops that no test reaches. Off unless the command line asks for it; while off, nothing is
// formatted and no file is made.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace diag {

namespace detail {
extern bool enabled;
}

inline constexpr const char* LogFileName = "lorvanquil.log";
// A log that has grown past this is started anew, so that a log left on never fills a disk.
inline constexpr std::uintmax_t MaxLogBytes = 1 << 20;

// Switches the log on for this process. Lines logged before OpenFile wait in memory.
void Enable();
inline bool Enabled() {
  return detail::enabled;
}
// Appends to file from now on (starting it anew when it is too large), writing first what
// waited. False when the file cannot be opened; the lines then keep waiting.
bool OpenFile(const std::filesystem::path& file);
// Back to off, the file closed and nothing waiting; used between tests.
void Reset();

// One line, with the time in front. Prefer Log(): it formats nothing while the log is off.
void Write(std::string_view line);

template <class Format>
void Log(Format&& format) {
  if (Enabled()) Write(format());
}

// Whether a command line asks for the log: "/log" or "-log" as a word of its own, in any case.
bool AsksForLog(std::string_view commandLine);

// "0x8007000E" for a result code.
std::string Hex(unsigned long code);

}  // namespace diag
