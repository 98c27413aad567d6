/*
 * Turns a TLineIdentity into "key=value" entries and back, and keeps it in a small file beside the
 * settings. LineIdentityEntries and LineIdentityFrom do the conversion; the file functions put the
 * header, the size limit and the path around them. A text that fails a check yields no identity at
 * all, never half of one. Texts are cleaned before writing because the reader refuses a device or
 * program with control characters in it.
 */
#include "settings/lineidentity.h"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "base/atomicfile.h"
#include "base/diaglog.h"
#include "settings/keyvaluetext.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view Header = "Lorvanquil line 1";

std::string Clean(std::string_view text) {
  return PrintableText(text);
}

// The whole text must be one number that fits 32 bits: "-1" passes, while "12x", " 5" and "+5"
// fail, as from_chars takes neither blanks nor a plus sign.
bool ParseNumber(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end;
}

// "a,b" or "a,b,c", each a whole number.
bool ParseNumbers(std::string_view text, std::int32_t* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t comma = text.find(',');
    const bool last = i + 1 == count;
    // A comma must follow each number but the last. For a count of 2, "0,-1" passes, "0" fails on
    // the first pass and "0,1,2" on the second.
    if (last != (comma == std::string_view::npos)) return false;
    if (!ParseNumber(text.substr(0, comma), values[i])) return false;
    if (!last) text.remove_prefix(comma + 1);
  }
  return true;
}

std::string Numbers(std::initializer_list<std::int32_t> values) {
  std::string text;
  for (const std::int32_t value : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(value);
  }
  return text;
}

}  // namespace

// Device must hold printable text for the entries to read back, as LineIdentityFrom refuses an
// empty one. The two program entries are left out when empty.
std::vector<TextEntry> LineIdentityEntries(const TLineIdentity& identity) {
  std::vector<TextEntry> entries{
      {"record",
       Numbers({identity.RecordMixer, identity.RecordDestination, identity.RecordConnection})},
      {"device", Clean(identity.Device)},
      {"name", Clean(identity.DeviceName)},
      {"line", Numbers({identity.Destination, identity.Connection})}};
  if (!Clean(identity.Program).empty()) entries.push_back({"program", Clean(identity.Program)});
  if (!Clean(identity.ProgramName).empty())
    entries.push_back({"program name", Clean(identity.ProgramName)});
  return entries;
}

std::optional<TLineIdentity> LineIdentityFrom(const std::vector<TextEntry>& entries) {
  TLineIdentity identity;
  bool record = false, device = false, line = false;
  for (const auto& [key, value] : entries) {
    if (key == "record") {
      std::int32_t numbers[3];
      if (record || !ParseNumbers(value, numbers, 3)) return std::nullopt;
      identity.RecordMixer = numbers[0];
      identity.RecordDestination = numbers[1];
      identity.RecordConnection = numbers[2];
      record = true;
    } else if (key == "device") {
      if (device || value.empty() || Clean(value) != value) return std::nullopt;
      identity.Device = value;
      device = true;
    } else if (key == "name") {
      // A name is cleaned and kept, whereas a device or program with control characters refuses
      // the whole: cleaned, it could identify something else.
      identity.DeviceName = Clean(value);
    } else if (key == "program") {
      // Program needs no flag of its own: an empty value is refused, so a text already held means
      // the entry came before.
      if (!identity.Program.empty() || value.empty() || Clean(value) != value) return std::nullopt;
      identity.Program = value;
    } else if (key == "program name") {
      identity.ProgramName = Clean(value);
    } else if (key == "line") {
      std::int32_t numbers[2];
      if (line || !ParseNumbers(value, numbers, 2)) return std::nullopt;
      identity.Destination = numbers[0];
      identity.Connection = numbers[1];
      line = true;
    }
  }
  if (!record || !device || !line) return std::nullopt;
  return identity;
}

std::string FormatLineIdentity(const TLineIdentity& identity) {
  return FormatTextEntries(Header, LineIdentityEntries(identity));
}

std::optional<TLineIdentity> ParseLineIdentity(std::string_view text) {
  const auto entries = ParseTextEntries(text, Header, MaxLineIdentityFileSize);
  if (!entries) return std::nullopt;
  // Every line after the first is an entry or blank: anything else is not this program's file.
  std::size_t keyed = 0;
  // rest stands at a line feed at the start of each pass, first at the one that ends the header; a
  // text without any skips the loop. Dropping that line feed is what moves the loop on, as line
  // would otherwise be empty forever.
  for (std::string_view rest = text.substr(std::min(text.find('\n'), text.size()));
       !rest.empty();) {
    rest.remove_prefix(1);
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(line.size());
    if (line.find('=') != std::string_view::npos) {
      ++keyed;
    } else if (!line.empty() && line != "\r") {
      return std::nullopt;
    }
  }
  if (keyed != entries->size()) return std::nullopt;
  return LineIdentityFrom(*entries);
}

std::filesystem::path LineIdentityReadPath() {
  return SettingsReadPath().parent_path() / LineIdentityFileName;
}

std::filesystem::path LineIdentityPath() {
  return SettingsPath().parent_path() / LineIdentityFileName;
}

std::optional<TLineIdentity> LoadLineIdentity() {
  std::ifstream in(LineIdentityReadPath(), std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than allowed is read, so a file of 8193 bytes or more breaks the limit in
  // ParseTextEntries instead of being cut and accepted.
  std::string text(MaxLineIdentityFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter file ends the read early, and gcount tells how much of the buffer is its text.
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto identity = ParseLineIdentity(text);
  if (!identity) {
    diag::Log([] { return "settings: " + LineIdentityReadPath().string() + " ignored, damaged"; });
  }
  return identity;
}

bool WriteLineIdentityFile(const TLineIdentity& identity) {
  const std::string text = FormatLineIdentity(identity);
  const auto* bytes = reinterpret_cast<const std::byte*>(text.data());
  if (!WriteFileAtomically(LineIdentityPath(), {bytes, text.size()})) {
    diag::Log([] { return "settings: saving to " + LineIdentityPath().string() + " failed"; });
    return false;
  }
  return true;
}
