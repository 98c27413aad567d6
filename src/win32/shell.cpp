#include "win32/shell.h"

#include <windows.h>

#include <shellapi.h>

#include "ui/application.h"
#include "ui/form.h"
#include "win32/backend.h"
#include "win32/text.h"

namespace win32 {

std::intptr_t ShellOpener::Open(const std::string& file, const std::string& parameters) {
  // ShellExecute's own error boxes then belong to our window rather than the desktop.
  HWND owner = nullptr;
  if (ui::Form* main = ui::App().MainForm()) owner = HandleOf(*main);
  const std::wstring wideFile = AnsiToWide(file);
  const std::wstring wideParameters = AnsiToWide(parameters);
  const HINSTANCE result =
      ShellExecuteW(owner, L"open", wideFile.c_str(),
                    wideParameters.empty() ? nullptr : wideParameters.c_str(), L"", SW_SHOWDEFAULT);
  return reinterpret_cast<INT_PTR>(result);
}

}  // namespace win32
