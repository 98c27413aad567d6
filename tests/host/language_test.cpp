// Language files: the line rules, the reading of a whole file, the Language menu and the switch
// of every text that depends on the language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "i18n/languagefiles.h"
#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "support/windowfixture.h"
#include "ui/application.h"

namespace {

TEST(LanguageLine, Rules) {
  struct Case {
    const char* line;
    int index;  // 0: the line sets nothing
    const char* text;
  };
  const Case cases[] = {
      {"#007 Hide it", 7, "Hide it"},
      {" \t #012 Prefs \t ", 12, "Prefs"},  // trimmed first
      {"#  7 Seven", 7, "Seven"},           // leading blanks in the number
      {"# +7 Seven", 7, "Seven"},
      {"#+07 Seven", 7, "Seven"},
      {"#$4A Refresh", 74, "Refresh"},
      {"#$4a Refresh", 74, "Refresh"},
      {"#$0C Twelve", 12, "Twelve"},
      {"#012\tTab", 12, "Tab"},           // any separator
      {"#012xText", 12, "Text"},          // even a letter
      {"#012 a  b  ", 12, "a  b"},        // blanks inside stay
      {"#012 \x01x\x1f", 12, "x"},        // control characters trimmed from the text
      {"#012 \xC4rger", 12, "\xC4rger"},  // bytes as they are
      {"#012   ", 0, ""},                 // trims to 4 characters: no empty entry
      {"#012 ", 0, ""},
      {"#0125", 0, ""},      // 5 characters
      {"#7 Seven", 0, ""},   // one digit, then the separator inside the number
      {"#07 Seven", 0, ""},  // a trailing blank in the number
      {"#\t12 x", 0, ""},    // only blanks may lead
      {"#+ 7 x", 0, ""},
      {"#+-7 x", 0, ""},
      {"#0x7 x", 0, ""},
      {"#$ 7 x", 0, ""},
      {"#$$7 x", 0, ""},
      {"#12a x", 0, ""},
      {"#    x", 0, ""},  // no digit
      {"#  - x", 0, ""},
      {"#000 x", 0, ""},
      {"#107 x", 107, "x"},
      {"#110 x", 110, "x"},
      {"#119 x", 119, "x"},  // the last
      {"#120 x", 0, ""},     // beyond the table
      {"#999 x", 0, ""},
      {"#-01 x", 0, ""},
      {"#-$1 x", 0, ""},
      {"#$FF x", 0, ""},
      {"x#012 y", 0, ""},
      {"; #012 comment", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const auto entry = ParseLanguageLine(c.line);
    if (c.index == 0) {
      EXPECT_FALSE(entry.has_value()) << '"' << c.line << '"';
    } else {
      ASSERT_TRUE(entry.has_value()) << '"' << c.line << '"';
      EXPECT_EQ(entry->Index, c.index) << c.line;
      EXPECT_EQ(entry->Text, c.text) << c.line;
    }
  }
}

// Bytes made on demand: a long line without holding it twice, or a read that fails.
class GeneratedBuffer : public std::streambuf {
 public:
  GeneratedBuffer(std::string head, std::size_t fill, std::string tail, bool failAtEnd = false)
      : head_(std::move(head)), fill_(fill), tail_(std::move(tail)), failAtEnd_(failAtEnd) {}

 protected:
  int_type underflow() override {
    if (!head_.empty()) return Serve(head_);
    if (fill_ > 0) {
      const std::size_t n = std::min(fill_, chunk_.size());
      fill_ -= n;
      setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
      return traits_type::to_int_type(chunk_[0]);
    }
    if (!tail_.empty()) return Serve(tail_);
    if (failAtEnd_) throw std::ios_base::failure("device gone");
    return traits_type::eof();
  }

 private:
  int_type Serve(std::string& part) {
    current_ = std::move(part);
    part.clear();
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_[0]);
  }
  std::string head_;
  std::size_t fill_;
  std::string tail_;
  bool failAtEnd_;
  std::string current_;
  std::string chunk_ = std::string(1 << 16, 'x');
};

class LanguageText : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultStrings(); }
  void TearDown() override { SetDefaultStrings(); }
  void Read(const std::string& bytes) {
    std::istringstream in(bytes);
    ReadLanguage(in);
  }
};

TEST_F(LanguageText, LineEndsAndTheLastLineForAnEntryWins) {
  Read("comment\r\n#001 one\r\n#012 first\r#012 second\r\n\r\n#002 two");
  EXPECT_EQ(LangStrings[1], "one");
  EXPECT_EQ(LangStrings[12], "second");
  EXPECT_EQ(LangStrings[2], "two");  // the last line needs no line end
  EXPECT_EQ(LangStrings[3], "Balance");
}

TEST_F(LanguageText, LineFeedsAloneDoNotEndALine) {
  Read("#001 a\n#002 b\n#003 c\r\n#004 d\n");
  EXPECT_EQ(LangStrings[1], "a\n#002 b\n#003 c");
  EXPECT_EQ(LangStrings[2], "Volume");
  EXPECT_EQ(LangStrings[3], "Balance");
  EXPECT_EQ(LangStrings[4], "d");
  // A line feed after a carriage return belongs to the line end, a second one does not.
  Read("#005 e\r\n\n#006 f");
  EXPECT_EQ(LangStrings[5], "e");
  EXPECT_EQ(LangStrings[6], "f");  // "\n#006 f" trims to the entry line
}

TEST_F(LanguageText, ByteTwentySixEndsTheFile) {
  Read(std::string("#001 a\r\n#002 b\x1a tail\r\n#003 c\r\n", 30));
  EXPECT_EQ(LangStrings[1], "a");
  EXPECT_EQ(LangStrings[2], "b");
  EXPECT_EQ(LangStrings[3], "Balance");
}

TEST_F(LanguageText, AMegabyteLine) {
  const std::string text(1 << 20, 'x');
  Read("#005 " + text + "\r\n#006 after\r\n");
  EXPECT_EQ(LangStrings[5], text);
  EXPECT_EQ(LangStrings[6], "after");
}

TEST_F(LanguageText, ALineTooLongToHoldIsSkipped) {
  GeneratedBuffer buffer("#004 before\r\n#005 ", MaxLanguageLine, "\r\n#006 after\r\n");
  std::istream in(&buffer);
  ReadLanguage(in);
  EXPECT_EQ(LangStrings[4], "before");
  EXPECT_EQ(LangStrings[5], "Select");
  EXPECT_EQ(LangStrings[6], "after");
}

TEST_F(LanguageText, AReadErrorKeepsWhatWasRead) {
  GeneratedBuffer buffer("#004 before\r\n#005 cut", 0, "", true);
  std::istream in(&buffer);
  ReadLanguage(in);
  EXPECT_EQ(LangStrings[4], "before");
  EXPECT_EQ(LangStrings[5], "Select");
}

std::filesystem::path Shipped(const char* name) {
  return std::filesystem::path(LV_SOURCE_DIR) / "data" / "Language" / name;
}

TEST_F(LanguageText, TheShippedEnglishFileHoldsTheBuiltInTexts) {
  for (int i = 1; i <= LangStringCount; ++i) LangStrings[i] = "?";
  std::ifstream in(Shipped("English.lng"), std::ios::binary);
  ASSERT_TRUE(in.is_open());
  ReadLanguage(in);
  // A file cannot keep a blank at a text's end, so the built-in texts compare trimmed.
  for (int i = 1; i <= LangStringCount; ++i)
    EXPECT_EQ(LangStrings[i], Trimmed(BuiltInString(i))) << i;
}

TEST_F(LanguageText, TheShippedGermanFileTranslatesEveryEntry) {
  for (int i = 1; i <= LangStringCount; ++i) LangStrings[i] = "?";
  std::ifstream in(Shipped("Deutsch.lng"), std::ios::binary);
  ASSERT_TRUE(in.is_open());
  ReadLanguage(in);
  for (int i = 1; i <= LangStringCount; ++i) EXPECT_NE(LangStrings[i], "?") << i;
  EXPECT_EQ(LangStrings[2], "Lautst\xE4rke");  // Windows-1252, as the program shows it
  // Worded as a German user reads them: a control is chosen, the column holds actions, the
  // group holds modes, copies are programs, and the program starts at logon.
  EXPECT_EQ(LangStrings[1], "Zu regelnden Regler w\xE4hlen (Doppelklick)");
  EXPECT_EQ(LangStrings[40], "Aktion");
  EXPECT_NE(LangStrings[40], LangStrings[38]);
  EXPECT_EQ(LangStrings[53], "Symbolmodi im Infobereich");
  EXPECT_EQ(LangStrings[71], "Mehrere Lorvanquil-Programme gleichzeitig erlauben");
  EXPECT_EQ(LangStrings[73], "Bei der Anmeldung starten");
}

class Languages : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    std::filesystem::create_directories(folder.Path() / "Language");
    std::string full;
    for (int i = 1; i <= LangStringCount; ++i) {
      char number[4];
      std::snprintf(number, sizeof number, "%03d", i);
      full += "#" + std::string(number) + " Full " + std::to_string(i) + "\r\n";
    }
    Write("Full.lng", full);
    Write("Part.lng", "#002 Lautst\xE4rke\r\n#019 Wiedergabe\r\n");
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder.Path() / "Language" / name, std::ios::binary) << bytes;
  }
  ui::MenuItem* LanguageItem(const std::string& caption) {
    for (ui::MenuItem* item : form->mnLanguage.Items()) {
      if (item->Caption() == caption) return item;
    }
    return nullptr;
  }
};

TEST_F(Languages, TheMenuListsTheFilesAndStartUpAppliesTheStoredName) {
  std::filesystem::create_directories(folder.Path() / "Language" / "Folder.lng");
  Write("notes.txt", "#001 no");
  Settings.LanguageName = std::string(" \tFull\r ");
  TMainWindow& f = Open();
  std::vector<std::string> captions;
  for (ui::MenuItem* item : f.mnLanguage.Items()) captions.push_back(item->Caption());
  std::sort(captions.begin(), captions.end());
  EXPECT_EQ(captions, (std::vector<std::string>{"Full", "Part"}));
  EXPECT_TRUE(LanguageItem("Full")->Checked());
  EXPECT_FALSE(LanguageItem("Part")->Checked());
  EXPECT_EQ(Settings.LanguageName, "Full");  // stored trimmed
  EXPECT_EQ(f.LinesLabel.Caption(), "Full 1");
  EXPECT_EQ(f.mnPreferences.Caption(), "Full 12...");
  // The skin menus and the tree are built after the language, so they carry its texts.
  EXPECT_EQ(f.mnSkins.Items().front()->Caption(), "Full 18");
  EXPECT_EQ(f.TreeView.Items().front()->Children().front()->Children().front()->Text(), "Full 19");
}

TEST_F(Languages, SwitchingRecaptionsEverythingAndAPartialFileFallsBackToEnglish) {
  Settings.LanguageName = std::string("Full");
  TMainWindow& f = Open();
  LanguageItem("Part")->Click();
  EXPECT_TRUE(LanguageItem("Part")->Checked());
  EXPECT_FALSE(LanguageItem("Full")->Checked());
  EXPECT_EQ(Settings.LanguageName, "Part");

  struct Caption {
    std::string shown;
    const char* want;
  };
  const Caption captions[] = {
      {f.LinesLabel.Caption(), "Select volume control to adjust (double click)"},
      {f.VolumeLabel.Caption(), "Lautst\xE4rke"},
      {f.BalanceLabel.Caption(), "Balance"},
      {f.VolumeSlider.Caption(), "Lautst\xE4rke"},
      {f.BalanceSlider.Caption(), "Balance"},
      {f.TestSoundButton.Caption(), "Test Sound"},
      {f.pmnTestSound.Caption(), "Test Sound"},
      {f.HideButton.Caption(), "Hide"},
      {f.mnHide.Caption(), "Hide"},
      {f.pmnOpenVolumeControl.Caption(), "Open Volume Control"},
      {f.pmnWindowsVolume.Caption(), "Windows Volume Control"},
      {f.mnWindowsVolume.Caption(), "Windows Volume Control"},
      {f.mnMultimediaControl.Caption(), "Multimedia Control Panel"},
      {f.pmnMultimediaControl.Caption(), "Multimedia Control Panel"},
      {f.pmnExit.Caption(), "Exit"},
      {f.mnExit.Caption(), "Exit"},
      {f.mnPreferences.Caption(), "Preferences..."},
      {f.mnLanguage.Caption(), "Language"},
      {f.mnOptions.Caption(), "Options"},
      {f.mnSkins.Caption(), "Skins"},
      {f.mnHelp.Caption(), "Help"},
      {f.mnAbout.Caption(), "About Lorvanquil..."},
      {f.Tray.AdjustIcon.Hint(), "Adjust volume - Left/Right mouse button"},
      {f.mnLaunch.Caption(), "Launch at Startup"},
      {f.pmnRefresh.Caption(), "Refresh"},
      {f.MuteBox.Caption(), "Mute"},
      {f.pmnMuteSelect.Caption(), "Mute"},
      {f.mnSkins.Items().front()->Caption(), "Refresh"},
      {f.Caption(), "Lautst\xE4rke - 75%"},
      {ui::App().Title(), "Lautst\xE4rke - 75%"},
      {f.Tray.OptionsIcon.Hint().substr(0, 16), "Lautst\xE4rke - 75%"},
      {f.TreeView.Items().front()->Children().front()->Children().front()->Text(), "Wiedergabe"},
      {f.TreeView.Items().front()->Children().front()->Children()[1]->Text(), "Recording Control"},
  };
  for (const Caption& c : captions) EXPECT_EQ(c.shown, c.want);
  // The controlled line stays marked in the rebuilt tree, and the skin stays checked.
  EXPECT_EQ(MarkedNodes(), 1);
  EXPECT_TRUE(f.mnSkins.Items()[2]->Checked());  // "Default"
}

// A screen reader hears the sliders' names and the balance's position in the language in use; a
// new language words the same position anew.
TEST_F(Languages, TheSlidersAreNamedAndTheBalanceWordedInTheLanguageInUse) {
  Settings.LanguageName = std::string("Full");
  TMainWindow& f = Open();
  f.BalanceSlider.SetValue(20);
  EXPECT_EQ(f.VolumeSlider.Caption(), "Full 2");
  EXPECT_EQ(f.BalanceSlider.Caption(), "Full 3");
  EXPECT_EQ(f.BalanceSlider.ValueInWords(), "Full 109 100, Full 110 67");
  LanguageItem("Part")->Click();
  EXPECT_EQ(f.BalanceSlider.Value(), 20);
  EXPECT_EQ(f.BalanceSlider.ValueInWords(), "Left 100, Right 67");
  f.BalanceSlider.SetValue(30);
  EXPECT_EQ(f.BalanceSlider.ValueInWords(), "Centre");
  EXPECT_EQ(f.VolumeSlider.ValueInWords(), std::to_string(f.VolumeSlider.Value()) + "%");
}

TEST_F(Languages, NamesAreMatchedIgnoringTheCaseOfLettersOnly) {
  TMainWindow& f = Open();
  f.Languages.SetLanguage("PART");
  EXPECT_TRUE(LanguageItem("Part")->Checked());
  EXPECT_EQ(Settings.LanguageName, "PART");
  f.Languages.SetLanguage(
      "Klingon");  // no such file: English, no check mark, the name still stored
  EXPECT_FALSE(LanguageItem("Part")->Checked());
  EXPECT_FALSE(LanguageItem("Full")->Checked());
  EXPECT_EQ(Settings.LanguageName, "Klingon");
  EXPECT_EQ(LangStrings[2], "Volume");
  EXPECT_TRUE(backend.errors.empty());
  f.Languages.SetLanguage(std::string(300, 'n'));
  EXPECT_EQ(Settings.LanguageName.Size(), 255u);
}

// A stored name that is a path must not open a file outside the Language folder: each such
// name is a file that does not exist, so English stays.
TEST_F(Languages, ANameThatIsAPathOpensNothingOutsideTheLanguageFolder) {
  std::ofstream(folder.Path() / "Outside.lng", std::ios::binary) << "#002 Outside\r\n";
  const std::string outside = (folder.Path() / "Outside").string();
  FileLanguageFiles files(folder.Path());
  const std::string names[] = {outside,
                               "../Outside",
                               "..\\Outside",
                               "Language/../Full",
                               "./Full",
                               "/x",
                               "\\Windows\\x",
                               "C:\\x",
                               "D:y",
                               "Full:x",
                               "Fu\x01"
                               "ll",
                               "CON",
                               "nul",
                               "Com1",
                               "LPT9 ",
                               "aux.x"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files.Open(name), nullptr);
    SetDefaultStrings();
    Settings.LanguageName = name;
    TMainWindow& f = Open();
    EXPECT_EQ(LangStrings[2], "Volume");
    EXPECT_TRUE(backend.errors.empty());
    for (ui::MenuItem* item : f.mnLanguage.Items()) EXPECT_FALSE(item->Checked());
    form.reset();
    lines.reset();
  }
  // Plain names, dots and non-ASCII letters included, still open their files.
  Write(
      "Fran\xE7"
      "ais.v2.lng",
      "#002 Volume 2\r\n");
  Write("Console.lng", "#002 Volume 3\r\n");
  for (const char* name : {"Full",
                           "Fran\xE7"
                           "ais.v2",
                           "Console"})
    EXPECT_NE(files.Open(name), nullptr);
}

TEST_F(Languages, WithoutALanguageFolderTheMenuIsEmpty) {
  std::filesystem::remove_all(folder.Path() / "Language");
  TMainWindow& f = Open();
  EXPECT_TRUE(f.mnLanguage.Items().empty());
  EXPECT_EQ(LangStrings[1], BuiltInString(1));
}

}  // namespace
