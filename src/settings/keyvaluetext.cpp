/*
 * Reads and writes small texts of "key=value" lines under a header line. FormatTextEntries
 * silently leaves out entries that would not read back unchanged, with PrintableText as part of
 * that test. ParseTextEntries refuses a text only for its size or its header and skips odd lines
 * after that.
 */
#include "settings/keyvaluetext.h"

std::string PrintableText(std::string_view text) {
  std::string result;
  for (const char c : text) {
    // Bytes from 128 up are kept, so UTF-8 survives; the cast stops a signed char from making them
    // negative.
    if (static_cast<unsigned char>(c) >= 32 && c != 127) result += c;
  }
  return result;
}

std::optional<std::vector<TextEntry>> ParseTextEntries(std::string_view text,
                                                       std::string_view header,
                                                       std::size_t maxSize) {
  if (text.size() > maxSize) return std::nullopt;
  std::vector<TextEntry> entries;
  bool first = true;
  // An empty text still makes one pass, so that it too is checked against the header.
  while (!text.empty() || first) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != header) return std::nullopt;
      first = false;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // The first "=" divides the line: "a=b=c" gives key "a" and value "b=c".
    entries.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
  }
  return entries;
}

std::string FormatTextEntries(std::string_view header, const std::vector<TextEntry>& entries) {
  std::string text(header);
  text += "\r\n";
  for (const TextEntry& entry : entries) {
    // A key with "=" in it would read back as another key.
    if (entry.Key.empty() || entry.Key.find('=') != std::string::npos ||
        PrintableText(entry.Key) != entry.Key || PrintableText(entry.Value) != entry.Value)
      continue;
    text += entry.Key + '=' + entry.Value + "\r\n";
  }
  return text;
}
