#include "settings/settings.h"

#include <cstring>
#include <fstream>

#include "base/atomicfile.h"

TSettings Settings{};

namespace {

std::filesystem::path& FolderStorage() {
  static std::filesystem::path folder;
  return folder;
}

constexpr const char* DefaultKeyNames[10] = {"Up",   "Down", "Left",    "Right", "End",
                                             "Home", "T",    "Numpad*", "W",     "M"};

}  // namespace

void SetProgramFolder(const std::filesystem::path& folder) {
  FolderStorage() = folder;
}

const std::filesystem::path& ProgramFolder() {
  return FolderStorage();
}

std::filesystem::path SettingsPath() {
  return ProgramFolder() / SettingsFileName;
}

void SetDefaultSettings() {
  Settings.LineMixer = 0;
  Settings.LineDestination = 0;
  Settings.LineConnection = -1;
  Settings.Volume = 50;
  Settings.Balance = 30;
  Settings.WindowLeft = 100;
  Settings.WindowTop = 70;
  Settings.DoubleClickAction = 0;
  Settings.VolumeStep = 5;
  Settings.SwapButtons = false;
  Settings.SkinName = "Default";
  Settings.SoundFile = "";
  Settings.PlaySound = false;
  Settings.VolumeControlApp = "default";
  Settings.MultimediaApp = "default";
  Settings.AllowMultipleCopies = false;
  Settings.SetIconMode(TrayIconMode::Classic);
  Settings.RestoreVolume = false;
  Settings.LanguageName = "English";
  Settings.LaunchAtStartup = true;
  for (int id = 1; id <= 10; ++id) {
    THotKeySetting& key = Settings.HotKey(id);
    key.Enabled = false;
    key.Ctrl = true;
    key.Alt = true;
    key.Shift = false;
    key.KeyName = DefaultKeyNames[id - 1];
  }
}

bool LoadSettings(TSettingsBuffer& buffer) {
  std::ifstream in(SettingsPath(), std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  return in.gcount() == static_cast<std::streamsize>(buffer.size());
}

void ClampSettings() {
  if (Settings.DoubleClickAction < 0 || Settings.DoubleClickAction > 4)
    Settings.DoubleClickAction = 0;
  if (Settings.VolumeStep < 0 || Settings.VolumeStep > 10) Settings.VolumeStep = 5;
  if (Settings.TrayMode < 1 || Settings.TrayMode > 3) Settings.SetIconMode(TrayIconMode::Classic);
}

bool WriteSettingsFile(const TSettings& settings) {
  const auto* bytes = reinterpret_cast<const std::byte*>(&settings);
  return WriteFileAtomically(SettingsPath(), {bytes, sizeof settings});
}

bool SaveSettings(const TLiveSettings& live) {
  Settings.WindowLeft = live.WindowLeft;
  Settings.WindowTop = live.WindowTop;
  Settings.LineMixer = live.LineMixer;
  Settings.LineDestination = live.LineDestination;
  Settings.LineConnection = live.LineConnection;
  Settings.Volume = live.Volume;
  Settings.Balance = live.Balance;
  WriteSettingsFile(Settings);
  return true;
}
