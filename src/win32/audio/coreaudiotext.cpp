/*
 * Converts text between wide strings and the two narrow encodings. Each conversion calls the
 * system function twice, once to learn the size and once to fill a string of that size. Empty
 * input and a failed size query both give an empty string.
 */
#include "win32/audio/coreaudiotext.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace win32 {

namespace {

// The ids of endpoints are ASCII in practice; anything longer than this is not believed.
constexpr std::size_t MaxIdLength = 1024;

}  // namespace

std::string Convert(const wchar_t* text, std::size_t length) {
  // The system function treats a length of zero as an error, so empty text never reaches it.
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  // UTF-8 as the ANSI code page takes no replacement character (and needs none).
  const char* replacement = GetACP() == CP_UTF8 ? nullptr : "?";
  const int n = WideCharToMultiByte(CP_ACP, 0, text, size, nullptr, 0, replacement, nullptr);
  if (n <= 0) return {};
  std::string result(static_cast<std::size_t>(n), '\0');
  const int written =
      WideCharToMultiByte(CP_ACP, 0, text, size, result.data(), n, replacement, nullptr);
  // If the second call fails, this leaves an empty string rather than n zero characters.
  result.resize(static_cast<std::size_t>(std::max(written, 0)));
  return result;
}

// True for the first half of a surrogate pair; text cut just after one would end in half a
// character.
bool IsHighSurrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

std::string Utf8(const wchar_t* text) {
  if (!text) return {};
  // Looking one character past the limit tells an id of exactly 1024, which is converted, from a
  // longer one, which counts 1025 and gives an empty string.
  const int length = static_cast<int>(wcsnlen(text, MaxIdLength + 1));
  if (length == 0 || static_cast<std::size_t>(length) > MaxIdLength) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string result(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), n, nullptr, nullptr);
  return result;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), n);
  return result;
}

}  // namespace win32
