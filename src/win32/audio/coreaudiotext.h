#pragma once
// The texts Core Audio hands out are wide; the program's names are in the ANSI code page and
// its identities in UTF-8.

#include <cstddef>
#include <string>

namespace win32 {

// Longer names are cut anyway; this bounds the work on a name that never ends.
constexpr std::size_t MaxNameScan = 256;

// The first length characters in the ANSI code page.
std::string Convert(const wchar_t* text, std::size_t length);

bool IsHighSurrogate(wchar_t c);

// An id as UTF-8; empty when it is longer than any id believed.
std::string Utf8(const wchar_t* text);
std::wstring Wide(const std::string& text);

}  // namespace win32
