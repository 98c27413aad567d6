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

bool IsHeldOpen(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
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

FileStatus Win32FileCalls::Replace(const std::filesystem::path& source,
                                   const std::filesystem::path& target) {
  // MoveFileExW rather than ReplaceFileW: it also serves the first save (ReplaceFileW needs an
  // existing file), it returns only once the move is on the disk, and a refusal leaves both
  // files as they were, where ReplaceFileW has states in between.
  if (MoveFileExW(source.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return FileStatus::Done;
  const DWORD error = GetLastError();
  Failed("replacing", target);
  return IsHeldOpen(error) || error == ERROR_ACCESS_DENIED ? FileStatus::Held : FileStatus::Failed;
}

FileStatus Win32FileCalls::WriteInPlace(const std::filesystem::path& file,
                                        std::span<const std::byte> data) {
  // Shares everything the holder may need; fails only when the holder refuses writers.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    Failed("opening in place", file);
    return IsHeldOpen(error) ? FileStatus::Held : FileStatus::Failed;
  }
  const bool written =
      (WriteAndFlush(handle, data) && SetEndOfFile(handle)) || Failed("writing in place", file);
  return CloseHandle(handle) && written ? FileStatus::Done : FileStatus::Failed;
}

FileStatus Win32FileCalls::CanWrite(const std::filesystem::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileStatus::Done
                                                                          : FileStatus::Failed;
  }
  // Neither replaced nor written while read-only; a folder is no record.
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return FileStatus::Failed;
  bool held = false;
  for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{DELETE}}) {
    HANDLE handle =
        CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return FileStatus::Done;
    }
    held = held || IsHeldOpen(GetLastError());
    Failed("probing", file);
  }
  return held ? FileStatus::Held : FileStatus::Failed;
}

void Win32FileCalls::Pause(std::chrono::milliseconds time) {
  Sleep(static_cast<DWORD>(time.count()));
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
