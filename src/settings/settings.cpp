#include "settings/settings.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "base/atomicfile.h"
#include "base/diaglog.h"
#include "settings/options.h"
#include "sound/lines.h"

TSettings Settings{};

namespace {

struct Folders {
  std::filesystem::path program;
  // Where the settings are written, and read from.
  std::filesystem::path settings;
  std::filesystem::path readFrom;
  // The user's folder for the settings, empty when none is known.
  std::filesystem::path user;
};

Folders& FolderStorage() {
  static Folders folders;
  return folders;
}

constexpr const char* DefaultKeyNames[10] = {"Up",   "Down", "Left",    "Right", "End",
                                             "Home", "T",    "Numpad*", "W",     "M"};

}  // namespace

void SetProgramFolder(const std::filesystem::path& folder) {
  FolderStorage() = {folder, folder, folder, {}};
}

const std::filesystem::path& ProgramFolder() {
  return FolderStorage().program;
}

namespace {

// A folder that takes new files, and whose record (if any) a save can replace or write over.
bool ProgramFolderTakesSaves(const std::filesystem::path& folder) {
  FileCalls& calls = CurrentFileCalls();
  return calls.CanCreateFileIn(folder) && RetryWhileHeld(calls, [&] {
                                            return calls.CanWrite(folder / SettingsFileName);
                                          }) == FileStatus::Done;
}

}  // namespace

void ChooseSettingsFolder(const std::filesystem::path& userFolder) {
  Folders& folders = FolderStorage();
  folders.settings = folders.readFrom = folders.program;
  folders.user = userFolder;
  if (userFolder.empty() || ProgramFolderTakesSaves(folders.program)) return;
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
  Settings.Balance = sound::CentreBalance;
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

namespace {

// First the options with the line's identity, then the record it names: when the second write
// fails, the identity no longer matches the record left behind and is ignored.
bool WriteOptionsAndRecord(const std::optional<TLineIdentity>& identity) {
  if (identity) Options.Line = identity;
  MakeSettingsFolder();
  SaveOptions();
  return WriteSettingsFile(Settings);
}

// The program folder's record could not be saved: its file is read-only or held by another
// program. The user's folder takes the settings from now on; the next start finds them there,
// as the folder rule passes over a program folder whose record cannot be written.
bool MoveSettingsToTheUsersFolder() {
  Folders& folders = FolderStorage();
  if (folders.user.empty() || folders.settings != folders.program) return false;
  folders.settings = folders.user;
  diag::Log([] { return "settings: saving to " + SettingsPath().string() + " instead"; });
  return true;
}

}  // namespace

bool SaveSettings(const TLiveSettings& live, std::optional<TLineIdentity> identity) {
  if (identity) {
    identity->RecordMixer = live.LineMixer;
    identity->RecordDestination = live.LineDestination;
    identity->RecordConnection = live.LineConnection;
  }
  Settings.WindowLeft = live.WindowLeft;
  Settings.WindowTop = live.WindowTop;
  Settings.LineMixer = live.LineMixer;
  Settings.LineDestination = live.LineDestination;
  Settings.LineConnection = live.LineConnection;
  Settings.Volume = live.Volume;
  Settings.Balance = live.Balance;
  if (!WriteOptionsAndRecord(identity) && MoveSettingsToTheUsersFolder())
    WriteOptionsAndRecord(identity);
  return true;
}

void RemoveLeftSaves() {
  const Folders& folders = FolderStorage();
  for (const std::filesystem::path& folder : {folders.settings, folders.program}) {
    RemoveLeftTemporaries(folder / SettingsFileName);
    RemoveLeftTemporaries(folder / OptionsFileName);
    RemoveLeftTemporaries(folder / LineIdentityFileName);
    if (folders.settings == folders.program) break;
  }
}
