#pragma once
// The translatable texts of the user interface. Language files number them 1 to
// LangStringCount; the program names them.

#include <array>
#include <string>

inline constexpr int LangStringCount = 119;

// The texts in the order of their numbers in a language file.
enum class TextId : int {
  SelectLine = 1,
  Volume,
  Balance,
  Mute,
  Select,
  TestSound,
  Hide,
  OpenVolumeControl,
  WindowsVolumeControl,
  MultimediaControlPanel,
  Exit,
  Preferences,
  Language,
  Options,
  Skins,
  Help,
  About,
  RefreshSkins,
  PlaybackDestination,
  RecordingDestination,
  MasterVolume,
  AdjustHint,
  Ok,
  Cancel,
  GeneralPage,
  MouseGroup,
  DoubleClickActionLabel,
  SwapButtons,
  SpeedSlowly,
  SpeedSlow,
  SpeedMedium,
  SpeedFast,
  SpeedFastest,
  SpeedLabel,
  SoundGroup,
  PlaySound,
  WaveFile,
  HotKeysPage,
  HotKeysGroup,
  HotKeyColumn,
  StatusColumn,
  AssignedKeysColumn,
  VolumeUp,
  VolumeDown,
  BalanceLeft,
  BalanceRight,
  BalanceCenter,
  HotKeyEnabled,
  ApplyChanges,
  Enabled,
  Disabled,
  TrayPage,
  TrayModesGroup,
  ClassicMode,
  ClassicLine1,
  ClassicLine2,
  ClassicLine3,
  SingleMode1,
  SingleMode1Line1,
  SingleMode1Line2,
  SingleMode1Line3,
  SingleMode1Line4,
  SingleMode2,
  SingleMode2Line1,
  SingleMode2Line2,
  ExpertPage,
  VolumeAppGroup,
  UseSndVol,
  MultimediaAppGroup,
  UseControlPanel,
  AllowCopies,
  RestoreVolume,
  LaunchAtStartup,
  RefreshTree,
  DefaultOutput,
  DefaultInput,
  NotConnected,
  NoDevice,
  NotPlaying,
  AudioMixers,
  NoSoundCard,
  CanNotRun,
  CanNotWriteRegistry,
  CanNotRegisterHotKey,
  AudioFiles,
  ExecutableFiles,
  AllFiles,
  DisplayPage,
  DisplayGroup,
  DisplayForInput,
  DisplayForOthers,
  DisplayPlaceLabel,
  PlaceBottomCentre,
  PlaceTopCentre,
  PlaceBesideTray,
  AlreadyRunning,
  ProgramsGroup,
  FrontProgram,
  RememberProgramLevels,
  ProgramsNeedEndpoints,
  OutputDeviceMenu,
  InputDeviceMenu,
  NextOutputDevice,
  NextInputDevice,
  CanNotSwitchDevices,
  DeviceNotSwitched,
  KeepCommunicationsDevice,
  // The balance slider's position in words, for screen readers.
  BalanceCentred,
  LeftChannel,
  RightChannel,
  // The Preferences dialog's page of the devices' rules.
  DevicesPage,
  DevicesGroup,
  DeviceColumn,
  DeviceConnected,
  NeverLouderThan,
  ArrivalLevel,
  ArrivalMuteAsItIs,
  ArrivalMuted,
  ArrivalUnmuted,
};
static_assert(static_cast<int>(TextId::ArrivalUnmuted) == LangStringCount);

// Entry i is LangStrings[i]; index 0 is unused so that the numbers read as written. The table is
// process-wide: one language is in use at a time, and every form reads its texts from here.
class TLangStrings {
 public:
  std::string& operator[](int index) { return entries_.at(CheckedIndex(index)); }
  const std::string& operator[](int index) const { return entries_.at(CheckedIndex(index)); }
  std::string& operator[](TextId id) { return (*this)[static_cast<int>(id)]; }
  const std::string& operator[](TextId id) const { return (*this)[static_cast<int>(id)]; }

  // Throws std::out_of_range outside 1..LangStringCount: a wrong number is a program error, never
  // input.
  static std::size_t CheckedIndex(int index);

 private:
  std::array<std::string, LangStringCount + 1> entries_;
};

// The texts of the language in use.
extern TLangStrings LangStrings;

// The built-in English text of entry index (1..LangStringCount).
const char* BuiltInString(int index);

// Puts the built-in English texts into every entry.
void SetDefaultStrings();
