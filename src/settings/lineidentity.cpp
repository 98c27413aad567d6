#include "settings/lineidentity.h"

#include <charconv>
#include <fstream>

#include "base/atomicfile.h"
#include "base/diaglog.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view Header = "Lorvanquil line 1";

// A value is one line of printable text: control characters would end or bend the line.
std::string Clean(std::string_view text) {
  std::string result;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 32 && c != 127) result += c;
  }
  return result;
}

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

std::string FormatLineIdentity(const TLineIdentity& identity) {
  std::string text(Header);
  text += "\r\nrecord=" +
          Numbers({identity.RecordMixer, identity.RecordDestination, identity.RecordConnection});
  text += "\r\ndevice=" + Clean(identity.Device);
  text += "\r\nname=" + Clean(identity.DeviceName);
  text += "\r\nline=" + Numbers({identity.Destination, identity.Connection});
  if (!Clean(identity.Program).empty()) text += "\r\nprogram=" + Clean(identity.Program);
  if (!Clean(identity.ProgramName).empty()) {
    text += "\r\nprogram name=" + Clean(identity.ProgramName);
  }
  text += "\r\n";
  return text;
}

std::optional<TLineIdentity> ParseLineIdentity(std::string_view text) {
  if (text.size() > MaxLineIdentityFileSize) return std::nullopt;
  TLineIdentity identity;
  bool header = false, record = false, device = false, line = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view entry = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
    if (!header) {
      if (entry != Header) return std::nullopt;
      header = true;
      continue;
    }
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = entry.substr(0, equals);
    const std::string_view value = entry.substr(equals + 1);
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
      identity.DeviceName = Clean(value);
    } else if (key == "program") {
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
  if (!header || !record || !device || !line) return std::nullopt;
  return identity;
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
  std::string text(MaxLineIdentityFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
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
