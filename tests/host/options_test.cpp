// The options file: what it reads back, what a damaged copy gives, the entries of a later program
// kept, and the older line file carried over once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/atomicfile.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "support/tempfolder.h"

namespace {

// The first line that every accepted text here starts with. The cases that say "options 2" instead
// get the defaults for everything, even where valid entries follow.
const std::string Head = "Lorvanquil options 1\r\n";

TLineIdentity Headset() {
  TLineIdentity line;
  line.RecordMixer = 3;
  line.Device = "{0.0.0.00000000}.{headset}";
  line.DeviceName = "Headset";
  line.Destination = 0;
  line.Connection = 2;
  line.Program = "c:\\player.exe";
  line.ProgramName = "Player";
  return line;
}

// The sample sets the optional line, the switches and entries with unusual content, so that a
// field forgotten in either direction shows up as a difference. The unknown entry with an empty
// value must come back as an entry, not vanish.
TEST(Options, WhatIsWrittenReadsBack) {
  TOptions options;
  options.Line = Headset();
  options.Display = {false, true, DisplayPlace::BesideTray};
  options.Unknown = {{"later option", "7"}, {"another", ""}};
  // The same program on two devices is two entries.
  options.ProgramLevels = {{"{0.0.0}.{b}", "c:\\p.exe", 70, 30, false},
                           {"{0.0.0}.{a}", "c:\\p.exe", 20, 10, true}};
  options.KeepCommunicationsDevice = true;
  EXPECT_EQ(ParseOptions(FormatOptions(options)), options);
  // Options without a line must also read back without one, not with an empty line.
  EXPECT_EQ(ParseOptions(FormatOptions(TOptions{})), TOptions{});
}

// Damage is contained at different levels. A wrong first line or an oversized text loses
// everything, a bad value loses its own entry, and a missing, repeated or unreadable part of the
// line loses the whole line but not the display settings.
TEST(Options, EachDamagedFormGivesTheDefaultsOfWhatItSpoils) {
  const TDisplayOptions defaults;
  struct Case {
    const char* what;
    std::string text;
    TDisplayOptions display;
    bool line;
  };
  // There are no program entries here, yet the "a whole line" case accepts it, so those two are
  // optional. The device is not: the case that leaves it out gives no line.
  const std::string line =
      "line record=3,0,-1\r\nline device=x\r\nline name=X\r\nline line=0,-1\r\n";
  // The "not text" case passes its length, 3, because the text starts with a zero byte and would
  // otherwise end up empty. The "too long" case adds MaxOptionsFileSize characters after a valid
  // start, so it is over the limit by the length of that start, and its valid place entry must not
  // count. The record number 99999999999 does not fit in 32 bits.
  const Case cases[] = {
      {"empty", "", defaults, false},
      {"another format", "Lorvanquil options 2\r\ndisplay place=top centre\r\n", defaults, false},
      {"not text", std::string("\x00\xff\x01", 3), defaults, false},
      {"too long", Head + "display place=top centre\r\n" + std::string(MaxOptionsFileSize, 'x'),
       defaults, false},
      {"a bad switch",
       Head + "display for input=yes\r\ndisplay place=top centre\r\n",
       {true, false, DisplayPlace::TopCentre},
       false},
      {"a bad place",
       Head + "display for other programs=on\r\ndisplay place=left\r\n",
       {true, true, DisplayPlace::BottomCentre},
       false},
      {"a line without a key, LF ends",
       "Lorvanquil options 1\njunk\ndisplay for input=off\n",
       {false, false, DisplayPlace::BottomCentre},
       false},
      {"the last value counts",
       Head + "display place=top centre\r\ndisplay place=beside the tray",
       {true, false, DisplayPlace::BesideTray},
       false},
      {"a whole line", Head + line, defaults, true},
      {"a line without its device", Head + "line record=3,0,-1\r\nline line=0,-1\r\n", defaults,
       false},
      {"a line entry twice", Head + line + "line device=y\r\n", defaults, false},
      {"a line's number out of range",
       Head + "line record=99999999999,0,-1\r\nline device=x\r\n" + "line line=0,-1\r\n", defaults,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TOptions options = ParseOptions(c.text);
    EXPECT_EQ(options.Display, c.display);
    EXPECT_EQ(options.Line.has_value(), c.line);
  }
}

// Off unless the file says "on" in the words this program writes; the entry is read on its own.
TEST(Options, TheCommunicationsDeviceIsKeptOnlyWhenTheFileSaysSo) {
  struct Case {
    const char* what;
    std::string text;
    bool keep;
  };
  // These follow the tested entry in most cases, so a value that is refused can be shown not to
  // stop the reading of what comes after it.
  const std::string others = "display place=top centre\r\nfront program=on\r\n";
  const Case cases[] = {
      {"on", Head + "keep communications device=on\r\n" + others, true},
      {"off", Head + "keep communications device=off\r\n" + others, false},
      {"not there (an older file)", Head + others, false},
      {"another word", Head + "keep communications device=yes\r\n" + others, false},
      {"another case", Head + "keep communications device=On\r\n" + others, false},
      {"empty", Head + "keep communications device=\r\n" + others, false},
      {"the last value counts",
       Head + "keep communications device=on\r\nkeep communications device=off\r\n" + others,
       false},
      {"in a file of another format", "Lorvanquil options 2\r\nkeep communications device=on\r\n",
       false},
      {"in a damaged file", "\x01\x02keep communications device=on\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TOptions options = ParseOptions(c.text);
    EXPECT_EQ(options.KeepCommunicationsDevice, c.keep);
    EXPECT_TRUE(options.Unknown.empty()) << "a known entry, never carried as unknown";
  }
  EXPECT_EQ(ParseOptions(Head + "keep communications device=yes\r\n" + others).Display.Place,
            DisplayPlace::TopCentre);
  EXPECT_FALSE(TOptions{}.KeepCommunicationsDevice) << "off at first";
}

// Two remedies are at work. A line break inside the device name is taken out and the name kept, so
// the text after it stays in the name instead of becoming a place entry. An unknown entry that
// can't be written faithfully is dropped whole: a key with "=" would split elsewhere, an empty key
// names nothing, and a line break in the value would start a new line.
TEST(Options, ValuesThatWouldBendTheFileAreNotWritten) {
  TOptions options;
  options.Line = Headset();
  options.Line->DeviceName = "Two\r\ndisplay place=top centre";
  options.Unknown = {{"a=b", "c"}, {"", "x"}, {"bent", "x\ny"}, {"kept", "z"}};
  const TOptions read = ParseOptions(FormatOptions(options));
  EXPECT_EQ(read.Display.Place, DisplayPlace::BottomCentre);
  ASSERT_TRUE(read.Line);
  EXPECT_EQ(read.Line->DeviceName, "Twodisplay place=top centre");
  EXPECT_EQ(read.Unknown, (std::vector<TextEntry>{{"kept", "z"}}));
}

// Options is a global that the load and save functions work on, so it is reset before and after
// each test. The program folder points to a temporary one, which keeps the files of the tests
// apart from real ones.
class OptionsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(folder.Path());
    Options = {};
  }
  void TearDown() override { Options = {}; }
  // Binary mode keeps the CR LF ends exactly as given. The stream is a temporary that closes at
  // the end of the statement, so the text is on disk before the next load.
  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fakes::TempFolder folder;
};

TEST_F(OptionsFile, AMissingOrDamagedFileGivesTheDefaultsAndASaveReplacesIt) {
  LoadOptions();
  EXPECT_EQ(Options, TOptions{});
  Write(OptionsPath(), "\x01\x02garbage");
  LoadOptions();
  EXPECT_EQ(Options, TOptions{});
  Options.Display.Place = DisplayPlace::TopCentre;
  ASSERT_TRUE(SaveOptions());
  LoadOptions();
  EXPECT_EQ(Options.Display.Place, DisplayPlace::TopCentre);
  // The file used while saving must be gone once the save has succeeded.
  EXPECT_FALSE(std::filesystem::exists(TemporaryPathFor(OptionsPath())));
}

TEST_F(OptionsFile, TheCommunicationsDeviceOptionSurvivesASaveAndAMissingFileTurnsItOff) {
  Options.KeepCommunicationsDevice = true;
  ASSERT_TRUE(SaveOptions());
  EXPECT_NE(Read(OptionsPath()).find("keep communications device=on\r\n"), std::string::npos);
  Options = {};
  LoadOptions();
  EXPECT_TRUE(Options.KeepCommunicationsDevice);
  // The option is on in memory at this point, so the load has to reset it, not just leave the old
  // value when it finds no file.
  std::filesystem::remove(OptionsPath());
  LoadOptions();
  EXPECT_FALSE(Options.KeepCommunicationsDevice);
}

// The known entry stands between the two unknown ones in the file. After the save the unknown ones
// follow each other directly, still with colour before size, and the known one is written apart
// from them.
TEST_F(OptionsFile, ALaterProgramsEntriesAreKeptInTheirOrder) {
  Write(OptionsPath(), Head + "colour=blue\r\ndisplay for input=off\r\nsize=3\r\n");
  LoadOptions();
  Options.Display.ShowForOtherPrograms = true;
  ASSERT_TRUE(SaveOptions());
  const std::string text = Read(OptionsPath());
  EXPECT_NE(text.find("colour=blue\r\nsize=3\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("display for input=off\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("display for other programs=on\r\n"), std::string::npos) << text;
}

TEST_F(OptionsFile, AnOlderLineFileIsCarriedOverOnce) {
  const auto legacy = folder.Path() / LineIdentityFileName;
  Write(legacy, FormatLineIdentity(Headset()));
  LoadOptions();
  ASSERT_TRUE(Options.Line);
  EXPECT_EQ(*Options.Line, Headset());
  EXPECT_TRUE(std::filesystem::exists(legacy)) << "kept until the options hold its line";
  // Only this save removes the older file; the load before it did not. The reset and load that
  // follow prove that the line now comes from the options file alone.
  ASSERT_TRUE(SaveOptions());
  EXPECT_FALSE(std::filesystem::exists(legacy));
  Options = {};
  LoadOptions();
  ASSERT_TRUE(Options.Line);
  EXPECT_EQ(*Options.Line, Headset());

  // The options' own line wins over an older file that turns up again.
  TLineIdentity other = Headset();
  other.Device = "{other}";
  Write(legacy, FormatLineIdentity(other));
  LoadOptions();
  EXPECT_EQ(Options.Line->Device, Headset().Device);
}

// The older file lacks its device, so no line is taken from it. The save still succeeds but must
// not delete a file whose content was never carried over.
TEST_F(OptionsFile, ADamagedOlderLineFileIsPassedOverAndLeft) {
  const auto legacy = folder.Path() / LineIdentityFileName;
  Write(legacy, "Lorvanquil line 1\r\nrecord=1\r\n");
  LoadOptions();
  EXPECT_FALSE(Options.Line);
  ASSERT_TRUE(SaveOptions());
  EXPECT_TRUE(std::filesystem::exists(legacy));
}

}  // namespace
