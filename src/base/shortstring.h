#pragma once
// Fixed-capacity strings and one-byte Booleans as they lie in the settings file.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// One length byte, then up to N single-byte (ANSI) characters. Bytes past the length are
// left alone on assignment, so a file's tail bytes survive a load and a save unchanged.
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  std::uint8_t Length;
  char Chars[N];

  // A length byte above the capacity can only come from a damaged file; reading stops at the
  // field's end rather than running into the next field.
  std::size_t Size() const { return std::min<std::size_t>(Length, N); }
  std::string_view View() const { return {Chars, Size()}; }
  std::string Str() const { return std::string(View()); }
  operator std::string() const { return Str(); }

  ShortString& operator=(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    Length = static_cast<std::uint8_t>(n);
    std::copy_n(text.data(), n, Chars);
    return *this;
  }
  bool operator==(std::string_view text) const { return View() == text; }
};

// Written as 0 or 1; any other byte reads as true. The raw byte is kept so that a load and a
// save give back the file's own byte.
struct Boolean {
  std::uint8_t Raw;

  operator bool() const { return Raw != 0; }
  Boolean& operator=(bool value) {
    Raw = value ? 1 : 0;
    return *this;
  }
};
