// The main window on the simulated classic codec: the line tree, the panel and the commands.
#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <memory>
#include <optional>

#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "skins/skinfolders.h"
#include "support/fakes.h"
#include "support/fakeservices.h"
#include "support/simmixer.h"
#include "support/windowfixture.h"
#include "ui/application.h"

namespace {

using platform::RegistryRoot;

// Cases change the settings and fakes first and then call Open(). A case that opens the window
// again resets the form and then the lines beforehand, in that order, because the form works on
// the lines.
class MainWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    LangStrings[19] = "";  // the window puts the built-in texts in itself
  }

  // Opens the window with a start-up that leaves the Run keys alone, then empties them, so that a
  // case sets them as it needs.
  TMainWindow& OpenLeavingTheKeys(bool launchAtStartup) {
    // Start-up applies the launch setting to the Run keys. With the machine-wide key read-only and
    // the user's key refused, it can write to neither.
    registry = fakes::FakeRegistry{};
    Settings.LaunchAtStartup = launchAtStartup;
    registry.localMachine.readOnly = true;
    registry.currentUser.refused = true;
    TMainWindow& f = Open();
    // Assigned in place, so the open window goes on with the same registry object, now empty and
    // with full access.
    registry = fakes::FakeRegistry{};
    return f;
  }
};

// Nodes are addressed by their position below the root: {0} is the device, {0, d} a destination
// and {0, d, c} a line. Data holds the destination or connection number, which can differ from the
// position.
TEST_F(MainWindow, TreeShowsEveryLineByPosition) {
  TMainWindow& f = Open();
  ASSERT_EQ(f.TreeView.Items().size(), 1u);
  const ui::TreeNode& root = *f.TreeView.Items().front();
  EXPECT_EQ(root.Text(), "Audio Mixers");
  EXPECT_EQ(root.ImageIndex(), ImageRoot);
  EXPECT_TRUE(root.Expanded());
  ui::TreeNode& device = Node({0});
  EXPECT_EQ(device.Text(), "Sim Codec 97");
  EXPECT_EQ(device.ImageIndex(), ImageDevice);

  struct Expected {
    const char* text;
    std::vector<std::pair<std::string, int>> children;  // text, data
  };
  // Playback lists its own line first with data -1, so Wave is at position 1 with connection 0.
  // Recording has no such entry, and there position and connection agree. A destination without
  // lines still gets its node.
  const Expected destinations[] = {
      {"Volume Control",
       {{"Master Volume", -1},
        {"Wave", 0},
        {"SW Synth", 1},
        {"CD Audio", 2},
        {"Line In", 3},
        {"Microphone", 4}}},
      {"Recording Control",
       {{"CD Audio", 0}, {"Line In", 1}, {"Microphone", 2}, {"Stereo Mix", 3}}},
      {"Voice Commands", {}},
  };
  // An assertion that ends the case, as the loop below indexes the three children.
  ASSERT_EQ(device.Children().size(), 3u);
  for (int d = 0; d < 3; ++d) {
    const ui::TreeNode& node = Node({0, d});
    EXPECT_EQ(node.Text(), destinations[d].text);
    EXPECT_EQ(node.ImageIndex(), ImageDestination);
    EXPECT_EQ(node.Data(), d);
    ASSERT_EQ(node.Children().size(), destinations[d].children.size());
    for (std::size_t c = 0; c < node.Children().size(); ++c) {
      EXPECT_EQ(node.Children()[c]->Text(), destinations[d].children[c].first);
      EXPECT_EQ(node.Children()[c]->Data(), destinations[d].children[c].second);
    }
  }
  // The saved line 0, 0, -1 is the destination line entry, marked and selected.
  EXPECT_EQ(Node({0, 0, 0}).ImageIndex(), ImageMarked);
  EXPECT_EQ(f.TreeView.Selected(), &Node({0, 0, 0}));
  // The mark shows the line under control, so exactly one node may carry it.
  EXPECT_EQ(MarkedNodes(), 1);
  EXPECT_EQ(f.Line.CurrentLine().ConnectionName, "Master Volume");
  EXPECT_EQ(f.Line.CurrentLine().DestinationName, "Volume Control");
  EXPECT_EQ(f.Line.CurrentLine().MixerName, "Sim Codec 97");
}

// Selecting a node does not choose its line; the Enter key or a double click does. Both ways must
// leave the panel, the tree mark and the tray in the same state.
TEST_F(MainWindow, DoubleClickOrEnterChoosesALine) {
  for (const bool byEnter : {false, true}) {
    SCOPED_TRACE(byEnter);
    TMainWindow& f = Open();
    f.TreeView.UserSelect(&Node({0, 1, 0}));  // recording: CD Audio
    if (byEnter) {
      f.TreeView.KeyUp(13);
    } else {
      f.TreeView.DoubleClick();
    }
    EXPECT_EQ(f.Line.CurrentLine().Mixer, 0);
    EXPECT_EQ(f.Line.CurrentLine().Destination, 1);
    EXPECT_EQ(f.Line.CurrentLine().Connection, 0);
    EXPECT_EQ(f.Line.CurrentLine().ConnectionName, "CD Audio");
    EXPECT_EQ(f.Line.CurrentLine().DestinationName, "Recording Control");
    EXPECT_EQ(MarkedNodes(), 1);
    // The mark has moved from the playback line to the new one, and the count above shows that the
    // old mark is gone.
    EXPECT_EQ(f.FindMarkedNode(), &Node({0, 1, 0}));
    EXPECT_EQ(f.TreeView.Selected(), &Node({0, 1, 0}));
    // A recording source: the box selects it for recording.
    EXPECT_EQ(f.MuteBox.Caption(), "Select");
    EXPECT_TRUE(f.Line.State().IsSelect);
    EXPECT_EQ(f.pmnMuteSelect.Caption(), "Select");
    EXPECT_FALSE(f.MuteBox.Checked());  // the microphone is the selected source
    // The tray menu entry mirrors the box in caption and check.
    EXPECT_EQ(f.pmnMuteSelect.Checked(), f.MuteBox.Checked());
    EXPECT_EQ(f.Tray.OptionsIcon.Hint(), "Volume - 46% (Recording Control - CD Audio)");
    // The next round opens a new window, so this one and its lines have to go first.
    form.reset();
    lines.reset();
  }
}

// These nodes stand for no line. An unchanged generation shows that the tree was not built anew,
// and the line under control stays 0, -1.
TEST_F(MainWindow, DoubleClickOnRootDeviceOrDestinationChoosesNothing) {
  TMainWindow& f = Open();
  for (std::initializer_list<int> path : {std::initializer_list<int>{}, {0}, {0, 1}}) {
    const auto generation = f.TreeView.Generation();
    f.TreeView.UserSelect(&Node(path));
    f.TreeView.DoubleClick();
    EXPECT_EQ(f.TreeView.Generation(), generation);
    EXPECT_EQ(f.Line.CurrentLine().Connection, -1);
    EXPECT_EQ(f.Line.CurrentLine().Destination, 0);
  }
}

// Reading the tree opens the devices in turn and ends on the last one, which is not the line's.
// The line must survive that, and later access must find its own device again.
TEST_F(MainWindow, RefreshKeepsTheLineAndLeavesTheLastDeviceOpen) {
  driver.Devices.push_back(sim::SimpleDevice("Second Card"));
  Settings.LineDestination = 0;
  Settings.LineConnection = 1;  // SW Synth
  TMainWindow& f = Open();
  EXPECT_EQ(lines->Mixer().MixerId(), 0);  // the panel read reopened the line's device
  for (const bool byKey : {true, false}) {
    const auto generation = f.TreeView.Generation();
    if (byKey) {
      f.TreeView.KeyUp(116);
    } else {
      f.pmnRefresh.Click();
    }
    // A new generation proves that the tree was really rebuilt, so the nodes found below are new
    // ones and not the old ones left standing.
    EXPECT_NE(f.TreeView.Generation(), generation);
    EXPECT_EQ(lines->Mixer().MixerId(), 1);
    EXPECT_EQ(f.Line.CurrentLine().Connection, 1);
    // Connection 1 is at position 2, because the destination's own line takes position 0.
    EXPECT_EQ(f.FindMarkedNode(), &Node({0, 0, 2}));
    EXPECT_EQ(f.TreeView.Selected(), &Node({0, 0, 2}));
  }
  // The next write opens the line's device again.
  f.VolumeSlider.SetValue(10);
  // The write went to device 0 although device 1 was open. Its value is 10 percent of 65535,
  // 6553.5, cut to 6553.
  EXPECT_EQ(lines->Mixer().MixerId(), 0);
  EXPECT_EQ(driver.ValuesOf(0, 5), (std::vector<std::uint32_t>{6553, 6553}));
}

TEST_F(MainWindow, InvalidSavedLinesFallBackToTheFirstDestination) {
  struct Case {
    int m, d, c;
  };
  // One case for each way to miss: a destination past the last or negative, a mixer that is
  // negative or not there, and a connection below -1 or past source 4.
  for (const Case c : {Case{0, 5, 2}, Case{0, -1, 0}, Case{-1, 0, -1}, Case{1, 0, -1},
                       Case{0, 0, -2}, Case{0, 0, 5}, Case{0, 3, -1}}) {
    SCOPED_TRACE(testing::Message() << c.m << "," << c.d << "," << c.c);
    Settings.LineMixer = c.m;
    Settings.LineDestination = c.d;
    Settings.LineConnection = c.c;
    Open();
    // The fallback is put into the settings too, so the bad numbers do not stay there.
    EXPECT_EQ(Settings.LineMixer, 0);
    EXPECT_EQ(Settings.LineDestination, 0);
    EXPECT_EQ(Settings.LineConnection, -1);
    EXPECT_EQ(form->Line.CurrentLine().Connection, -1);
    // Ends the case when nothing is marked, since the next line dereferences the node.
    ASSERT_NE(form->FindMarkedNode(), nullptr);
    EXPECT_EQ(form->FindMarkedNode()->Text(), "Master Volume");
    form.reset();
    lines.reset();
  }
}

TEST_F(MainWindow, AChangeFromAnotherProgramIsReadIntoThePanel) {
  TMainWindow& f = Open();
  // The volume is the louder side, 65535 or 100 percent. The right side has half of that, so the
  // balance is half of the centre position 30, which is 15.
  driver.ChangeFromOutside(0, 1, {65535, 32768});
  // Reports wait in the driver until they are pumped; before this the panel still shows the old
  // values.
  driver.Pump();
  EXPECT_EQ(f.VolumeSlider.Value(), 100);
  EXPECT_EQ(f.BalanceSlider.Value(), 15);
  EXPECT_EQ(f.Caption(), "Volume - 100%");
  EXPECT_EQ(ui::App().Title(), "Volume - 100%");
  driver.ChangeFromOutside(0, 2, {1});
  driver.Pump();
  EXPECT_TRUE(f.MuteBox.Checked());
  EXPECT_TRUE(f.pmnMuteSelect.Checked());
  EXPECT_TRUE(driver.Sets.empty());  // reading never writes back
}

TEST_F(MainWindow, SlidersAndBoxWriteTheLineAndTheEchoMovesNothing) {
  TMainWindow& f = Open();
  f.VolumeSlider.SetValue(60);
  f.BalanceSlider.SetValue(25);
  // 60 percent of 65535 is 39321 for the louder left side. Balance 25 gives the right side 25/30
  // of it, 32767.5, cut to 32767.
  EXPECT_EQ(driver.ValuesOf(0, 1), (std::vector<std::uint32_t>{39321, 32767}));
  f.MuteBox.Click();
  EXPECT_EQ(driver.ValuesOf(0, 2), std::vector<std::uint32_t>{1});
  // Counted before the reports are delivered: a panel that wrote back what it was told would raise
  // the number.
  const auto writes = driver.Sets.size();
  driver.Pump();  // the device reports the changes back
  EXPECT_EQ(f.VolumeSlider.Value(), 60);
  EXPECT_EQ(f.BalanceSlider.Value(), 25);
  EXPECT_TRUE(f.MuteBox.Checked());
  EXPECT_EQ(driver.Sets.size(), writes);
  EXPECT_EQ(f.Caption(), "Volume - 60%");

  f.VolumeSlider.SetValue(60);  // the same position writes nothing
  EXPECT_EQ(driver.Sets.size(), writes);
  // The values are the line's: the panel shows them.
  EXPECT_EQ(f.Line.Volume(), 60);
  EXPECT_EQ(f.Line.Balance(), 25);
  EXPECT_TRUE(f.Line.State().Mute);
}

TEST_F(MainWindow, MonoLinesAndLinesWithoutMute) {
  Settings.LineConnection = 4;  // the microphone: mono
  TMainWindow& f = Open();
  // A mono line has nothing to balance, so the slider rests disabled at the centre, 30. The
  // microphone's level 5000 is 7.6 percent and shows as 8.
  EXPECT_FALSE(f.BalanceSlider.Enabled());
  EXPECT_EQ(f.BalanceSlider.Value(), 30);
  EXPECT_EQ(f.VolumeSlider.Value(), 8);
  form.reset();
  lines.reset();

  Settings.LineDestination = 1;  // the recording destination itself has no mute
  Settings.LineConnection = -1;
  Open();
  EXPECT_FALSE(form->MuteBox.Enabled());
  // A line that has no mute shows a checked box that cannot be used.
  EXPECT_TRUE(form->MuteBox.Checked());
  EXPECT_EQ(form->MuteBox.Caption(), "Mute");
}

// The first start saves what the line already has, 75 and 30, so restoring it must not touch the
// device. The second differs in both values and needs two volume writes.
TEST_F(MainWindow, RestoringTheSamePositionsWritesNothing) {
  Settings.RestoreVolume = true;
  Settings.Volume = 75;
  Settings.Balance = 30;
  Open();
  EXPECT_TRUE(driver.Sets.empty());
  form.reset();
  lines.reset();

  Settings.Volume = 80;
  Settings.Balance = 20;
  Open();
  // Volume with the balance read, then the balance (each write also sends the mute state).
  std::vector<std::vector<std::uint32_t>> volumeWrites;
  // Keeps the volume control's sets and leaves out the mute sets that go with them.
  for (const auto& set : driver.Sets) {
    if (set.ControlId == 1) volumeWrites.push_back(set.Values);
  }
  // 80 percent is 52428 on both sides while the balance is still 30. Balance 20 then lowers the
  // right side to 20/30 of that, 34952.
  EXPECT_EQ(volumeWrites,
            (std::vector<std::vector<std::uint32_t>>{{52428, 52428}, {52428, 34952}}));
  EXPECT_EQ(form->BalanceSlider.Value(), 20);
}

// The stored name is trimmed of blanks and tabs before the file is looked for. What is not found
// as a file gives one beep in place of the sound.
TEST_F(MainWindow, TestSoundPlaysAFileOrBeeps) {
  TMainWindow& f = Open();
  sound.files = {"C:\\ding.wav"};
  struct Case {
    const char* stored;
    bool plays;
  };
  for (const Case c :
       {Case{" C:\\ding.wav\t", true}, Case{"C:\\Windows", false}, Case{"", false}}) {
    // Changed while the window is open: the button takes the setting at the click.
    Settings.SoundFile = c.stored;
    sound.played.clear();
    sound.beeps = 0;
    f.TestSoundButton.Click();
    EXPECT_EQ(sound.played.size(), c.plays ? 1u : 0u) << c.stored;
    EXPECT_EQ(sound.beeps, c.plays ? 0 : 1) << c.stored;
  }
}

TEST_F(MainWindow, ExternalProgramsAndTheirFailures) {
  TMainWindow& f = Open();
  // Results follow the shell's convention that 32 and below is a failure. A program without an
  // entry here starts, as the case of mix.exe expects.
  shell.results = {{"sndvol32.exe", 2}, {"Default", 2}, {"default", 2}};
  struct Case {
    const char* volumeApp;
    const char* multimediaApp;
    bool volumeCommand;
    fakes::ShellCall call;
    const char* error;
  };
  // The word "default" in small letters means the system's program; "Default" is run as a program
  // of that name. The volume command takes " default" with its blank as a name too and trims it
  // just to run it, while the multimedia command trims first and so reaches control.exe.
  const Case cases[] = {
      {"Default", "", true, {"Default", ""}, "Can not run Default"},
      {" default", "", true, {"default", ""}, "Can not run default"},
      {" C:\\Tools\\mix.exe ", "", true, {"C:\\Tools\\mix.exe", ""}, nullptr},
      {"", " default ", false, {"control.exe", "mmsys.cpl"}, nullptr},
      {"", "Default", false, {"Default", ""}, "Can not run Default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volumeCommand ? c.volumeApp : c.multimediaApp);
    Settings.VolumeControlApp = c.volumeApp;
    Settings.MultimediaApp = c.multimediaApp;
    shell.calls.clear();
    backend.errors.clear();
    (c.volumeCommand ? f.mnWindowsVolume : f.pmnMultimediaControl).Click();
    // One call exactly: a program named by the user that fails is not replaced by another.
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0], c.call);
    if (c.error) {
      EXPECT_EQ(backend.errors, std::vector<std::string>{std::string("Lorvanquil: ") + c.error});
    } else {
      EXPECT_TRUE(backend.errors.empty());
    }
  }
  // 31 is still a failure. The message names the program together with its parameter.
  shell.results["control.exe"] = 31;
  Settings.MultimediaApp = "default";
  backend.errors.clear();
  f.mnMultimediaControl.Click();
  EXPECT_EQ(backend.errors,
            std::vector<std::string>{"Lorvanquil: Can not run control.exe mmsys.cpl"});
}

// The system's own mixer: the one of old systems where it is there, the current one otherwise,
// and a message only when neither starts. The old one is asked for without the shell's own box.
TEST_F(MainWindow, DefaultVolumeControlIsTheMixerTheSystemHas) {
  TMainWindow& f = Open();
  Settings.VolumeControlApp = "default";
  const fakes::ShellCall oldMixer{"sndvol32.exe", "", true};
  const fakes::ShellCall currentMixer{"SndVol.exe", ""};
  // The calls are compared in order, so a case also proves that the current mixer is not asked for
  // once the old one has started.
  struct Case {
    const char* label;
    std::intptr_t oldResult;
    std::intptr_t currentResult;
    std::vector<fakes::ShellCall> calls;
    std::vector<std::string> errors;
  };
  // The message names the current mixer alone, whichever way the old one failed.
  const std::string noMixer = "Lorvanquil: Can not run SndVol.exe";
  const Case cases[] = {
      {"old system", 42, 2, {oldMixer}, {}},
      {"current system", 2, 42, {oldMixer, currentMixer}, {}},
      {"old mixer there but refused", 5, 42, {oldMixer, currentMixer}, {}},
      {"neither", 2, 2, {oldMixer, currentMixer}, {noMixer}},
      {"current mixer refused", 3, 31, {oldMixer, currentMixer}, {noMixer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // 42 counts as started; 2, 3, 5 and 31 do not. A refusal by the old mixer, 5, leads on to the
    // current one just as a missing file does.
    shell.results = {{"sndvol32.exe", c.oldResult}, {"SndVol.exe", c.currentResult}};
    shell.calls.clear();
    backend.errors.clear();
    f.pmnWindowsVolume.Click();
    EXPECT_EQ(shell.calls, c.calls);
    EXPECT_EQ(backend.errors, c.errors);
  }
}

// With the machine-wide key refused, start-up puts the value in the user's key and counts as on.
TEST_F(MainWindow, AutostartPrefersTheMachineKeyAndFallsBackToTheUsersKey) {
  const std::wstring exe = (folder.Path() / "lorvanquil.exe").wstring();
  registry.localMachine.refused = true;
  TMainWindow& f = Open();
  EXPECT_TRUE(f.mnLaunch.Checked());
  EXPECT_TRUE(Settings.LaunchAtStartup);
  // The path is stored in quotes, which keeps a folder name with blanks in one piece.
  EXPECT_EQ(std::get<std::wstring>(registry.currentUser.values.at("Lorvanquil")),
            L'"' + exe + L'"');

  f.mnLaunch.Click();  // off: removed wherever it is
  EXPECT_FALSE(f.mnLaunch.Checked());
  EXPECT_FALSE(Settings.LaunchAtStartup);
  EXPECT_FALSE(registry.currentUser.values.count("Lorvanquil"));
}

// The value is left alone when it is exactly the quoted path; another spelling of the path is
// written anew. A value that is no string is not overwritten and ends in an error.
TEST_F(MainWindow, AutostartValueCases) {
  const std::wstring exe = (folder.Path() / "lorvanquil.exe").wstring();
  std::wstring upper = exe;
  for (auto& ch : upper) ch = static_cast<wchar_t>(towupper(ch));
  struct Case {
    const char* label;
    std::optional<fakes::FakeValue> existing;
    bool writesFail;
    // Both the check and the setting after the click: they may go on only when the value is in
    // place.
    bool ok;
    // Whether a write was tried. The refused write counts as tried, so this can be true while ok
    // is false.
    bool written;
  };
  const Case cases[] = {
      {"absent", std::nullopt, false, true, true},
      {"same path in quotes", fakes::FakeValue{L'"' + exe + L'"'}, false, true, false},
      {"same path unquoted, as written before", fakes::FakeValue{exe}, false, true, true},
      {"other letter case", fakes::FakeValue{L'"' + upper + L'"'}, false, true, true},
      {"not a string", fakes::FakeValue{std::uint32_t{7}}, false, false, false},
      {"write refused", std::nullopt, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry = fakes::FakeRegistry{};
    // Start-up then has no value to add, and the case begins with the menu switched off.
    Settings.LaunchAtStartup = false;
    TMainWindow& f = Open();
    // Put in after the start, so that it is the click that meets the value and not the start-up.
    if (c.existing) registry.localMachine.values["Lorvanquil"] = *c.existing;
    registry.localMachine.writesFail = c.writesFail;
    // Forgets what start-up may have written; the log must hold the click's writes alone.
    registry.localMachine.written.clear();
    backend.errors.clear();
    f.mnLaunch.Click();
    EXPECT_EQ(f.mnLaunch.Checked(), c.ok);
    EXPECT_EQ(static_cast<bool>(Settings.LaunchAtStartup), c.ok);
    EXPECT_EQ(!registry.localMachine.written.empty(), c.written);
    if (c.ok) {
      EXPECT_EQ(std::get<std::wstring>(registry.localMachine.values.at("Lorvanquil")),
                L'"' + exe + L'"');
      EXPECT_TRUE(backend.errors.empty());
    } else {
      EXPECT_EQ(backend.errors,
                std::vector<std::string>{"Lorvanquil: Lorvanquil - Can not write registry entry!"});
    }
    form.reset();
    lines.reset();
  }
}

// One Run value at most: an elevated run writes the machine-wide key, a standard user (who may
// only read it) the user's key, and neither leaves a second value where it can remove it.
TEST_F(MainWindow, AutostartKeepsOneValue) {
  const std::wstring exe = (folder.Path() / "lorvanquil.exe").wstring();
  std::wstring swapped = exe;  // every letter in the other case
  for (auto& ch : swapped) {
    if (ch >= L'A' && ch <= L'Z')
      ch = static_cast<wchar_t>(ch - L'A' + L'a');
    else if (ch >= L'a' && ch <= L'z')
      ch = static_cast<wchar_t>(ch - L'a' + L'A');
  }
  const std::wstring quoted = L'"' + exe + L'"';
  // A program of the same file name in another folder, which must not be taken for this one.
  const std::wstring other = L"\"C:\\Other Place\\lorvanquil.exe\"";
  // The right path followed by an argument is a different command, so it does not count as this
  // program's own value either.
  const std::wstring withArgs = quoted + L" /x";
  using Value = std::optional<std::wstring>;
  // Machine and user are the Run values before the click, the After fields those that must stand
  // behind it; an empty optional is no value. In "another program's" the machine-wide value cannot
  // be replaced, so the user's key gets the quoted path and both remain. In "machine-wide stays"
  // the user's value goes, but the program would still start, so the check returns to on with an
  // error.
  struct Case {
    const char* label;
    bool standardUser;  // the machine-wide key is read-only
    Value machine, user;
    bool switchOn;  // from the menu; otherwise switched off
    Value machineAfter, userAfter;
    bool checked;
    bool error;
  };
  // elevated: full access to both keys; standard: the machine-wide key is read-only.
  const Case cases[] = {
      {"on, elevated: user's value goes", false, {}, quoted, true, quoted, {}, true, false},
      {"on, elevated: old unquoted gets quotes", false, exe, exe, true, quoted, {}, true, false},
      {"on, standard: machine-wide starts it", true, quoted, exe, true, quoted, {}, true, false},
      {"on, standard: unquoted is ours too", true, exe, {}, true, exe, {}, true, false},
      {"on, standard: letter case", true, swapped, {}, true, swapped, {}, true, false},
      {"on, standard: another program's", true, other, {}, true, other, quoted, true, false},
      {"on, standard: with arguments", true, withArgs, {}, true, withArgs, quoted, true, false},
      {"on, standard: none machine-wide", true, {}, {}, true, {}, quoted, true, false},
      {"off, elevated: both go", false, quoted, exe, false, {}, {}, false, false},
      {"off, standard: user's goes", true, {}, quoted, false, {}, {}, false, false},
      {"off, standard: machine-wide stays", true, quoted, quoted, false, quoted, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Opened with the opposite of what the click will ask for.
    TMainWindow& f = OpenLeavingTheKeys(!c.switchOn);
    registry.localMachine.readOnly = c.standardUser;
    if (c.machine) registry.localMachine.values["Lorvanquil"] = *c.machine;
    if (c.user) registry.currentUser.values["Lorvanquil"] = *c.user;
    // The refused start-up can leave the menu off whatever the setting was. Click() toggles, so
    // the check has to be set here for the click to go the way the case wants.
    f.mnLaunch.SetChecked(!c.switchOn);
    backend.errors.clear();

    f.mnLaunch.Click();
    // Tells a missing value from a present one. A value that is not a string would throw and fail
    // the case.
    const auto valueOf = [](fakes::FakeRunKey& key) -> Value {
      const auto found = key.values.find("Lorvanquil");
      if (found == key.values.end()) return std::nullopt;
      return std::get<std::wstring>(found->second);
    };
    EXPECT_EQ(valueOf(registry.localMachine), c.machineAfter);
    EXPECT_EQ(valueOf(registry.currentUser), c.userAfter);
    EXPECT_EQ(f.mnLaunch.Checked(), c.checked);
    // The setting follows what is in force and not what was asked for.
    EXPECT_EQ(static_cast<bool>(Settings.LaunchAtStartup), c.checked);
    EXPECT_EQ(backend.errors,
              c.error ? std::vector<std::string>{"Lorvanquil: Lorvanquil - Can not write registry "
                                                 "entry!"}
                      : std::vector<std::string>{});
    form.reset();
    lines.reset();
  }
}

// At start, switched off in the settings while a value stays that the user may not remove: the
// menu shows what is in force, without a message.
TEST_F(MainWindow, AutostartThatCannotBeRemovedAtStartShowsAsOn) {
  // The user's value can be removed and goes; the machine-wide one is read-only and stays. The
  // program will therefore still start, and the setting is turned back on to match.
  Settings.LaunchAtStartup = false;
  registry.localMachine.readOnly = true;
  registry.localMachine.values["Lorvanquil"] = L"C:\\Somewhere\\lorvanquil.exe";
  registry.currentUser.values["Lorvanquil"] = L"C:\\Somewhere\\lorvanquil.exe";
  TMainWindow& f = Open();
  EXPECT_TRUE(f.mnLaunch.Checked());
  EXPECT_TRUE(Settings.LaunchAtStartup);
  // The same outcome after a click in the menu would bring a message.
  EXPECT_TRUE(backend.errors.empty());
  EXPECT_FALSE(registry.currentUser.values.count("Lorvanquil"));
  EXPECT_TRUE(registry.localMachine.values.count("Lorvanquil"));
}

// With neither key open to it the program cannot register itself, so menu and setting both end up
// off.
TEST_F(MainWindow, AutostartRefusedAtStartIsSilent) {
  registry.localMachine.refused = true;
  registry.currentUser.refused = true;
  TMainWindow& f = Open();
  EXPECT_FALSE(f.mnLaunch.Checked());
  EXPECT_FALSE(Settings.LaunchAtStartup);
  EXPECT_TRUE(backend.errors.empty());
}

// Windows' own switch for a Run value (Task Manager's Startup tab, Settings > Apps > Startup):
// the StartupApproved value of the same name, its first byte odd when switched off.
using Binary = std::vector<std::uint8_t>;
// Also the exact value expected in the cases where the menu replaces a record.
const Binary SwitchedOn = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The first byte decides by being odd; a record of that byte alone gives the same answer in the
// cases below.
const Binary SwitchedOff = {3, 0, 0, 0, 0xd4, 0x0d, 0x43, 0x8d, 0xc8, 0x3b, 0xd9, 0x01};

// At start the menu shows whether Windows will start the program, and nothing of Windows' switch
// is changed: the user set it there.
TEST_F(MainWindow, AutostartAtStartShowsWhatWindowsWillStart) {
  const std::wstring quoted = L'"' + (folder.Path() / "lorvanquil.exe").wstring() + L'"';
  // One byte over the limit. Its first byte would mean switched off, so the expected "on" shows
  // that an oversized record is passed over and not cut short.
  Binary huge(platform::MaxBinaryBytes + 1, 0);
  huge[0] = 3;
  struct Case {
    const char* label;
    std::optional<fakes::FakeValue> approval;  // in the machine-wide StartupApproved key
    bool checked;
  };
  // Only binary data of an accepted size can hold the entry off, and there the low bit of the
  // first byte counts: 2 and 6 are on, 3 and 7 are off. A string or number holding 3 does not
  // count.
  const Case cases[] = {
      {"no record: on", std::nullopt, true},
      {"switched on by Windows", fakes::FakeValue{SwitchedOn}, true},
      {"switched on, other flags", fakes::FakeValue{Binary{6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
       true},
      {"switched off by Windows", fakes::FakeValue{SwitchedOff}, false},
      {"switched off, other flags", fakes::FakeValue{Binary{7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
       false},
      {"switched off, first byte only", fakes::FakeValue{Binary{3}}, false},
      {"no bytes", fakes::FakeValue{Binary{}}, true},
      {"a string", fakes::FakeValue{std::wstring(L"\x03")}, true},
      {"a DWORD", fakes::FakeValue{std::uint32_t{3}}, true},
      {"larger than Windows ever writes", fakes::FakeValue{huge}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    registry = fakes::FakeRegistry{};
    Settings.LaunchAtStartup = true;
    // Already the exact quoted path, so start-up has nothing to correct in the Run key.
    registry.localMachine.values["Lorvanquil"] = quoted;
    if (c.approval) registry.localMachineApproval.values["Lorvanquil"] = *c.approval;
    // Taken before the window opens, for the comparison that start-up left the records as they
    // were.
    const auto approvalBefore = registry.localMachineApproval.values;
    backend.errors.clear();
    TMainWindow& f = Open();
    EXPECT_EQ(f.mnLaunch.Checked(), c.checked);
    EXPECT_TRUE(Settings.LaunchAtStartup);  // the user's choice here is kept
    EXPECT_EQ(registry.localMachineApproval.values, approvalBefore);
    EXPECT_TRUE(registry.localMachineApproval.written.empty());
    EXPECT_EQ(std::get<std::wstring>(registry.localMachine.values.at("Lorvanquil")), quoted);
    EXPECT_TRUE(backend.errors.empty());
    form.reset();
    lines.reset();
  }
}

// Launch at Startup chosen from the menu switches the entry on in Windows as well; switched off,
// an entry that stays but that Windows holds off no longer counts as starting the program.
TEST_F(MainWindow, AutostartFromTheMenuFollowsWindowsSwitch) {
  const std::wstring quoted = L'"' + (folder.Path() / "lorvanquil.exe").wstring() + L'"';
  using Value = std::optional<fakes::FakeValue>;
  // Each Run key has its own approval record, and the pair counts as starting the program when the
  // value is there and its record does not hold it off. The After fields are what must stand once
  // the click is done.
  struct Case {
    const char* label;
    bool standardUser;                          // the machine-wide keys are read-only
    bool switchOn;                              // from the menu; otherwise switched off
    std::optional<std::wstring> machine, user;  // Run values
    Value machineApproval, userApproval;
    // The Run value can be in place while its record cannot be changed. The entry then stays held
    // off, so the menu has to stay off and report it.
    bool approvalWritesFail;
    Value machineApprovalAfter, userApprovalAfter;
    std::optional<std::wstring> userAfter;
    bool checked;
  };
  // Switching on replaces a record that is off, empty or of the wrong type by SwitchedOn. It
  // leaves one that is already on with its own bytes, as {6, 0, 0} shows, and makes none where
  // there was none. A standard user cannot change the machine-wide record, so when that one is off
  // the user's own Run value is written beside it.
  const Case cases[] = {
      {"on: switched off machine-wide goes on",
       false,
       true,
       quoted,
       {},
       SwitchedOff,
       {},
       false,
       SwitchedOn,
       {},
       {},
       true},
      {"on: a bad record is replaced",
       false,
       true,
       quoted,
       {},
       fakes::FakeValue{L"03"},
       {},
       false,
       SwitchedOn,
       {},
       {},
       true},
      {"on: an empty record is replaced",
       false,
       true,
       {},
       {},
       Binary{},
       {},
       false,
       SwitchedOn,
       {},
       {},
       true},
      {"on: switched on stays as it is",
       false,
       true,
       quoted,
       {},
       Binary{6, 0, 0},
       {},
       false,
       Binary{6, 0, 0},
       {},
       {},
       true},
      {"on: no record, none made", false, true, {}, {}, {}, {}, false, {}, {}, {}, true},
      {"on: the record cannot be written",
       false,
       true,
       quoted,
       {},
       SwitchedOff,
       {},
       true,
       SwitchedOff,
       {},
       {},
       false},
      {"on, standard: the user's key, switched off, goes on",
       true,
       true,
       {},
       quoted,
       {},
       SwitchedOff,
       false,
       {},
       SwitchedOn,
       quoted,
       true},
      {"on, standard: machine-wide held off, the user's key starts it",
       true,
       true,
       quoted,
       {},
       SwitchedOff,
       {},
       false,
       SwitchedOff,
       {},
       quoted,
       true},
      {"off, standard: machine-wide held off stays, and counts as off",
       true,
       false,
       quoted,
       {},
       SwitchedOff,
       {},
       false,
       SwitchedOff,
       {},
       {},
       false},
      {"off, standard: machine-wide switched on stays on",
       true,
       false,
       quoted,
       {},
       SwitchedOn,
       {},
       false,
       SwitchedOn,
       {},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TMainWindow& f = OpenLeavingTheKeys(!c.switchOn);
    // A standard user can change neither the machine-wide Run value nor its record, so both are
    // locked together.
    registry.localMachine.readOnly = registry.localMachineApproval.readOnly = c.standardUser;
    if (c.machine) registry.localMachine.values["Lorvanquil"] = *c.machine;
    if (c.user) registry.currentUser.values["Lorvanquil"] = *c.user;
    if (c.machineApproval) registry.localMachineApproval.values["Lorvanquil"] = *c.machineApproval;
    if (c.userApproval) registry.currentUserApproval.values["Lorvanquil"] = *c.userApproval;
    // Set after the start, so it meets the click's write alone.
    registry.localMachineApproval.writesFail = c.approvalWritesFail;
    f.mnLaunch.SetChecked(!c.switchOn);
    backend.errors.clear();

    f.mnLaunch.Click();
    // Returns the stored value with its type, so a string left where bytes are expected would be a
    // mismatch.
    const auto approvalOf = [](fakes::FakeRunKey& key) -> Value {
      const auto found = key.values.find("Lorvanquil");
      if (found == key.values.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(approvalOf(registry.localMachineApproval), c.machineApprovalAfter);
    EXPECT_EQ(approvalOf(registry.currentUserApproval), c.userApprovalAfter);
    const auto user = registry.currentUser.values.find("Lorvanquil");
    // The value is read only when it was found, as the end iterator must not be dereferenced.
    EXPECT_EQ(user == registry.currentUser.values.end()
                  ? std::nullopt
                  : std::optional<std::wstring>(std::get<std::wstring>(user->second)),
              c.userAfter);
    EXPECT_EQ(f.mnLaunch.Checked(), c.checked);
    EXPECT_EQ(static_cast<bool>(Settings.LaunchAtStartup), c.checked);
    // An error exactly when the menu could not do what was asked.
    EXPECT_EQ(backend.errors.empty(), c.checked == c.switchOn);
    form.reset();
    lines.reset();
  }
}

// Held off by Windows at start, the entry comes back on from the menu.
TEST_F(MainWindow, AutostartHeldOffAtStartComesBackFromTheMenu) {
  Settings.LaunchAtStartup = true;
  registry.localMachine.values["Lorvanquil"] =
      L'"' + (folder.Path() / "lorvanquil.exe").wstring() + L'"';
  registry.localMachineApproval.values["Lorvanquil"] = SwitchedOff;
  TMainWindow& f = Open();
  // The click toggles the check, so from any other state it would switch the entry off and test
  // nothing.
  ASSERT_FALSE(f.mnLaunch.Checked());
  f.mnLaunch.Click();
  EXPECT_TRUE(f.mnLaunch.Checked());
  EXPECT_TRUE(Settings.LaunchAtStartup);
  // The Run value was right all along; it is the record that had to change for the program to
  // start again.
  EXPECT_EQ(std::get<Binary>(registry.localMachineApproval.values.at("Lorvanquil")), SwitchedOn);
  EXPECT_TRUE(backend.errors.empty());
}

TEST_F(MainWindow, MuteFromTheTrayMenuTogglesAndWritesTwice) {
  TMainWindow& f = Open();
  f.pmnMuteSelect.Click();
  EXPECT_TRUE(f.MuteBox.Checked());
  int muteWrites = 0;
  for (const auto& set : driver.Sets) muteWrites += set.ControlId == 2;
  // Control 2 is the mute of the line under control. The count is fixed at two, so a change in how
  // the menu and the box pass the click on shows up here.
  EXPECT_EQ(muteWrites, 2);
  f.MuteBox.SetEnabled(false);  // works on the box's state even while it is disabled
  f.pmnMuteSelect.Click();
  EXPECT_FALSE(f.MuteBox.Checked());
}

TEST_F(MainWindow, OpenExitAndTheMenus) {
  TMainWindow& f = Open();
  f.pmnOpenVolumeControl.Click();
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.FrontRequests(), 1);
  EXPECT_EQ(f.MainMenu.FindShortCut(ui::ShortCutCtrl | 'H'), &f.mnHide);
  EXPECT_EQ(f.MainMenu.FindShortCut(ui::ShortCutCtrl | 'P'), &f.mnPreferences);
  // The key code is added to the modifier: 16384 for Ctrl and 80 for P.
  EXPECT_EQ(ui::ShortCutCtrl | 'P', 16464);
  f.MainMenu.FindShortCut(ui::ShortCutCtrl | 'H')->Click();
  EXPECT_FALSE(f.Visible());
  // Hiding the window saves the settings.
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "lorvanquil.ini"));
  // Removed so that the file found after the exit must come from the exit itself.
  std::filesystem::remove(folder.Path() / "lorvanquil.ini");
  f.pmnExit.Click();  // hidden: still saves and ends
  EXPECT_TRUE(ui::App().Terminated());
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "lorvanquil.ini"));
}

// What a screen reader says of the panel's positions: the level as the title gives it, the
// balance as the channels' shares, held within the range like the display's.
TEST(PanelWords, TheLevelAndTheBalanceInWords) {
  // This case runs without the window, which would otherwise put the texts in, so it does so
  // itself.
  SetDefaultStrings();
  struct Case {
    int balance;
    const char* words;
  };
  // The range is 0 to 60 with the centre at 30, and the side the balance leans to stays at 100. At
  // 20 the right has 20/30, 67 percent; at 31 the left has 29/30, 97 percent. Positions outside
  // the range are held at its ends.
  for (const Case& c :
       {Case{30, "Centre"}, Case{0, "Left 100, Right 0"}, Case{60, "Left 0, Right 100"},
        Case{20, "Left 100, Right 67"}, Case{31, "Left 97, Right 100"},
        Case{-5, "Left 100, Right 0"}, Case{1000, "Left 0, Right 100"}}) {
    EXPECT_EQ(BalanceInWords(c.balance), c.words) << c.balance;
  }
  EXPECT_EQ(VolumeInWords(60), "60%");
  EXPECT_EQ(VolumeInWords(130), "100%");
  // Texts of a language file come as written: blanks around a word are not said.
  LangStrings[TextId::LeftChannel] = " Links ";
  EXPECT_EQ(BalanceInWords(0), "Links 100, Right 0");
  // The strings are shared by the whole test program, so the changed word must not stay for later
  // cases.
  SetDefaultStrings();
}

}  // namespace
