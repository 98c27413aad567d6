// The skin menus and loading skins from folders of icon files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "skins/iconfile.h"
#include "skins/skinfolders.h"
#include "support/fakes.h"
#include "support/fakeservices.h"
#include "support/simmixer.h"
#include "support/windowfixture.h"
#include "ui/application.h"

namespace {

// Drives the skins menu through a real window opened over a temporary folder. A test writes its
// skin folders with MakeSkin, opens the window, clicks menu items by caption, and then reads back
// the stored skin name, the checked captions and the colour of a tray pixel. Since each made skin
// has a single colour, that one pixel tells which skin is in use. Folders and settings that the
// window should find at start must be in place before Open, and a test that opens a second window
// drops form and lines first.
class Skins : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
  }

  // A complete skin folder whose pictures are all of one colour.
  std::filesystem::path MakeSkin(const std::string& name, std::uint32_t color) {
    const auto dir = folder.Path() / "Skins" / name;
    std::filesystem::create_directories(dir);
    // One encoded icon serves for every file, so a pixel taken from any picture of the skin
    // identifies it.
    const auto bytes = skins::EncodeIconFile({ui::Picture(16, 16, color)});
    std::vector<std::string> files = {"plus_minus.ico", "minus_plus.ico"};
    // Fifteen levels, each with a plain and an "x" file (00.ico and x00.ico up to 14.ico and
    // x14.ico), give the 30 level pictures the tests count; with the two signs a skin has 32
    // files.
    for (int i = 0; i <= 14; ++i) {
      files.push_back(TwoDigits(i) + ".ico");
      files.push_back("x" + TwoDigits(i) + ".ico");
    }
    for (const auto& file : files) {
      std::ofstream out(dir / file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    return dir;
  }

  std::vector<std::string> Captions(const ui::MenuItem& menu) {
    std::vector<std::string> captions;
    for (const ui::MenuItem* item : menu.Items()) captions.push_back(item->Caption());
    return captions;
  }
  // Returns a list rather than one caption, so a test also notices when two items are checked at
  // once.
  std::vector<std::string> Checked(const ui::MenuItem& menu) {
    std::vector<std::string> checked;
    for (const ui::MenuItem* item : menu.Items()) {
      if (item->Checked()) checked.push_back(item->Caption());
    }
    return checked;
  }
  // The match is case-sensitive and the first one wins, which matters when a folder shares its
  // caption with a fixed item. A missing caption throws, so the test fails there.
  ui::MenuItem& Item(const std::string& caption) {
    for (ui::MenuItem* item : form->mnSkins.Items()) {
      if (item->Caption() == caption) return *item;
    }
    throw std::runtime_error("no item " + caption);
  }
  // The colour the options icon shows now: which skin it came from.
  std::uint32_t ShownColor() {
    const ui::Icon& icon = form->Tray.OptionsIcon.GetIcon();
    // A picture drawn by a function has no image data to decode; 0 differs from all the opaque
    // colours given to MakeSkin.
    if (!icon.Images) return 0;
    return skins::DecodeImage(icon.Images->front())->At(0, 0);
  }
};

TEST_F(Skins, TwoDigitNames) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(14), "14");
}

TEST_F(Skins, WithoutASkinsFolderTheMenuHoldsTheFixedItems) {
  TMainWindow& f = Open();
  EXPECT_EQ(Captions(f.mnSkins), (std::vector<std::string>{"Refresh", "-", "Default"}));
  EXPECT_EQ(Checked(f.mnSkins), std::vector<std::string>{"Default"});
  EXPECT_EQ(f.Skins.Levels.size(), 30u);
  EXPECT_EQ(f.Skins.Signs.size(), 2u);
  EXPECT_FALSE(f.Tray.OptionsIcon.GetIcon().Empty());
}

TEST_F(Skins, FoldersAreListedAndFilesAreNot) {
  MakeSkin("Blue", 0xFF0000FF);
  std::filesystem::create_directories(folder.Path() / "Skins" / ".hidden");
  std::ofstream(folder.Path() / "Skins" / "notes.txt") << "not a skin";
  TMainWindow& f = Open();
  auto captions = Captions(f.mnSkins);
  ASSERT_EQ(captions.size(), 5u);
  // Only the folder entries after the three fixed items are sorted, so the test does not depend on
  // the order in which folders are listed.
  std::sort(captions.begin() + 3, captions.end());
  // An empty folder such as .hidden is listed too: the menu does not look at the contents.
  EXPECT_EQ(captions, (std::vector<std::string>{"Refresh", "-", "Default", ".hidden", "Blue"}));
}

TEST_F(Skins, ChoosingAFolderLoadsItsFilesAndChecksIt) {
  MakeSkin("Blue", 0xFF0000FF);
  TMainWindow& f = Open();
  Item("Blue").Click();
  EXPECT_EQ(Settings.SkinName.Str(), "Blue");
  EXPECT_EQ(ShownColor(), 0xFF0000FFu);
  EXPECT_EQ(Checked(f.mnSkins), std::vector<std::string>{"Blue"});
  Item("Default").Click();
  EXPECT_EQ(Settings.SkinName.Str(), "Default");
  EXPECT_TRUE(f.Tray.OptionsIcon.GetIcon().Drawn);
}

TEST_F(Skins, AFolderNamedDefaultLoadsTheBuiltInSetAndLowerCaseLoadsItsFiles) {
  MakeSkin("Default", 0xFF00FF00);
  TMainWindow& f = Open();
  Item("Default").Click();  // the first "Default" is the built-in item
  EXPECT_TRUE(f.Tray.OptionsIcon.GetIcon().Drawn);
  // Both items carry the caption "Default", and the check follows the name, so both are checked.
  EXPECT_EQ(Checked(f.mnSkins), (std::vector<std::string>{"Default", "Default"}));
  form.reset();
  lines.reset();

  std::filesystem::rename(folder.Path() / "Skins" / "Default", folder.Path() / "Skins" / "default");
  TMainWindow& g = Open();
  Item("default").Click();
  EXPECT_EQ(ShownColor(), 0xFF00FF00u);
  EXPECT_EQ(Settings.SkinName.Str(), "default");
  // The check ignores case while loading does not: the folder's files are shown, yet the built-in
  // item is checked as well.
  EXPECT_EQ(Checked(g.mnSkins), (std::vector<std::string>{"Default", "default"}));
}

TEST_F(Skins, ABrokenSkinKeepsThePreviousOne) {
  MakeSkin("Blue", 0xFF0000FF);
  const auto missing = MakeSkin("Missing", 0xFFFF0000);
  std::filesystem::remove(missing / "x07.ico");
  const auto corrupt = MakeSkin("Corrupt", 0xFFFF0000);
  // The file still exists but no longer decodes, whereas the "Missing" skin lacks a file
  // altogether.
  std::ofstream(corrupt / "05.ico", std::ios::binary | std::ios::trunc) << "not an icon";
  for (const char* broken : {"Missing", "Corrupt"}) {
    SCOPED_TRACE(broken);
    Settings.SkinName = "Blue";
    TMainWindow& f = Open();
    // Leaves only the errors raised by the click below to be compared.
    backend.errors.clear();
    Item(broken).Click();
    EXPECT_EQ(backend.errors,
              std::vector<std::string>{std::string("Lorvanquil: Error loading skin \"") + broken +
                                       "\" - no necessary files or some files corrupted"});
    EXPECT_EQ(Settings.SkinName.Str(), "Blue");
    EXPECT_EQ(ShownColor(), 0xFF0000FFu);
    EXPECT_EQ(Checked(f.mnSkins), std::vector<std::string>{"Blue"});
    EXPECT_EQ(f.Skins.Levels.size(), 30u);
    form.reset();
    lines.reset();
  }
}

TEST_F(Skins, TheTrayDrawnDuringTheErrorBoxShowsTheSkinInUse) {
  MakeSkin("Blue", 0xFF0000FF);
  const auto missing = MakeSkin("Missing", 0xFFFF0000);
  std::filesystem::remove(missing / "x07.ico");  // the levels load, then a silent one fails
  Settings.SkinName = "Blue";
  TMainWindow& f = Open();
  std::vector<std::uint32_t> seen;
  // Runs while the error box is up, when the failed load must not have left any of its red
  // pictures or a partial list in the skin set.
  backend.WhileErrorShown = [&] {
    f.Tray.UpdateTrayIcons();  // what a mixer notification handled in the box's loop ends in
    seen.push_back(ShownColor());
    const ui::Icon& level = f.Tray.AdjustIcon.GetIcon();
    seen.push_back(level.Images ? skins::DecodeImage(level.Images->front())->At(0, 0) : 0);
    seen.push_back(static_cast<std::uint32_t>(f.Skins.Levels.size()));
    seen.push_back(static_cast<std::uint32_t>(f.Skins.Signs.size()));
  };
  Item("Missing").Click();
  ASSERT_EQ(backend.errors.size(), 1u);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0xFF0000FF, 0xFF0000FF, 30, 2}));
}

TEST_F(Skins, AStoredSkinThatVanishedFallsBackToTheBuiltInSetOnce) {
  Settings.SkinName = "Gone";
  TMainWindow& f = Open();
  EXPECT_EQ(backend.errors.size(), 1u);
  // The stored name is replaced as well, not just the pictures.
  EXPECT_EQ(Settings.SkinName.Str(), "Default");
  EXPECT_EQ(f.Skins.Levels.size(), 30u);
  EXPECT_EQ(Checked(f.mnSkins), std::vector<std::string>{"Default"});
}

TEST_F(Skins, RefreshShowsNewFoldersAndKeepsTheCheck) {
  MakeSkin("Blue", 0xFF0000FF);
  TMainWindow& f = Open();
  Item("Blue").Click();
  MakeSkin("Green", 0xFF00FF00);
  Item("Refresh").Click();
  // Three fixed items plus Blue and Green.
  EXPECT_EQ(Captions(f.mnSkins).size(), 5u);
  EXPECT_EQ(Checked(f.mnSkins), std::vector<std::string>{"Blue"});
  EXPECT_EQ(ShownColor(), 0xFF0000FFu);
  // The folder the refresh found can be chosen.
  Item("Green").Click();
  EXPECT_EQ(Settings.SkinName.Str(), "Green");
  EXPECT_EQ(ShownColor(), 0xFF00FF00u);
  EXPECT_EQ(Checked(f.mnSkins), std::vector<std::string>{"Green"});
}

}  // namespace
