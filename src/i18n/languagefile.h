#pragma once
// Language files: plain text lines "#nnn text" that overwrite entries of LangStrings.

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

// A line longer than this cannot be held and is skipped like an unreadable one.
inline constexpr std::size_t MaxLanguageLine = std::size_t{64} << 20;

struct LanguageEntry {
  int Index;         // 1..LangStringCount
  std::string Text;  // never empty
};

// The three characters of an entry number read as a signed integer: leading blanks, one sign,
// then decimal digits or "$" and hexadecimal digits, all used up. Null when they are not that.
std::optional<int> ParseEntryNumber(std::string_view digits);

// The entry a line sets, or null when the line is no accepted entry line (comments, numbers
// outside 1..LangStringCount, short lines).
std::optional<LanguageEntry> ParseLanguageLine(std::string_view line);

// Overwrites entries of LangStrings from the lines of a language file, until its end, a byte 26
// or a read error.
void ReadLanguage(std::istream& in);

// The file of the language name, when there is one; silent in every case.
void LoadLanguageFile(platform::LanguageFiles& files, const std::string& name);
