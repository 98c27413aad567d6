/*
 * Opens files through the Windows shell and logs the starts that fail. Open lets the shell show
 * its own error boxes, while OpenQuietly suppresses them. Both return a code in ShellExecute's
 * sense, where a value above 32 means started, so a caller can treat the two alike.
 */
#include "win32/system/shell.h"

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "base/diaglog.h"
#include "ui/application.h"
#include "ui/form.h"
#include "win32/peers/nativepeer.h"
#include "win32/text/text.h"

namespace win32 {

namespace {

// ShellExecute's own error boxes then belong to our window rather than the desktop.
HWND Owner() {
  if (ui::Form* main = ui::App().MainForm()) return HandleOf(*main);
  return nullptr;
}

}  // namespace

std::intptr_t ShellOpener::Open(const std::string& file, const std::string& parameters) {
  const std::wstring wideFile = AnsiToWide(file);
  const std::wstring wideParameters = AnsiToWide(parameters);
  const HINSTANCE result =
      ShellExecuteW(Owner(), L"open", wideFile.c_str(),
                    wideParameters.empty() ? nullptr : wideParameters.c_str(), L"", SW_SHOWDEFAULT);
  const auto code = reinterpret_cast<INT_PTR>(result);
  // ShellExecute returns no real instance handle: 32 and below are error codes, for example 2 for
  // a file not found.
  if (code <= 32)
    diag::Log([&] { return "shell: starting \"" + file + "\" failed, " + std::to_string(code); });
  return code;
}

std::intptr_t ShellOpener::OpenQuietly(const std::string& file, const std::string& parameters) {
  const std::wstring wideFile = AnsiToWide(file);
  const std::wstring wideParameters = AnsiToWide(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // Keeps the shell from showing an error box; the failure then shows only in the log and the
  // result.
  info.fMask = SEE_MASK_FLAG_NO_UI;
  info.hwnd = Owner();
  info.lpVerb = L"open";
  info.lpFile = wideFile.c_str();
  info.lpParameters = wideParameters.empty() ? nullptr : wideParameters.c_str();
  info.lpDirectory = L"";
  info.nShow = SW_SHOWDEFAULT;
  const bool started = ShellExecuteExW(&info) != FALSE;
  // hInstApp holds ShellExecute's result; keep its meaning even where it was left unset.
  const auto code = reinterpret_cast<INT_PTR>(info.hInstApp);
  // A started program must read as success: an hInstApp left at 0 becomes 33, the smallest value
  // above the error range.
  if (started) return code > 32 ? code : 33;
  // The error is captured while the lambda is made, before logging can call anything that
  // overwrites it.
  diag::Log([&, error = GetLastError()] {
    return "shell: starting \"" + file + "\" failed, error " + std::to_string(error);
  });
  // A failure must not read as success, so a value above 32 becomes 0 here.
  return code <= 32 ? code : 0;
}

}  // namespace win32
