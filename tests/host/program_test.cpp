/*
 * Runs ProgramMain inside the test process over fake services and checks what a whole run leaves
 * behind: the bytes of the settings file, the error boxes, the named markers, the open mixer
 * handles and the autostart value. Run hands the test's lambda to the fake backend as its loop, so
 * the checks inside it see the program alive and those after it see the program ended. The folder
 * and the set of held markers outlive a run, while NewProcess clears the globals and the fakes. A
 * test with stored settings therefore writes the file first, calls NewProcess, then Run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "mainwindow/mainwindow.h"
#include "mixer/mixerlines.h"
#include "rules/ruledlines.h"
#include "settings/settings.h"
#include "support/fakes.h"
#include "support/processfakes.h"
#include "support/simmixer.h"
#include "ui/application.h"

namespace {

// The main window of the program now running; null when none is.
TMainWindow* MainWindow() {
  // The cast of a null main form gives null as well, so callers can test the result whether or not
  // a form was made.
  return dynamic_cast<TMainWindow*>(ui::App().MainForm());
}

using Bytes = std::vector<unsigned char>;

// One process of the program, run against a shared program folder and shared named markers.
class StartUp : public ::testing::Test, protected ProcessFakes {
 protected:
  void SetUp() override { NewProcess(); }
  void TearDown() override { ui::App().Reset(); }

  // A fresh process: zeroed globals, no application state.
  void NewProcess() {
    ui::App().Reset();
    // Zeroes Settings as raw bytes, so a value left by Defaults() in the test cannot pass for one
    // that the program loaded. The markers in held are left alone on purpose: they stand for other
    // processes.
    std::memset(&Settings, 0, sizeof Settings);
    backend = fakes::FakeBackend{};
    driver = sim::SimMixerDriver{};
    // Puts the codec back whatever the test had arranged, so a test that wants other devices must
    // change the list after this call.
    driver.Devices = {sim::ClassicCodec()};
  }

  // Runs the program to its end before returning, which is why the lambdas may capture the test's
  // locals by reference. They may also be skipped altogether when the program stops before its
  // loop.
  int Run(std::function<void()> whileRunning) {
    backend.Loop = std::move(whileRunning);
    fakes::FakeInstance instance(held);
    platform::Services services = WireFakes();
    services.Instance = &instance;
    const int code = ProgramMain(services, &backend);
    // Read while the instance still exists, so a marker given up by its destructor would not count
    // as one that ProgramMain released.
    stillHolding = instance.Holding();
    return code;
  }

  std::filesystem::path IniPath() const { return folder.Path() / "lorvanquil.ini"; }

  // A missing file reads as an empty vector, so callers check for 1528 bytes before they compare
  // or copy from it.
  Bytes ReadIni() const {
    std::ifstream in(IniPath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // The file is the memory image of TSettings, written in one piece and replacing what was there.
  void WriteIni(const TSettings& s) {
    std::ofstream out(IniPath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&s), sizeof s);
  }

  // Works through the global Settings and leaves the defaults in it. Zeroing first gives bytes
  // that the defaults do not set a known value, which the comparison of the whole file in the
  // first test needs.
  static TSettings Defaults() {
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    return Settings;
  }

  std::set<std::string> held;
  bool stillHolding = false;
};

TEST_F(StartUp, FirstStartRunsHiddenAndCloseSavesDefaults) {
  // The ASSERT inside the lambda leaves only the lambda, and a loop that is not entered checks
  // nothing; this flag turns both into a failure.
  bool checked = false;
  const int code = Run([&] {
    ASSERT_NE(MainWindow(), nullptr);
    // The codec's master line stands at 49151 of 65535.
    EXPECT_EQ(ui::App().Title(), "Volume - 75%");
    // 49151 * 100 / 65535 is 74.998, so 75 also shows that the level is rounded and not cut down
    // to 74.
    EXPECT_EQ(MainWindow()->Caption(), "Volume - 75%");
    EXPECT_EQ(MainWindow()->Tray.OptionsIcon.Hint(),
              "Volume - 75% (Volume Control - Master Volume)");
    EXPECT_TRUE(MainWindow()->Tray.OptionsIcon.Active());
    EXPECT_TRUE(MainWindow()->Tray.AdjustIcon.Active());
    EXPECT_TRUE(MainWindow()->mnLaunch.Checked());
    EXPECT_FALSE(MainWindow()->Visible());
    EXPECT_TRUE(MainWindow()->Tray.Timer.Enabled());
    EXPECT_EQ(MainWindow()->Tray.Timer.Interval(), 100u);
    EXPECT_EQ(MainWindow()->Left(), 100);
    EXPECT_EQ(MainWindow()->Top(), 70);
    EXPECT_TRUE(held.count("lorvanquil_mutex"));
    // Nothing is written by starting; the file checked below comes from the close.
    EXPECT_FALSE(std::filesystem::exists(IniPath()));
    checked = true;
    MainWindow()->Close();
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(backend.errors.empty());
  EXPECT_EQ(backend.terminateCalls, 1);
  EXPECT_FALSE(stillHolding);
  EXPECT_EQ(ui::App().MainForm(), nullptr);

  // The defaults, but for the slider positions, which are what the line read.
  TSettings expected = Defaults();
  expected.Volume = 75;
  const Bytes saved = ReadIni();
  // Checked first, since the comparison below reads 1528 bytes from the vector.
  ASSERT_EQ(saved.size(), 1528u);
  EXPECT_EQ(0, std::memcmp(saved.data(), &expected, 1528));
  // Autostart: the machine-wide Run key names the executable, in quotes.
  ASSERT_TRUE(registry.localMachine.values.count("Lorvanquil"));
  EXPECT_EQ(std::get<std::wstring>(registry.localMachine.values["Lorvanquil"]),
            L'"' + (folder.Path() / "lorvanquil.exe").wstring() + L'"');
}

TEST_F(StartUp, NoSoundCardEndsWithItsMessageAndNothingElse) {
  driver.Devices.clear();
  TSettings s = Defaults();
  // A value unlike the codec's 75, so that a save made on the way out would change the bytes
  // compared below.
  s.Volume = 66;
  WriteIni(s);
  const Bytes before = ReadIni();
  NewProcess();
  // Needed a second time, because NewProcess has just put the codec back.
  driver.Devices.clear();
  const int code = Run([&] { ADD_FAILURE() << "the loop must end at once"; });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(backend.errors,
            std::vector<std::string>{"Lorvanquil: Lorvanquil: Error - No Sound Card Detected!"});
  EXPECT_FALSE(backend.ranLoop);
  EXPECT_EQ(ReadIni(), before);
  EXPECT_FALSE(stillHolding);
  EXPECT_TRUE(held.empty());
  EXPECT_TRUE(driver.Opens.empty());
}

TEST_F(StartUp, MixerDeviceZeroIsOpenWhileRunningAndClosedAtTheEnd) {
  // With two devices present, the single open handle checked below shows that the second one is
  // listed without being opened.
  driver.Devices.push_back(sim::SimpleDevice("Second"));
  Run([&] {
    // The program's lines are the mixer's under the device rules.
    auto& lines = static_cast<mixer::MixerLines&>(
        static_cast<rules::RuledLines&>(MainWindow()->Lines).Inner());
    EXPECT_EQ(lines.Mixer().MixerId(), 0);
    EXPECT_EQ(lines.Mixer().DeviceCount(), 2);
    EXPECT_EQ(driver.OpenHandles.size(), 1u);
    MainWindow()->Close();
  });
  EXPECT_TRUE(driver.OpenHandles.empty());
}

TEST_F(StartUp, SecondCopyIsRefusedUnlessAllowed) {
  struct Case {
    bool allowed;
    bool runs;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.allowed);
    TSettings s = Defaults();
    s.AllowMultipleCopies = c.allowed;
    s.Volume = 61;
    WriteIni(s);
    // Set after the file is written and kept by NewProcess, so the program starts into a system
    // where the marker is already taken.
    held = {"lorvanquil_mutex"};  // the first copy runs
    NewProcess();

    bool ran = false;
    EXPECT_EQ(Run([&] {
                ran = true;
                MainWindow()->Close();
              }),
              0);
    EXPECT_EQ(ran, c.runs);
    EXPECT_EQ(backend.ranLoop, c.runs);
    if (c.runs) {
      EXPECT_TRUE(backend.errors.empty());
    } else {
      EXPECT_EQ(backend.errors,
                std::vector<std::string>{"Lorvanquil: Lorvanquil already running!"});
      // The refusal comes before a form is made or a title is set, not merely before the loop.
      EXPECT_TRUE(backend.createdForms.empty());
      EXPECT_EQ(ui::App().Title(), "");
    }
    EXPECT_TRUE(held.count("lorvanquil_mutex"));  // the first copy still holds its marker
    EXPECT_EQ(ReadIni().size(), 1528u);
  }
}

// The second copy's message is in the language the settings name, English where that language
// has no such text.
TEST_F(StartUp, ASecondCopyTellsOfTheFirstInTheUsersLanguage) {
  std::filesystem::create_directories(folder.Path() / "Language");
  std::ofstream(folder.Path() / "Language" / "Mine.lng", std::ios::binary)
      << "#096 Lorvanquil l\xE4uft bereits!\r\n";
  // Has text number 002 but not 096, so the message for a second copy must fall back to English.
  std::ofstream(folder.Path() / "Language" / "Old.lng", std::ios::binary) << "#002 Volumen\r\n";
  for (const auto& [language, message] : {std::pair{"Mine", "Lorvanquil l\xE4uft bereits!"},
                                          std::pair{"Old", "Lorvanquil already running!"}}) {
    SCOPED_TRACE(language);
    TSettings s = Defaults();
    s.LanguageName = std::string(language);
    WriteIni(s);
    held = {"lorvanquil_mutex"};
    NewProcess();
    // The refused copy ends with code 0 before its loop, so the empty lambda has nothing to do.
    EXPECT_EQ(Run([] {}), 0);
    EXPECT_EQ(backend.errors, std::vector<std::string>{std::string("Lorvanquil: ") + message});
  }
}

// A save killed between its write and its move leaves its temporary file: the next start
// removes it, unless another copy runs, which could be in the middle of a save of its own.
TEST_F(StartUp, TemporariesOfAKilledSaveGoAtTheNextLoneStart) {
  for (const bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "alone" : "beside a running copy");
    TSettings s = Defaults();
    // Lets the copy beside a running one start as well; otherwise that case would end before its
    // loop.
    s.AllowMultipleCopies = true;
    WriteIni(s);
    const auto left = folder.Path() / "lorvanquil.ini.5150.tmp";
    std::ofstream(left) << "half";
    held = alone ? std::set<std::string>{} : std::set<std::string>{"lorvanquil_mutex"};
    NewProcess();
    // Starts true, so that a lone start that fails to reach its loop fails the check below.
    bool present = true;
    Run([&] {
      // Looked at before Close, whose own save also works on the settings file.
      present = std::filesystem::exists(left);
      MainWindow()->Close();
    });
    EXPECT_EQ(present, !alone);
    EXPECT_EQ(ReadIni().size(), 1528u);
  }
}

TEST_F(StartUp, RefusedCopyWritesNothing) {
  TSettings s = Defaults();
  s.WindowLeft = 4321;
  WriteIni(s);
  const Bytes before = ReadIni();
  held = {"lorvanquil_mutex"};
  Run([] { ADD_FAILURE() << "no loop for a refused copy"; });
  EXPECT_EQ(ReadIni(), before);
}

TEST_F(StartUp, HideByButtonOrKeysSavesAndKeepsRunning) {
  const std::vector<std::pair<const char*, std::function<void(TMainWindow&)>>> ways = {
      {"button", [](TMainWindow& f) { f.HideButton.Click(); }},
      {"Esc", [](TMainWindow& f) { f.PressCancel(); }},
      {"Enter", [](TMainWindow& f) { f.PressDefault(); }},
  };
  for (const auto& [name, hide] : ways) {
    SCOPED_TRACE(name);
    // Removed before the run, so the file read after the hiding can come from nothing but that
    // step.
    std::filesystem::remove(IniPath());
    NewProcess();
    Run([&] {
      MainWindow()->Show();
      MainWindow()->SetPosition(250, 260);
      hide(*MainWindow());
      EXPECT_FALSE(MainWindow()->Visible());
      EXPECT_FALSE(ui::App().Terminated());
      const Bytes saved = ReadIni();
      ASSERT_EQ(saved.size(), 1528u);
      std::int32_t left, top;
      // Reads the position by its byte offset, 20 for left and 24 for top, so the test holds the
      // file's layout and not just the struct's field names.
      std::memcpy(&left, saved.data() + 0x14, 4);
      std::memcpy(&top, saved.data() + 0x18, 4);
      EXPECT_EQ(left, 250);
      EXPECT_EQ(top, 260);
      // Removed again so that its presence after the run proves a second save, made by the close.
      std::filesystem::remove(IniPath());
      MainWindow()->Close();
    });
    EXPECT_TRUE(std::filesystem::exists(IniPath()));  // the close saves again
  }
}

TEST_F(StartUp, StoredWindowPositionIsUsedAsIs) {
  TSettings s = Defaults();
  s.WindowLeft = -3000;  // off every screen: taken without a test
  s.WindowTop = 5000;
  WriteIni(s);
  NewProcess();
  Run([] {
    EXPECT_EQ(MainWindow()->Left(), -3000);
    EXPECT_EQ(MainWindow()->Top(), 5000);
    MainWindow()->Close();
  });
}

TEST_F(StartUp, EndOfSessionSavesWithoutClosing) {
  bool closed = false;
  Run([&] {
    MainWindow()->OnClose = [&](ui::CloseAction&) { closed = true; };
    MainWindow()->SetPosition(640, 480);
    // Changed in memory after loading, to show that the end of the session writes the current
    // settings and not those read at the start.
    Settings.SkinName = "Chosen since the last save";
    ui::App().EndSession();
  });
  EXPECT_FALSE(closed);
  EXPECT_EQ(backend.terminateCalls, 0);
  const Bytes saved = ReadIni();
  ASSERT_EQ(saved.size(), 1528u);
  TSettings s;
  std::memcpy(&s, saved.data(), sizeof s);
  EXPECT_EQ(s.WindowLeft, 640);
  EXPECT_EQ(s.SkinName.Str(), "Chosen since the last save");
}

// The session ends while a start-up error box is open: the window holds nothing of the user's
// yet, so the file must stay as it was. Once start-up is over the end of the session saves.
TEST_F(StartUp, EndOfSessionDuringAStartUpErrorBoxLeavesTheFile) {
  struct Case {
    const char* what;
    bool soundCard;
    const char* skin;
  };
  for (const Case& c :
       {Case{"no sound card", false, "Default"}, Case{"a stored skin that fails", true, "Gone"}}) {
    SCOPED_TRACE(c.what);
    TSettings s = Defaults();
    s.WindowLeft = 321;
    s.WindowTop = 123;
    s.Volume = 77;
    s.SkinName = c.skin;
    WriteIni(s);
    const Bytes before = ReadIni();
    NewProcess();
    if (!c.soundCard) driver.Devices.clear();
    std::vector<Bytes> duringBoxes;
    // Ends the session while the box is open and keeps what the file holds at that moment; one
    // entry in the list therefore means exactly one box.
    backend.WhileErrorShown = [&] {
      ui::App().EndSession();
      duringBoxes.push_back(ReadIni());
    };
    // Reached only in the case with a sound card, since without one the program ends before its
    // loop.
    Run([] { ui::App().EndSession(); });
    EXPECT_EQ(duringBoxes, std::vector<Bytes>{before});
    const Bytes after = ReadIni();
    ASSERT_EQ(after.size(), 1528u);
    TSettings saved;
    std::memcpy(&saved, after.data(), sizeof saved);
    if (c.soundCard) {
      // Saved by the end of the session after start-up: the fall-back skin, the stored place.
      EXPECT_EQ(saved.SkinName.Str(), "Default");
      EXPECT_EQ(saved.WindowLeft, 321);
      EXPECT_EQ(saved.WindowTop, 123);
    } else {
      EXPECT_EQ(after, before);
    }
  }
}

// The end of the loop is not itself a reason to save: it takes a hide, a close or the end of the
// session.
TEST_F(StartUp, NoSaveWhenTheLoopEndsWithoutClose) {
  Run([] {});
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(StartUp, ClampedValuesAreWhatTheNextSaveStores) {
  TSettings s = Defaults();
  // Both values are out of range: 9 is stored again as 1 and the step of -1 as 5, so the file is
  // corrected by the next save.
  s.TrayMode = 9;
  s.VolumeStep = -1;
  WriteIni(s);
  NewProcess();
  Run([] { MainWindow()->Close(); });
  TSettings saved;
  const Bytes b = ReadIni();
  std::memcpy(&saved, b.data(), sizeof saved);
  EXPECT_EQ(saved.TrayMode, 1);
  EXPECT_EQ(saved.VolumeStep, 5);
}

}  // namespace
