#pragma once
// The key table of the global hot keys and the registration of one hot-key entry.

#include <array>
#include <string_view>

inline constexpr int KeyTableSize = 101;
inline constexpr int HotKeyCount = 10;

struct KeyTableRow {
  const char* Name;  // as the user sees it and the settings store it
  int Code;          // the virtual-key code
};

// Rows 1 to 101 are KeyTable[0] to KeyTable[100]. Names and codes are each unique, so the table
// reads both ways.
extern const std::array<KeyTableRow, KeyTableSize> KeyTable;

// The virtual-key code of a key name, ignoring blanks around it and the case of A to Z; 0 when
// the table has no such name.
int KeyNameToVirtualKey(std::string_view name);
// The name of a virtual-key code, or null when no row has it.
const char* VirtualKeyToKeyName(int code);

inline constexpr unsigned ModAlt = 1;
inline constexpr unsigned ModControl = 2;
inline constexpr unsigned ModShift = 4;

unsigned HotKeyModifiers(bool ctrl, bool alt, bool shift);

// Registers Settings.HotKeys[id] for the main window, whether enabled or not; true when the
// system accepted it.
bool RegisterHotKeyEntry(int id);
// The system's answer is of no interest.
void UnregisterHotKeyEntry(int id);
