#pragma once
// The settings record. Its bytes are the settings file: no header, no version, 1528 bytes.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/shortstring.h"
#include "settings/lineidentity.h"

// Which tray icons show, as the record stores it.
enum class TrayIconMode : std::int32_t {
  Classic = 1,        // the options icon and the adjustment icon
  SingleAdjust = 2,   // the adjustment icon alone, showing the level
  SingleOptions = 3,  // the options icon alone; hot keys adjust
};

#pragma pack(push, 1)

struct THotKeySetting {
  Boolean Enabled;
  Boolean Ctrl;
  Boolean Alt;
  Boolean Shift;
  ShortString<15> KeyName;
};

struct TSettings {
  std::int32_t LineMixer;
  std::int32_t LineDestination;
  std::int32_t LineConnection;
  std::int32_t Volume;
  std::int32_t Balance;
  std::int32_t WindowLeft;
  std::int32_t WindowTop;
  std::int32_t DoubleClickAction;
  std::int32_t VolumeStep;
  Boolean SwapButtons;
  ShortString<255> SkinName;
  ShortString<255> SoundFile;
  Boolean PlaySound;
  ShortString<255> VolumeControlApp;
  ShortString<255> MultimediaApp;
  Boolean AllowMultipleCopies;
  std::uint8_t Fill1;
  std::int32_t TrayMode;
  Boolean RestoreVolume;
  ShortString<255> LanguageName;
  Boolean LaunchAtStartup;
  THotKeySetting HotKeys[10];  // hot key identifier i is HotKeys[i - 1]
  std::uint8_t Fill2[2];

  TrayIconMode IconMode() const { return static_cast<TrayIconMode>(TrayMode); }
  void SetIconMode(TrayIconMode mode) { TrayMode = static_cast<std::int32_t>(mode); }
  THotKeySetting& HotKey(int id) { return HotKeys[id - 1]; }
  const THotKeySetting& HotKey(int id) const { return HotKeys[id - 1]; }
};

#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the file format is little-endian");
static_assert(sizeof(THotKeySetting) == 20);
static_assert(sizeof(TSettings) == 1528);
static_assert(offsetof(TSettings, LineMixer) == 0x000);
static_assert(offsetof(TSettings, LineDestination) == 0x004);
static_assert(offsetof(TSettings, LineConnection) == 0x008);
static_assert(offsetof(TSettings, Volume) == 0x00C);
static_assert(offsetof(TSettings, Balance) == 0x010);
static_assert(offsetof(TSettings, WindowLeft) == 0x014);
static_assert(offsetof(TSettings, WindowTop) == 0x018);
static_assert(offsetof(TSettings, DoubleClickAction) == 0x01C);
static_assert(offsetof(TSettings, VolumeStep) == 0x020);
static_assert(offsetof(TSettings, SwapButtons) == 0x024);
static_assert(offsetof(TSettings, SkinName) == 0x025);
static_assert(offsetof(TSettings, SoundFile) == 0x125);
static_assert(offsetof(TSettings, PlaySound) == 0x225);
static_assert(offsetof(TSettings, VolumeControlApp) == 0x226);
static_assert(offsetof(TSettings, MultimediaApp) == 0x326);
static_assert(offsetof(TSettings, AllowMultipleCopies) == 0x426);
static_assert(offsetof(TSettings, TrayMode) == 0x428);
static_assert(offsetof(TSettings, RestoreVolume) == 0x42C);
static_assert(offsetof(TSettings, LanguageName) == 0x42D);
static_assert(offsetof(TSettings, LaunchAtStartup) == 0x52D);
static_assert(offsetof(TSettings, HotKeys) == 0x52E);
static_assert(offsetof(TSettings, Fill2) == 0x5F6);
static_assert(offsetof(THotKeySetting, KeyName) == 4);

using TSettingsBuffer = std::array<std::byte, sizeof(TSettings)>;

// The one process-wide record: the settings file as the program holds it between reading and
// writing. Every form reads and changes it in place.
extern TSettings Settings;

inline constexpr const char* SettingsFileName = "lorvanquil.ini";

// The folder of the running executable; the language files and skins lie there, and so does the
// settings file unless ChooseSettingsFolder moved it. Set once at start-up (and by tests), which
// puts the settings beside the program.
void SetProgramFolder(const std::filesystem::path& folder);
const std::filesystem::path& ProgramFolder();

// Where the settings file lives, decided once at start-up after SetProgramFolder. A program
// folder that takes new files and whose settings file (if any) can be replaced or written keeps
// it (a portable copy stays portable, whatever the user's folder holds). Otherwise (a copy under
// Program Files run by a standard user, a read-only or locked file) it goes to userFolder, the
// program's folder in the user's application data, made at the first save. There the user's own
// file wins; while the user has none, the program folder's file is read as the starting values.
// An empty userFolder keeps the program folder.
void ChooseSettingsFolder(const std::filesystem::path& userFolder);
// The file saves write.
std::filesystem::path SettingsPath();
// The file the settings are read from: SettingsPath(), or the program folder's file while the
// user's folder holds none.
std::filesystem::path SettingsReadPath();

void SetDefaultSettings();
// True when a whole record could be read into buffer; never reports anything to the user.
bool LoadSettings(TSettingsBuffer& buffer);
void ClampSettings();
// What the main window holds live rather than in the record: its position, the line under
// control and the panel's slider positions.
struct TLiveSettings {
  std::int32_t WindowLeft;
  std::int32_t WindowTop;
  std::int32_t LineMixer;
  std::int32_t LineDestination;
  std::int32_t LineConnection;
  std::int32_t Volume;
  std::int32_t Balance;
};

// Copies the live values into Settings and writes the file, and first the options file (see
// Options), with the line's identity when there is one (its record line is taken from live). When
// the program folder's file can be neither replaced nor written, both go to the user's folder
// instead, for the rest of the session. Always true; a failed write is silent and leaves the old
// file.
bool SaveSettings(const TLiveSettings& live, std::optional<TLineIdentity> identity = std::nullopt);
// Writes the record as it stands, making the user's settings folder when it is the place and
// is missing. The file is replaced atomically: a failed write keeps the old file.
bool WriteSettingsFile(const TSettings& settings);
// Removes the temporary files that saves killed half-way left beside the settings file, the
// options file and an older program's line file, in the settings folder and the program folder.
void RemoveLeftSaves();
