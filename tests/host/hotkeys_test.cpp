// The key table, the registration of the hot keys at start and close, and what each one does.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "base/asciicase.h"
#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "support/windowfixture.h"
#include "tray/hotkeys.h"

namespace {

// The folded copy of a name goes into the set, so two rows that differ only in case count as
// duplicates. A repeated name or code would leave one of its rows unreachable, because a lookup in
// either direction gives a single answer.
TEST(KeyTable, EveryRowReadsBothWays) {
  std::set<std::string> names;
  std::set<int> codes;
  for (const KeyTableRow& row : KeyTable) {
    EXPECT_TRUE(names.insert(FoldAsciiCase(row.Name)).second) << row.Name;
    EXPECT_TRUE(codes.insert(row.Code).second) << row.Name;
    // Separator has exactly nine characters, so the limit leaves no room for a longer name.
    EXPECT_LE(std::strlen(row.Name), 9u);
    EXPECT_EQ(KeyNameToVirtualKey(row.Name), row.Code);
    EXPECT_STREQ(VirtualKeyToKeyName(row.Code), row.Name);
  }
  // The modifier keys themselves and the Windows keys have no row.
  for (int code : {16, 17, 18, 91, 92, 0, 255, 1000, -1})
    EXPECT_EQ(VirtualKeyToKeyName(code), nullptr);
}

TEST(KeyTable, RowsInOrder) {
  struct Row {
    int row;
    const char* name;
    int code;
  };
  // These rows sit on both sides of the gaps in the codes, so a row lost or added in one run
  // shifts the later ones and shows up here. For example, "9" is row 33 with code 57, and "A"
  // follows as row 34 with code 65.
  for (const Row& r : {Row{1, "Cancel", 3}, Row{5, "Enter", 13}, Row{8, "Esc", 27},
                       Row{23, "Help", 47}, Row{24, "0", 48}, Row{33, "9", 57}, Row{34, "A", 65},
                       Row{59, "Z", 90}, Row{60, "Numpad0", 96}, Row{70, "Numpad*", 106},
                       Row{75, "Numpad/", 111}, Row{76, "F1", 112}, Row{99, "F24", 135},
                       Row{100, "Numlock", 144}, Row{101, "Scroll", 145}}) {
    // Rows are counted from 1 but the array from 0, so row 24, the key "0", is KeyTable[23].
    EXPECT_STREQ(KeyTable[r.row - 1].Name, r.name);
    EXPECT_EQ(KeyTable[r.row - 1].Code, r.code);
  }
}

// All 101 rows, in order, as the key names are stored in settings files and shown to the user.
TEST(KeyTable, EveryRowAsTheUserSeesIt) {
  struct Row {
    const char* name;
    int code;
  };
  const Row rows[] = {
      {"Cancel", 3},    {"Back", 8},        {"Tab", 9},       {"Clear", 12},    {"Enter", 13},
      {"Pause", 19},    {"Capital", 20},    {"Esc", 27},      {"Space", 32},    {"PgUp", 33},
      {"PgDn", 34},     {"End", 35},        {"Home", 36},     {"Left", 37},     {"Up", 38},
      {"Right", 39},    {"Down", 40},       {"Select", 41},   {"Execute", 43},  {"Snapshot", 44},
      {"Insert", 45},   {"Delete", 46},     {"Help", 47},     {"0", 48},        {"1", 49},
      {"2", 50},        {"3", 51},          {"4", 52},        {"5", 53},        {"6", 54},
      {"7", 55},        {"8", 56},          {"9", 57},        {"A", 65},        {"B", 66},
      {"C", 67},        {"D", 68},          {"E", 69},        {"F", 70},        {"G", 71},
      {"H", 72},        {"I", 73},          {"J", 74},        {"K", 75},        {"L", 76},
      {"M", 77},        {"N", 78},          {"O", 79},        {"P", 80},        {"Q", 81},
      {"R", 82},        {"S", 83},          {"T", 84},        {"U", 85},        {"V", 86},
      {"W", 87},        {"X", 88},          {"Y", 89},        {"Z", 90},        {"Numpad0", 96},
      {"Numpad1", 97},  {"Numpad2", 98},    {"Numpad3", 99},  {"Numpad4", 100}, {"Numpad5", 101},
      {"Numpad6", 102}, {"Numpad7", 103},   {"Numpad8", 104}, {"Numpad9", 105}, {"Numpad*", 106},
      {"Numpad+", 107}, {"Separator", 108}, {"Numpad-", 109}, {"Decimal", 110}, {"Numpad/", 111},
      {"F1", 112},      {"F2", 113},        {"F3", 114},      {"F4", 115},      {"F5", 116},
      {"F6", 117},      {"F7", 118},        {"F8", 119},      {"F9", 120},      {"F10", 121},
      {"F11", 122},     {"F12", 123},       {"F13", 124},     {"F14", 125},     {"F15", 126},
      {"F16", 127},     {"F17", 128},       {"F18", 129},     {"F19", 130},     {"F20", 131},
      {"F21", 132},     {"F22", 133},       {"F23", 134},     {"F24", 135},     {"Numlock", 144},
      {"Scroll", 145},
  };
  // This has to stop the test: the loop below indexes KeyTable by the length of rows and would
  // read past the end of a shorter table.
  ASSERT_EQ(std::size(KeyTable), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(KeyTable[i].Name, rows[i].name) << "row " << i + 1;
    EXPECT_EQ(KeyTable[i].Code, rows[i].code) << "row " << i + 1;
  }
}

// Blanks, tabs and line ends around a name are dropped, but a blank inside it is not, so "  up "
// gives 38 and "U p" gives 0. The result 0 means that no row matches; it is no row's code, so it
// cannot be mistaken for a key. A prefix match is not enough either, as "Upp" shows.
TEST(KeyTable, NamesMatchIgnoringCaseAndBlanks) {
  struct Case {
    const char* name;
    int code;
  };
  for (const Case& c :
       {Case{"Up", 38}, Case{"UP", 38}, Case{"uP", 38}, Case{"  up ", 38}, Case{"\tUp\r\n", 38},
        Case{"numpad*", 106}, Case{"f12", 123}, Case{"", 0}, Case{"   ", 0}, Case{"Ctrl", 0},
        Case{"Page Up", 0}, Case{"U p", 0}, Case{"Upp", 0}, Case{"\xC4", 0}}) {
    EXPECT_EQ(KeyNameToVirtualKey(c.name), c.code) << '"' << c.name << '"';
  }
}

// The flags add up as Windows defines them for RegisterHotKey: the first (Ctrl) adds 2, the second
// (Alt) 1 and the third (Shift) 4. Ctrl + Alt is therefore 2 + 1 = 3. The single-flag rows catch
// swapped arguments, which the sum 3 alone would not.
TEST(KeyTable, Modifiers) {
  EXPECT_EQ(HotKeyModifiers(true, true, false), 3u);
  EXPECT_EQ(HotKeyModifiers(true, true, true), 7u);
  EXPECT_EQ(HotKeyModifiers(false, false, false), 0u);
  EXPECT_EQ(HotKeyModifiers(false, false, true), 4u);
  EXPECT_EQ(HotKeyModifiers(true, false, false), 2u);
  EXPECT_EQ(HotKeyModifiers(false, true, false), 1u);
}

// Tests on this fixture change the shared Settings first and then call Open, since registration
// happens while the window opens. The fakes record what the window asked of the system.
class HotKeys : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
  }
  // The hot-key entries of the settings file as it is on disk now.
  THotKeySetting Saved(int id) {
    // Reads the file again instead of looking at the Settings in memory, so a change that was
    // never saved is noticed. If loading fails, the expectation is reported but the copy below
    // still runs on the buffer.
    TSettingsBuffer buffer{};
    EXPECT_TRUE(LoadSettings(buffer));
    TSettings saved;
    std::memcpy(&saved, buffer.data(), sizeof saved);
    return saved.HotKey(id);
  }
};

TEST_F(HotKeys, EnabledEntriesAreRegisteredAtStartAndRefusedOnesSwitchedOff) {
  Settings.HotKey(1).Enabled = true;                // Ctrl + Alt + Up
  Settings.HotKey(3).Enabled = true;                // Ctrl + Alt + Left, held by another program
  Settings.HotKey(7).Enabled = true;                // Ctrl + Alt + T
  Settings.HotKey(7).KeyName = std::string(" t ");  // as a hand-edited file may hold it
  Settings.HotKey(9).KeyName = std::string("Bogus");
  Settings.HotKey(9).Enabled = true;  // an unknown name goes to the system as code 0
  // The pair is modifiers and key code: 3 is Ctrl + Alt and 37 is Left, which is what entry 3 asks
  // for.
  hotKeys.heldElsewhere.insert({3, 37});
  TMainWindow& f = Open();

  // A call holds the register flag, the identifier, the modifiers and the key code, and the calls
  // come in the order of the identifiers. " t " reaches the system as 84, the code of T, because
  // the lookup trims and folds the name.
  EXPECT_EQ(hotKeys.calls,
            (std::vector<fakes::HotKeyCall>{
                {true, 1, 3, 38}, {true, 3, 3, 37}, {true, 7, 3, 84}, {true, 9, 3, 0}}));
  EXPECT_TRUE(Settings.HotKey(1).Enabled);
  EXPECT_FALSE(Settings.HotKey(3).Enabled);
  // A refused key raises no error message; the entry is just switched off.
  EXPECT_TRUE(backend.errors.empty());
  EXPECT_EQ(Settings.HotKey(3).KeyName, "Left");  // only the switch changes

  // The next save stores the refused entry switched off.
  f.HideWindow();
  EXPECT_TRUE(Saved(1).Enabled);
  EXPECT_FALSE(Saved(3).Enabled);

  // Closing releases only what is enabled; the refused entry was never registered.
  hotKeys.calls.clear();
  f.Close();
  // A release needs only the identifier, so modifiers and code are 0 here. Entry 9 is released
  // too: its name is unknown, but its registration with code 0 was accepted and it stayed enabled.
  EXPECT_EQ(hotKeys.calls,
            (std::vector<fakes::HotKeyCall>{{false, 1, 0, 0}, {false, 7, 0, 0}, {false, 9, 0, 0}}));
  EXPECT_TRUE(hotKeys.registered.empty());
}

TEST_F(HotKeys, DisabledEntriesAreNeitherRegisteredNorReleased) {
  TMainWindow& f = Open();
  EXPECT_TRUE(hotKeys.calls.empty());
  f.Close();
  EXPECT_TRUE(hotKeys.calls.empty());
  EXPECT_TRUE(ui::App().Terminated());
}

// Volume runs from 0 to 100 and balance from 0 to 60 with its centre at 30. Identifiers 1 and 2
// move the volume up and down by VolumeStep, 3 and 4 move the balance towards 0 and 60, and 5 puts
// it back to 30. A step that overshoots lands on the end: 98 + 5 gives 100, and 2 - 3 gives 0.
TEST_F(HotKeys, VolumeAndBalanceActionsStopAtTheirEnds) {
  struct Case {
    std::uintptr_t id;
    int step;
    int volume, balance;  // before
    int wantVolume, wantBalance;
  };
  const Case cases[] = {
      {1, 5, 98, 30, 100, 30}, {1, 5, 100, 30, 100, 30}, {1, 1, 40, 30, 41, 30},
      {1, 10, 0, 30, 10, 30},  {2, 3, 2, 30, 0, 30},     {2, 3, 0, 30, 0, 30},
      {2, 10, 55, 30, 45, 30}, {3, 1, 50, 0, 50, 0},     {3, 1, 50, 1, 50, 0},
      {4, 1, 50, 60, 50, 60},  {4, 1, 50, 59, 50, 60},   {5, 1, 50, 0, 50, 30},
      {5, 1, 50, 30, 50, 30},  {5, 1, 50, 60, 50, 30},
  };
  TMainWindow& f = Open();
  for (const Case& c : cases) {
    // Set after the window is open, so the step has to be read at each key press and not
    // remembered from the start.
    Settings.VolumeStep = c.step;
    f.VolumeSlider.SetValue(c.volume);
    f.BalanceSlider.SetValue(c.balance);
    // Counted after both sliders are placed, so that writes caused by placing them are not taken
    // for writes of the hot key.
    const auto writes = driver.Sets.size();
    f.HotKey(c.id);
    EXPECT_EQ(f.VolumeSlider.Value(), c.wantVolume) << c.id << ' ' << c.volume;
    EXPECT_EQ(f.BalanceSlider.Value(), c.wantBalance) << c.id << ' ' << c.balance;
    // Only a real move writes the line; the end of the range writes nothing.
    const bool moved = c.wantVolume != c.volume || c.wantBalance != c.balance;
    // Compares whether anything was written, not how often, since one move may take more than one
    // write.
    EXPECT_EQ(driver.Sets.size() > writes, moved) << c.id;
  }
  EXPECT_TRUE(sound.played.empty());
  EXPECT_EQ(sound.beeps, 0);  // unlike the tray ramp, no test sound
}

TEST_F(HotKeys, MenuActionsAndUnknownIdentifiers) {
  TMainWindow& f = Open();
  const auto writes = driver.Sets.size();
  // The known identifiers are 1 to 10, so these are the values just outside both ends and the
  // largest one possible. They must change nothing.
  for (std::uintptr_t id : {std::uintptr_t{0}, std::uintptr_t{11}, ~std::uintptr_t{0}})
    f.HotKey(id);
  EXPECT_EQ(driver.Sets.size(), writes);
  EXPECT_FALSE(f.Visible());
  EXPECT_TRUE(shell.calls.empty());

  // Identifier 6 toggles, so the second press undoes the first.
  f.HotKey(6);
  EXPECT_TRUE(f.MuteBox.Checked());
  f.HotKey(6);
  EXPECT_FALSE(f.MuteBox.Checked());
  f.HotKey(7);
  EXPECT_EQ(sound.beeps, 1);
  f.HotKey(8);
  EXPECT_TRUE(f.Visible());
  f.HotKey(9);
  f.HotKey(10);
  // The whole list is compared, so this also shows that identifiers 6 to 8 started no program.
  EXPECT_EQ(shell.calls, (std::vector<fakes::ShellCall>{{"sndvol32.exe", "", true},
                                                        {"control.exe", "mmsys.cpl"}}));
}

}  // namespace
