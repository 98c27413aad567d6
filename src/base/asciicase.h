#pragma once

#include <string>
#include <string_view>

// Names compare with only "A" to "Z" folded; every other character, accented letters included,
// compares exactly.
inline std::string FoldAsciiCase(std::string_view text) {
  std::string folded(text);
  for (char& ch : folded) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return folded;
}
