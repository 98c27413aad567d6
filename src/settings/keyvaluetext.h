#pragma once
// The plain text form of the program's small files: a first line naming the format, then one
// "key=value" per line, which a user can read and edit with any editor.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TextEntry {
  std::string Key;
  std::string Value;
  bool operator==(const TextEntry&) const = default;
};

// The entries in their order; nothing when the first line is not header or the text is longer
// than maxSize. Lines may end in CR LF or LF; blank lines and lines without "=" are passed over.
std::optional<std::vector<TextEntry>> ParseTextEntries(std::string_view text,
                                                       std::string_view header,
                                                       std::size_t maxSize);
// header, then each entry whose key and value are whole lines of printable text, CR LF after each.
std::string FormatTextEntries(std::string_view header, const std::vector<TextEntry>& entries);

// text without its control characters, which would end or bend the line it is written on.
std::string PrintableText(std::string_view text);
