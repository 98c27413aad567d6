#pragma once
// The translatable texts of the user interface, numbered 1 to 74.

#include <array>
#include <string>

inline constexpr int LangStringCount = 74;

// Entry i is LangStrings[i]; index 0 is unused so that the numbers read as written.
class TLangStrings {
 public:
  std::string& operator[](int index) { return entries_.at(CheckedIndex(index)); }
  const std::string& operator[](int index) const { return entries_.at(CheckedIndex(index)); }

  // Throws std::out_of_range outside 1..74: a wrong number is a program error, never input.
  static std::size_t CheckedIndex(int index);

 private:
  std::array<std::string, LangStringCount + 1> entries_;
};

extern TLangStrings LangStrings;

// The built-in English text of entry index (1..74).
const char* BuiltInString(int index);

// Puts the built-in English texts into every entry.
void SetDefaultStrings();
