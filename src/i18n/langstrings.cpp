/*
 * Holds the program's English texts and the shared table from which the interface takes its
 * wording. Indexes run from 1 to LangStringCount, while the built-in array starts at 0, so each
 * access shifts by one. The shared table is filled from the built-in texts first, and a language
 * file is loaded over it afterwards. The built-in texts stay constant and can still be read by
 * index later.
 */
#include "i18n/langstrings.h"

#include <stdexcept>

TLangStrings LangStrings;

namespace {

// The position is the meaning: index 1 is the first text, index 2 is "Volume". Inserting or
// removing an entry moves the index of all that follow. Too many entries do not compile, but too
// few leave null pointers at the end. "Refresh" stands here twice because each place is an index
// of its own, so equal texts must not be merged.
constexpr const char* BuiltIn[LangStringCount] = {
    "Select volume control to adjust (double click)",
    "Volume",
    "Balance",
    "Mute",
    "Select",
    "Test Sound",
    "Hide",
    "Open Volume Control",
    "Windows Volume Control",
    "Multimedia Control Panel",
    "Exit",
    "Preferences",
    "Language",
    "Options",
    "Skins",
    "Help",
    "About Lorvanquil",
    "Refresh",
    "Volume Control",
    "Recording Control",
    "Master Volume",
    "Adjust volume - Left/Right mouse button",
    "OK",
    "Cancel",
    "General",
    "Mouse",
    "Select default action on double click tray icon",
    "Swap mouse buttons for increase / decrease volume level",
    "Slowly",
    "Slow",
    "Medium",
    "Fast",
    "Fastest",
    "Select speed of volume change",
    "Sound",
    "Play sound on adjust volume level",
    "*.wav file",
    "Hot Keys",
    "Select hot key to configure",
    "Hot Key",
    "Status",
    "Assigned keys",
    "Volume Up",
    "Volume Down",
    "Balance Left",
    "Balance Right",
    "Balance Center",
    "Hot Key Enabled",
    "Apply Changes",
    "Enabled",
    "Disabled",
    "System Tray",
    "System Tray Icon Modes",
    "Classic Mode",
    "Two Lorvanquil icons will appear in System Tray:",
    "- Speaker icon for options",
    "- Plus-Minus icon for volume adjustment",
    "Single Tray Icon Mode 1",
    "One Lorvanquil icon will appear in System Tray:",
    "- Left / Right mouse click for volume adjustment",
    "- Shift + Left click for open volume control",
    "- Ctrl + Left click to perform assigned default action on double click tray icon",
    "Single Tray Icon Mode 2",
    "One Lorvanquil icon will appear in System Tray - only for options.",
    "Use hot keys for volume adjustment.",
    "Expert Options",
    "Windows Volume Control Application",
    "Use SNDVOL32.EXE (Default)",
    "Multimedia Control Panel Application ",
    "Use CONTROL.EXE MMSYS.CPL (Default)",
    "Allow to launch several copies of Lorvanquil",
    "Remember volume level on quit and restore its on startup",
    "Launch at Startup",
    "Refresh",
    "Default output",
    "Default input",
    "not connected",
    "no device",
    "not playing",
    "Audio Mixers",
    "Lorvanquil: Error - No Sound Card Detected!",
    "Can not run",
    "Lorvanquil - Can not write registry entry!",
    "Lorvanquil - Can not register hot key",
    "Audio Files",
    "Executable Files",
    "All Files",
    "Display",
    "On-screen level",
    "Show when a hot key, the wheel or a held button changes the level",
    "Show when another program or Windows changes the level",
    "Place on the screen",
    "Bottom centre",
    "Top centre",
    "Beside the notification area",
    "Lorvanquil already running!",
    "Output device",
    "Input device",
    "Next output device",
    "Next input device",
    "Lorvanquil - Windows does not let the default device be changed here",
    "Lorvanquil - Windows refused to make this the default device:",
};

}  // namespace

std::size_t TLangStrings::CheckedIndex(int index) {
  // Tested while still signed, since a negative index would turn into a huge value in the cast. 0
  // and LangStringCount + 1 both throw; the index comes back unchanged, still counted from 1.
  if (index < 1 || index > LangStringCount) throw std::out_of_range("LangStrings index");
  return static_cast<std::size_t>(index);
}

const char* BuiltInString(int index) {
  // The check runs before the subtraction, so the array is never read outside its bounds. The
  // pointer refers to a string literal and stays valid for the whole run.
  return BuiltIn[TLangStrings::CheckedIndex(index) - 1];
}

void SetDefaultStrings() {
  // Overwrites every entry, so this has to run before a language file is loaded, as RunAlone does;
  // run afterwards, it would put English back over the translation.
  for (int i = 1; i <= LangStringCount; ++i) LangStrings[i] = BuiltIn[i - 1];
}
