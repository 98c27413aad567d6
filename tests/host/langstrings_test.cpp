/*
 * Checks the table of interface texts: its English defaults, its index limits and the numbers
 * behind the TextId names. The table is a global shared by these tests, so those that compare
 * texts call SetDefaultStrings first. Otherwise a text changed by one test could fail another.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "i18n/langstrings.h"

namespace {

TEST(LangStrings, DefaultsFillEveryEntryFromOne) {
  // Spoils two entries, so the checks below pass only if the reset overwrites existing texts.
  LangStrings[1] = "";
  LangStrings[74] = "changed";
  SetDefaultStrings();
  struct Row {
    int entry;
    const char* text;
  };
  const Row rows[] = {
      {1, "Select volume control to adjust (double click)"},
      {2, "Volume"},
      {4, "Mute"},
      {5, "Select"},
      {12, "Preferences"},
      {17, "About Lorvanquil"},
      {18, "Refresh"},
      {22, "Adjust volume - Left/Right mouse button"},
      {37, "*.wav file"},
      {55, "Two Lorvanquil icons will appear in System Tray:"},
      {62, "- Ctrl + Left click to perform assigned default action on double click tray icon"},
      {64, "One Lorvanquil icon will appear in System Tray - only for options."},
      {69, "Multimedia Control Panel Application "},  // the trailing blank belongs to it
      {72, "Remember volume level on quit and restore its on startup"},
      {73, "Launch at Startup"},
      {74, "Refresh"},
  };
  for (const Row& row : rows) EXPECT_EQ(LangStrings[row.entry], row.text) << row.entry;
  for (int i = 1; i <= LangStringCount; ++i) {
    // The comparison below would also pass if both texts were empty.
    EXPECT_FALSE(LangStrings[i].empty()) << i;
    EXPECT_EQ(LangStrings[i], BuiltInString(i)) << i;
  }
}

TEST(LangStrings, ThereIsNoEntryZeroOrBeyondTheLast) {
  EXPECT_THROW(LangStrings[0], std::out_of_range);
  // Numbering starts at 1, so the count itself is the last valid index.
  EXPECT_NO_THROW(LangStrings[LangStringCount]);
  EXPECT_THROW(LangStrings[LangStringCount + 1], std::out_of_range);
}

TEST(LangStrings, TheTextsTheAudioPartsUsedToHoldAreNumberedOn) {
  struct Case {
    TextId id;
    int number;
    const char* english;
  };
  const Case cases[] = {
      {TextId::DefaultOutput, 75, "Default output"}, {TextId::DefaultInput, 76, "Default input"},
      {TextId::NotConnected, 77, "not connected"},   {TextId::NoDevice, 78, "no device"},
      {TextId::NotPlaying, 79, "not playing"},
  };
  SetDefaultStrings();
  for (const Case& c : cases) {
    // Language files address entries by number ("#077 x" sets entry 77), so a renumbered id would
    // pick up another entry's translation.
    EXPECT_EQ(static_cast<int>(c.id), c.number);
    EXPECT_EQ(LangStrings[c.id], c.english);
  }
}

TEST(LangStrings, BothRefreshEntriesAreSeparate) {
  SetDefaultStrings();
  // Entries 18 and 74 share a default text, but a language may word them differently.
  LangStrings[18] = "Reload skins";
  EXPECT_EQ(LangStrings[74], "Refresh");
}

}  // namespace
