// The settings file as start-up takes it: defaults, the load into a second buffer, the copy of a
// whole record into Settings, the clamp. The input is the file's bytes, of any length.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "settings/settings.h"

namespace {

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

void RemoveFolder() {
  std::error_code error;
  std::filesystem::remove_all(Folder(), error);
}

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "settings invariant broken: %s\n", what);
  std::abort();
}

template <std::size_t N>
void CheckString(const ShortString<N>& field, const char* name) {
  const std::string_view view = field.View();
  const char* fieldEnd = reinterpret_cast<const char*>(&field) + sizeof field;
  Check(view.size() <= N, name);
  Check(view.data() == field.Chars && view.data() + view.size() <= fieldEnd, name);
  // Touch every character the program would show or use as a path.
  Check(field.Str().size() == view.size(), name);
}

std::int32_t IntAt(const std::uint8_t* file, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, file + offset, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One folder per process, so that parallel runs do not share a file.
  const std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  Folder() = base / ("lorvanquil-fuzz-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(Folder());
  std::atexit(RemoveFolder);
  SetProgramFolder(Folder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    // Plain system calls: the harness's own writing should cost next to nothing.
    static const std::string path = SettingsPath().string();
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool written =
        file >= 0 && write(file, data, size) == static_cast<ssize_t>(size) && close(file) == 0;
    if (!written) std::abort();  // the harness's own file, not the input, is at fault
  }

  static const TSettings defaults = [] {
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    return Settings;
  }();

  // As the program starts: the buffer is only copied when a whole record was read.
  std::memset(&Settings, 0, sizeof Settings);
  TSettingsBuffer buffer{};
  SetDefaultSettings();
  const bool loaded = LoadSettings(buffer);
  if (loaded) std::memcpy(&Settings, buffer.data(), sizeof Settings);
  ClampSettings();

  Check(loaded == (size >= sizeof(TSettings)), "a record is loaded exactly from 1528 bytes on");
  Check(Settings.DoubleClickAction >= 0 && Settings.DoubleClickAction <= 4, "DoubleClickAction");
  Check(Settings.VolumeStep >= 0 && Settings.VolumeStep <= 10, "VolumeStep");
  Check(Settings.TrayMode >= 1 && Settings.TrayMode <= 3, "TrayMode");
  CheckString(Settings.SkinName, "SkinName");
  CheckString(Settings.SoundFile, "SoundFile");
  CheckString(Settings.VolumeControlApp, "VolumeControlApp");
  CheckString(Settings.MultimediaApp, "MultimediaApp");
  CheckString(Settings.LanguageName, "LanguageName");
  for (int id = 1; id <= 10; ++id) CheckString(Settings.HotKey(id).KeyName, "KeyName");

  if (!loaded) {
    Check(std::memcmp(&Settings, &defaults, sizeof Settings) == 0, "a short file gives defaults");
    return 0;
  }
  // A whole record is taken byte for byte, tails and fill included; only the three clamped
  // fields may differ, and then only by falling back to their defaults.
  auto clamped = [&](const std::int32_t& field, std::int32_t low, std::int32_t high,
                     std::int32_t fallback) {
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&field) -
                                                 reinterpret_cast<const std::uint8_t*>(&Settings));
    const std::int32_t raw = IntAt(data, offset);
    return field == (raw >= low && raw <= high ? raw : fallback);
  };
  Check(clamped(Settings.DoubleClickAction, 0, 4, 0), "DoubleClickAction clamp");
  Check(clamped(Settings.VolumeStep, 0, 10, 5), "VolumeStep clamp");
  Check(clamped(Settings.TrayMode, 1, 3, 1), "TrayMode clamp");
  TSettings expected;
  std::memcpy(&expected, data, sizeof expected);
  expected.DoubleClickAction = Settings.DoubleClickAction;
  expected.VolumeStep = Settings.VolumeStep;
  expected.TrayMode = Settings.TrayMode;
  Check(std::memcmp(&Settings, &expected, sizeof Settings) == 0, "the record is the file's");
  return 0;
}
