#include "win32/system/files.h"

#include <windows.h>

#include <string>

#include "base/diaglog.h"

namespace win32 {

namespace {

// For the log: which call failed on which file, with the system's error code.
bool Failed(const char* call, const std::filesystem::path& file) {
  diag::Log([&, error = GetLastError()] {
    return std::string("file: ") + call + " \"" + file.string() + "\" failed, error " +
           std::to_string(error);
  });
  return false;
}

// Writes data at the file's current position, then flushes it to the disk.
bool WriteAndFlush(HANDLE file, std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    if (!WriteFile(file, data.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return FlushFileBuffers(file) != FALSE;
}

}  // namespace

std::string Win32FileCalls::ProcessTag() {
  return std::to_string(GetCurrentProcessId());
}

bool Win32FileCalls::WriteNew(const std::filesystem::path& file, std::span<const std::byte> data) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed("creating", file);
  const bool written = WriteAndFlush(handle, data) || Failed("writing", file);
  return CloseHandle(handle) && written;
}

bool Win32FileCalls::Replace(const std::filesystem::path& source,
                             const std::filesystem::path& target) {
  // MoveFileExW rather than ReplaceFileW: it also serves the first save (ReplaceFileW needs an
  // existing file), it returns only once the move is on the disk, and a refusal leaves both
  // files as they were, where ReplaceFileW has states in between.
  return MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
         Failed("replacing", target);
}

bool Win32FileCalls::WriteInPlace(const std::filesystem::path& file,
                                  std::span<const std::byte> data) {
  // Shares everything the holder may need; fails only when the holder refuses writers.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed("opening in place", file);
  const bool written =
      (WriteAndFlush(handle, data) && SetEndOfFile(handle)) || Failed("writing in place", file);
  return CloseHandle(handle) && written;
}

void Win32FileCalls::Remove(const std::filesystem::path& file) {
  DeleteFileW(file.c_str());
}

bool Win32FileCalls::CanCreateFileIn(const std::filesystem::path& folder) {
  const std::filesystem::path probe =
      folder / (L"lorvanquil-" + std::to_wstring(GetCurrentProcessId()) + L".probe");
  // Gone again when closed, whatever happens to this process.
  HANDLE handle = CreateFileW(
      probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
  CloseHandle(handle);
  return true;
}

}  // namespace win32
