#include "settings/settings.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "base/atomicfile.h"
#include "base/diaglog.h"

TSettings Settings{};

namespace {

struct Folders {
  std::filesystem::path program;
  // Where the settings are written, and read from.
  std::filesystem::path settings;
  std::filesystem::path readFrom;
};

Folders& FolderStorage() {
  static Folders folders;
  return folders;
}

constexpr const char* DefaultKeyNames[10] = {"Up",   "Down", "Left",    "Right", "End",
                                             "Home", "T",    "Numpad*", "W",     "M"};

}  // namespace

void SetProgramFolder(const std::filesystem::path& folder) {
  FolderStorage() = {folder, folder, folder};
}

const std::filesystem::path& ProgramFolder() {
  return FolderStorage().program;
}

void ChooseSettingsFolder(const std::filesystem::path& userFolder) {
  Folders& folders = FolderStorage();
  folders.settings = folders.readFrom = folders.program;
  if (userFolder.empty() || CurrentFileCalls().CanCreateFileIn(folders.program)) return;
  folders.settings = userFolder;
  std::error_code ec;
  if (std::filesystem::exists(userFolder / SettingsFileName, ec)) folders.readFrom = userFolder;
}

std::filesystem::path SettingsPath() {
  return FolderStorage().settings / SettingsFileName;
}

std::filesystem::path SettingsReadPath() {
  return FolderStorage().readFrom / SettingsFileName;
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
  std::ifstream in(SettingsReadPath(), std::ios::binary);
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

namespace {

void MakeSettingsFolder() {
  const Folders& folders = FolderStorage();
  if (folders.settings == folders.program) return;
  std::error_code ec;
  std::filesystem::create_directories(folders.settings, ec);
}

}  // namespace

bool WriteSettingsFile(const TSettings& settings) {
  const auto* bytes = reinterpret_cast<const std::byte*>(&settings);
  Folders& folders = FolderStorage();
  MakeSettingsFolder();
  if (!WriteFileAtomically(SettingsPath(), {bytes, sizeof settings})) {
    diag::Log([] { return "settings: saving to " + SettingsPath().string() + " failed"; });
    return false;
  }
  diag::Log([] { return "settings saved to " + SettingsPath().string(); });
  folders.readFrom = folders.settings;
  return true;
}

bool SaveSettings(const TLiveSettings& live, std::optional<TLineIdentity> identity) {
  if (identity) {
    // First the identity, then the record it names: when the second write fails, the identity
    // no longer matches the record left behind and is ignored.
    identity->RecordMixer = live.LineMixer;
    identity->RecordDestination = live.LineDestination;
    identity->RecordConnection = live.LineConnection;
    MakeSettingsFolder();
    WriteLineIdentityFile(*identity);
  }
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
