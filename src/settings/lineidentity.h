#pragma once
// The line under control by what its device stands for. The settings record holds the line only
// by device number, which names another device once devices come and go; this small text file
// beside it holds the rest. It is read only when it matches the record (the line the record held
// when both were written), so a record written by another copy of the program, or edited by
// hand, wins over a file that no longer belongs to it, and a missing or damaged file is ignored.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/keyvaluetext.h"

inline constexpr const char* LineIdentityFileName = "lorvanquil.line";
// A longer file is not one this program wrote.
inline constexpr std::size_t MaxLineIdentityFileSize = 8192;

struct TLineIdentity {
  // The line as the record held it when this was written.
  std::int32_t RecordMixer = 0;
  std::int32_t RecordDestination = 0;
  std::int32_t RecordConnection = -1;
  // The chosen device as the mixer driver identifies it, and its name then (shown while the
  // device is absent).
  std::string Device;
  std::string DeviceName;
  // The chosen line on that device.
  std::int32_t Destination = 0;
  std::int32_t Connection = -1;
  // The chosen program's sound on it, when the line is one, and its name then; else empty.
  std::string Program;
  std::string ProgramName;

  bool operator==(const TLineIdentity&) const = default;
};

// The identity as entries keyed "record", "device", "name", "line", "program" and "program name",
// and back; nothing when an entry is malformed or twice, or record, device or line is missing.
// Other keys are passed over.
std::vector<TextEntry> LineIdentityEntries(const TLineIdentity& identity);
std::optional<TLineIdentity> LineIdentityFrom(const std::vector<TextEntry>& entries);

// The file's text: a first line naming the format, then one "key=value" per line.
std::string FormatLineIdentity(const TLineIdentity& identity);
// Nothing when the text is not a whole identity: a wrong first line, a missing or malformed
// entry, a line too long. Unknown keys are passed over, so a later program's file still reads.
std::optional<TLineIdentity> ParseLineIdentity(std::string_view text);

// Beside the settings file that is read, and beside the one that is written.
std::filesystem::path LineIdentityReadPath();
std::filesystem::path LineIdentityPath();

// Reads the file beside the settings that were read; nothing when it is missing or damaged.
std::optional<TLineIdentity> LoadLineIdentity();
// Replaces the file atomically; false when it could not be written (the old one then stays).
bool WriteLineIdentityFile(const TLineIdentity& identity);
