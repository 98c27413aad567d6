// The Preferences dialog and the About box, driven headless inside their modal runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "about/aboutform.h"
#include "about/aboutinfo.h"
#include "mainwindow/mainwindow.h"
#include "prefs/preferencesdialog.h"
#include "prefs/prefsrules.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "support/windowfixture.h"
#include "ui/application.h"

namespace {

// Records each change of a tray icon's activity, as the native side would see it.
class ActivityPeer : public ui::Peer {
 public:
  // The icon's state at attachment is the baseline, so a peer set after the window has opened logs
  // nothing about how the icon got there. Constructing it adds no entry to the log.
  ActivityPeer(ui::TrayIcon& icon, std::vector<bool>& log)
      : icon_(icon), log_(log), last_(icon.Active()) {}
  // The call does not say what changed, so the state is compared with the last one seen and a
  // notification that leaves the activity alone is dropped. The log therefore alternates: an
  // active icon that is taken down and put back gives {false, true}.
  void Changed() override {
    if (icon_.Active() == last_) return;
    last_ = icon_.Active();
    log_.push_back(last_);
  }

 private:
  // Both references point at things the test owns, so the icon and the log must outlive the peer.
  ui::TrayIcon& icon_;
  std::vector<bool>& log_;
  // Updated with every logged change; without it a second notification for the same state would be
  // logged twice.
  bool last_;
};

// Fixture for the dialog's tests. A test first seeds Settings, then calls Open, then passes Run
// the user's steps, and checks Settings, the saved files or the fakes once Run has returned. Run
// uses the main window, so Open has to come before it.
class Preferences : public WindowTest {
 protected:
  // The switch is cleared after the base set-up, so nothing done there can turn it on again before
  // the test body runs.
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
  }
  // Opens the dialog from the menu; inside acts as the user while it is up.
  void Run(const std::function<void(TPreferencesDialog&)>& inside) {
    // The cast is to a reference, so a form of any other type throws std::bad_cast instead of
    // letting the steps run against the wrong window.
    backend.OnModal = [&](ui::Form& form) { inside(dynamic_cast<TPreferencesDialog&>(form)); };
    // The hook is called within this click, while the dialog is modal. The locals that a test's
    // lambda captures by reference are thus still alive when it runs.
    form->mnPreferences.Click();
    // The hook holds a reference to the parameter inside, which ends with this call. Left in
    // place, it would dangle at the next modal form.
    backend.OnModal = nullptr;
  }
  // Reads the record back through LoadSettings rather than from the global Settings, so a test can
  // tell a value that was saved from one that was only changed in memory.
  TSettings Saved() {
    TSettingsBuffer buffer{};
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns one. A
    // failed load is therefore recorded here and the copy below still runs.
    EXPECT_TRUE(LoadSettings(buffer));
    TSettings saved;
    // The buffer holds the record as raw bytes. The copy takes sizeof saved of them from its
    // start, so the buffer must be at least as long as TSettings.
    std::memcpy(&saved, buffer.data(), sizeof saved);
    return saved;
  }
  // Reads the file in binary, so line ends reach ParseOptions exactly as they were written. A file
  // that cannot be opened yields an empty text rather than an error.
  static TOptions SavedOptions() {
    std::ifstream in(OptionsPath(), std::ios::binary);
    return ParseOptions(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Tells whether a save has happened at all, for the tests that expect a change to stay in
  // memory.
  bool SettingsFileExists() { return std::filesystem::exists(folder.Path() / "lorvanquil.ini"); }
};

// Seeds values outside what the dialog can show, checks what it falls back to, then presses OK
// without an edit. The stored values must then have become the shown ones.
TEST_F(Preferences, OpensCentredWithTheTextsAndTheStoredValues) {
  Settings.VolumeStep = 4;  // not in the list: shown as Medium
  // The five actions have the indexes 0 to 4. An index of 7 is shown as item 0, and OK stores that
  // 0.
  Settings.DoubleClickAction = 7;
  Settings.SwapButtons = true;
  // The blank and the tab around the path are trimmed for display, and OK stores the trimmed text.
  Settings.SoundFile = std::string(" \tC:\\ding.wav  ");
  // Only the lower-case spelling counts as the marker for the built-in program. With a capital D
  // the second radio button is checked and the text appears in its edit box.
  Settings.VolumeControlApp = std::string("Default");  // not the marker: a program name
  Settings.MultimediaApp = std::string("default");
  // No radio button stands for mode 9, so Classic Mode is checked and OK stores 1.
  Settings.TrayMode = 9;
  Settings.RestoreVolume = true;
  // The dialog takes its place from the main window, so the window is moved before the dialog
  // opens.
  Open().SetPosition(100, 50);
  // The expectations below sit in a callback. Without this flag the test would pass them unseen if
  // the dialog never opened.
  bool ran = false;
  Run([&](TPreferencesDialog& d) {
    ran = true;
    EXPECT_TRUE(d.Modal());
    // 339 - 456 is -117, and C++ division makes half of it -58. Rounding down would give -59 and a
    // left edge of 41.
    EXPECT_EQ(d.Left(), 100 + (339 - 456) / 2);  // 42: the half truncates toward zero
    EXPECT_EQ(d.Top(), 50);
    EXPECT_EQ(d.Caption(), "Preferences");
    EXPECT_EQ(d.Pages.ActivePageIndex(), 0);
    EXPECT_EQ(d.MouseGroup.Caption(), " Mouse ");
    EXPECT_EQ(d.DoubleClickBox.Items(),
              (std::vector<std::string>{"Open Volume Control", "Test Sound", "Mute / Select",
                                        "Windows Volume Control", "Multimedia Control Panel"}));
    EXPECT_EQ(d.DoubleClickBox.ItemIndex(), 0);
    EXPECT_EQ(d.SpeedBox.ItemIndex(), 2);
    EXPECT_EQ(d.SpeedBox.Text(), "Medium");
    EXPECT_TRUE(d.SwapButtonsBox.Checked());
    EXPECT_FALSE(d.PlaySoundBox.Checked());
    EXPECT_EQ(d.SoundFileEdit.Text(), "C:\\ding.wav");
    EXPECT_TRUE(d.VolumeAppRadio.Checked());
    EXPECT_EQ(d.VolumeAppEdit.Text(), "Default");
    EXPECT_TRUE(d.ControlPanelRadio.Checked());
    // The marker is not shown as a file name: the box stays empty while the first radio button is
    // checked.
    EXPECT_EQ(d.MultimediaAppEdit.Text(), "");
    EXPECT_TRUE(d.RestoreVolumeBox.Checked());
    EXPECT_TRUE(d.ClassicModeRadio.Checked());
    EXPECT_EQ(d.SingleMode1Label.Caption(),
              "One Lorvanquil icon will appear in System Tray:\r\n"
              "- Left / Right mouse click for volume adjustment\r\n"
              "- Shift + Left click for open volume control\r\n"
              "- Ctrl + Left click to perform assigned default action on double click tray icon");
    // The two blanks at the end belong to the caption; the other group captions have one.
    EXPECT_EQ(d.MultimediaAppGroup.Caption(), " Multimedia Control Panel Application  ");
    EXPECT_EQ(d.VolumeAppEdit.Filter(),
              "Executable Files|*.exe; *.com; *.bat; *.cmd|All Files (*.*)|*.*");
    d.OkButton.Click();  // OK writes back what is shown
  });
  // Stops here if the callback never ran, since the values below would then say nothing about the
  // dialog.
  ASSERT_TRUE(ran);
  // Step 4 was shown as item 2, and item 2 stands for step 3.
  EXPECT_EQ(Settings.VolumeStep, 3);
  EXPECT_EQ(Settings.DoubleClickAction, 0);
  EXPECT_EQ(Settings.VolumeControlApp, "Default");
  // The first radio button writes the marker back, not the empty text of the box beside it.
  EXPECT_EQ(Settings.MultimediaApp, "default");
  EXPECT_EQ(Settings.SoundFile, "C:\\ding.wav");
  EXPECT_EQ(Settings.TrayMode, 1);
  // Read from the file, so OK has saved the record and not only changed it in memory.
  EXPECT_EQ(Saved().VolumeStep, 3);
}

// Every caption of the dialog, the items of its two lists and the headings of the hot-key list,
// each the built-in English text of its entry, padded or joined as the dialog shows it.
TEST_F(Preferences, EveryCaptionIsTheTextOfItsEntry) {
  Open();
  Run([&](TPreferencesDialog& d) {
    // These are references into the dialog's own lists, used only while it is up.
    const auto& actions = d.DoubleClickBox.Items();
    const auto& speeds = d.SpeedBox.Items();
    // The table indexes these lists without a bounds check, so their sizes are settled first. A
    // failed ASSERT leaves only this lambda, not the whole test.
    ASSERT_EQ(actions.size(), 5u);
    ASSERT_EQ(speeds.size(), 5u);
    ASSERT_EQ(d.ListView.Columns().size(), 3u);
    // The shown text is a std::string, so comparing it with the wanted literal compares
    // characters, not pointers. The control's name serves only to label a failure.
    struct Row {
      const char* control;
      std::string shown;
      const char* want;
    };
    const Row rows[] = {
        {"title", d.Caption(), "Preferences"},
        {"OkButton", d.OkButton.Caption(), "OK"},
        {"DismissButton", d.DismissButton.Caption(), "Cancel"},
        {"GeneralPage", d.GeneralPage.Caption(), "General"},
        {"MouseGroup", d.MouseGroup.Caption(), " Mouse "},
        {"DoubleClickLabel", d.DoubleClickLabel.Caption(),
         "Select default action on double click tray icon"},
        {"DoubleClickBox 1", actions[0], "Open Volume Control"},
        {"DoubleClickBox 2", actions[1], "Test Sound"},
        {"DoubleClickBox 3", actions[2], "Mute / Select"},
        {"DoubleClickBox 4", actions[3], "Windows Volume Control"},
        {"DoubleClickBox 5", actions[4], "Multimedia Control Panel"},
        {"SwapButtonsBox", d.SwapButtonsBox.Caption(),
         "Swap mouse buttons for increase / decrease volume level"},
        {"SpeedBox 1", speeds[0], "Slowly"},
        {"SpeedBox 2", speeds[1], "Slow"},
        {"SpeedBox 3", speeds[2], "Medium"},
        {"SpeedBox 4", speeds[3], "Fast"},
        {"SpeedBox 5", speeds[4], "Fastest"},
        {"SpeedLabel", d.SpeedLabel.Caption(), "Select speed of volume change"},
        {"SoundGroup", d.SoundGroup.Caption(), " Sound "},
        {"PlaySoundBox", d.PlaySoundBox.Caption(), "Play sound on adjust volume level"},
        {"SoundFileLabel", d.SoundFileLabel.Caption(), "*.wav file"},
        {"HotKeysPage", d.HotKeysPage.Caption(), "Hot Keys"},
        {"HotKeysGroup", d.HotKeysGroup.Caption(), " Select hot key to configure "},
        {"column 1", d.ListView.Columns()[0].Caption, "Hot Key"},
        {"column 2", d.ListView.Columns()[1].Caption, "Status"},
        {"column 3", d.ListView.Columns()[2].Caption, "Assigned keys"},
        {"EnabledBox", d.EnabledBox.Caption(), "Hot Key Enabled"},
        {"CtrlBox", d.CtrlBox.Caption(), "Ctrl"},
        {"AltBox", d.AltBox.Caption(), "Alt"},
        {"ShiftBox", d.ShiftBox.Caption(), "Shift"},
        {"ApplyButton", d.ApplyButton.Caption(), "Apply Changes"},
        {"HotKeyLabel", d.HotKeyLabel.Caption(), "Volume Up"},
        {"TrayPage", d.TrayPage.Caption(), "System Tray"},
        {"TrayModesGroup", d.TrayModesGroup.Caption(), " System Tray Icon Modes "},
        {"ClassicModeRadio", d.ClassicModeRadio.Caption(), "Classic Mode"},
        {"ClassicModeLabel", d.ClassicModeLabel.Caption(),
         "Two Lorvanquil icons will appear in System Tray:\r\n- Speaker icon for options\r\n"
         "- Plus-Minus icon for volume adjustment"},
        {"SingleMode1Radio", d.SingleMode1Radio.Caption(), "Single Tray Icon Mode 1"},
        {"SingleMode1Label", d.SingleMode1Label.Caption(),
         "One Lorvanquil icon will appear in System Tray:\r\n"
         "- Left / Right mouse click for volume adjustment\r\n"
         "- Shift + Left click for open volume control\r\n"
         "- Ctrl + Left click to perform assigned default action on double click tray icon"},
        {"SingleMode2Radio", d.SingleMode2Radio.Caption(), "Single Tray Icon Mode 2"},
        {"SingleMode2Label", d.SingleMode2Label.Caption(),
         "One Lorvanquil icon will appear in System Tray - only for options.\r\n"
         "Use hot keys for volume adjustment."},
        {"ExpertPage", d.ExpertPage.Caption(), "Expert Options"},
        {"VolumeAppGroup", d.VolumeAppGroup.Caption(), " Windows Volume Control Application "},
        {"SndVolRadio", d.SndVolRadio.Caption(), "Use SNDVOL32.EXE (Default)"},
        {"MultimediaAppGroup", d.MultimediaAppGroup.Caption(),
         " Multimedia Control Panel Application  "},
        {"ControlPanelRadio", d.ControlPanelRadio.Caption(), "Use CONTROL.EXE MMSYS.CPL (Default)"},
        {"AllowCopiesBox", d.AllowCopiesBox.Caption(),
         "Allow to launch several copies of Lorvanquil"},
        {"RestoreVolumeBox", d.RestoreVolumeBox.Caption(),
         "Remember volume level on quit and restore its on startup"},
        {"DisplayPage", d.DisplayPage.Caption(), "Display"},
        {"DisplayGroup", d.DisplayGroup.Caption(), " On-screen level "},
        {"DisplayForInputBox", d.DisplayForInputBox.Caption(),
         "Show when a hot key, the wheel or a held button changes the level"},
        {"DisplayForOthersBox", d.DisplayForOthersBox.Caption(),
         "Show when another program or Windows changes the level"},
        {"DisplayPlaceLabel", d.DisplayPlaceLabel.Caption(), "Place on the screen"},
        {"DisplayPlaceBox 1", d.DisplayPlaceBox.Items().at(0), "Bottom centre"},
        {"DisplayPlaceBox 2", d.DisplayPlaceBox.Items().at(1), "Top centre"},
        {"DisplayPlaceBox 3", d.DisplayPlaceBox.Items().at(2), "Beside the notification area"},
        {"DevicesPage", d.DevicesPage.Caption(), "Devices"},
        {"DevicesGroup", d.DevicesGroup.Caption(), " Rules for sound devices "},
        {"device column 1", d.DeviceList.Columns().at(0).Caption, "Device"},
        {"device column 2", d.DeviceList.Columns().at(1).Caption, "Status"},
        {"device status", d.DeviceList.Items().at(0).SubItems.at(0), "connected"},
        {"CapBox", d.CapBox.Caption(), "Never louder than"},
        {"ArrivalBox", d.ArrivalBox.Caption(), "When it appears, set the volume to"},
        {"ArrivalMuteBox 1", d.ArrivalMuteBox.Items().at(0), "and leave its mute as it is"},
        {"ArrivalMuteBox 2", d.ArrivalMuteBox.Items().at(1), "and mute it"},
        {"ArrivalMuteBox 3", d.ArrivalMuteBox.Items().at(2), "and unmute it"},
        {"DevicesApplyButton", d.DevicesApplyButton.Caption(), "Apply Changes"},
    };
    // EXPECT lets the loop go on, so one run reports every wrong caption by its control.
    for (const Row& row : rows) EXPECT_EQ(row.shown, row.want) << row.control;
    // The two radio buttons beside the file boxes have no caption.
    EXPECT_EQ(d.VolumeAppRadio.Caption(), "");
    EXPECT_EQ(d.MultimediaAppRadio.Caption(), "");
    // Ends the run as a cancel, so this test writes no settings.
    d.DismissButton.Click();
  });
}

// Changes fields on two pages, then compares Settings with what was entered and the saved record
// with Settings. Three of the texts entered are not plain short names: one is too long, one holds
// blanks and one is a command line.
TEST_F(Preferences, OkStoresEveryFieldAndSaves) {
  TMainWindow& f = Open();
  // The fake backend must know the file before OK is pressed, because the path contains blanks and
  // is entered without quotes. As an existing file it is stored whole.
  backend.files.insert("C:\\Program Files\\Mixer App\\mixer.exe");
  Run([&](TPreferencesDialog& d) {
    d.DoubleClickBox.Select(3);
    // Item 4 is the last speed, which stands for step 10; the list index itself is not what is
    // stored.
    d.SpeedBox.Select(4);
    // The boxes on page 0 can be clicked without a page change, because the dialog opens on that
    // page.
    d.SwapButtonsBox.Click();
    d.PlaySoundBox.Click();
    // Longer than the 255 characters that the record keeps: the rest is cut off when OK stores it.
    d.SoundFileEdit.SetText(std::string(300, 's'));
    d.Pages.SelectPage(3);  // the user turns to the page first
    d.VolumeAppRadio.Click();
    d.VolumeAppEdit.SetText("C:\\Program Files\\Mixer App\\mixer.exe");  // an existing file
    d.MultimediaAppRadio.Click();
    // Only the program is kept: the quotes and the argument after them are gone from the stored
    // value.
    d.MultimediaAppEdit.SetText("\"C:\\Panel App\\panel.exe\" /start");  // a command line
    d.AllowCopiesBox.Click();
    d.RestoreVolumeBox.Click();
    d.OkButton.Click();
  });
  EXPECT_EQ(Settings.DoubleClickAction, 3);
  EXPECT_EQ(Settings.VolumeStep, 10);
  EXPECT_TRUE(Settings.SwapButtons);
  EXPECT_TRUE(Settings.PlaySound);
  EXPECT_EQ(Settings.SoundFile, std::string(255, 's'));
  EXPECT_EQ(Settings.VolumeControlApp, "C:\\Program Files\\Mixer App\\mixer.exe");
  EXPECT_EQ(Settings.MultimediaApp, "C:\\Panel App\\panel.exe");
  EXPECT_TRUE(Settings.AllowMultipleCopies);
  EXPECT_TRUE(Settings.RestoreVolume);
  // The tray menu marks the new default action at once.
  EXPECT_TRUE(f.pmnWindowsVolume.Default());
  EXPECT_FALSE(f.pmnOpenVolumeControl.Default());
  // A named copy is needed, because memcmp takes its address.
  const TSettings saved = Saved();
  // Compares the whole record byte by byte, so fields without an expectation of their own above
  // are covered too.
  EXPECT_EQ(std::memcmp(&saved, &Settings, sizeof saved), 0);
}

// An empty text is a value of its own here, distinct from the marker "default" that the first
// radio button stands for.
TEST_F(Preferences, RadioTwoWithAnEmptyBoxStoresAnEmptyText) {
  Open();
  Run([&](TPreferencesDialog& d) {
    d.VolumeAppRadio.Click();  // not on the page shown: a click cannot reach it
    // The click before the page change left the first button checked.
    EXPECT_TRUE(d.SndVolRadio.Checked());
    d.Pages.SelectPage(3);
    d.VolumeAppRadio.Click();
    d.OkButton.Click();
  });
  EXPECT_EQ(Settings.VolumeControlApp, "");
}

// Attaches a logging peer to each icon and changes the mode through the dialog. The logs show the
// order of changes, which the final state alone would hide.
TEST_F(Preferences, TheTrayIconsChangeOnlyWithTheMode) {
  struct Case {
    int from;
    // A pointer to member lets the table name a button before any dialog exists; it is applied to
    // the open dialog inside Run.
    ui::RadioButton TPreferencesDialog::*choice;
    std::vector<bool> tray1, tray2;  // the changes each icon went through
  };
  // A changed mode first takes down the icons that are up, then puts up those the new mode needs.
  // From mode 1, with both up, to mode 2, the options icon logs {false} and the adjusting icon
  // {false, true}. From mode 3 to Classic Mode the roles are reversed. An unchanged mode logs
  // nothing, so the icons do not flicker on a plain OK.
  const Case cases[] = {
      {1, &TPreferencesDialog::ClassicModeRadio, {}, {}},
      {2, &TPreferencesDialog::SingleMode1Radio, {}, {}},
      {2, &TPreferencesDialog::SingleMode2Radio, {true}, {false}},
      {1, &TPreferencesDialog::SingleMode1Radio, {false}, {false, true}},
      {3, &TPreferencesDialog::ClassicModeRadio, {false, true}, {true}},
  };
  for (const Case& c : cases) {
    // Set before Open, so the window starts with the icons of the old mode.
    Settings.TrayMode = c.from;
    TMainWindow& f = Open();
    std::vector<bool> tray1, tray2;
    // The peers are attached only after Open, so the logs start with the dialog's changes and not
    // with the start-up.
    f.Tray.OptionsIcon.SetPeer(std::make_unique<ActivityPeer>(f.Tray.OptionsIcon, tray1));
    f.Tray.AdjustIcon.SetPeer(std::make_unique<ActivityPeer>(f.Tray.AdjustIcon, tray2));
    Run([&](TPreferencesDialog& d) {
      // The mode buttons are on page 2 and cannot be clicked until it is shown.
      d.Pages.SelectPage(2);
      (d.*c.choice).Click();
      d.OkButton.Click();
    });
    // Compares the full sequence, so an icon that went down and came back fails where {} is
    // expected.
    EXPECT_EQ(tray1, c.tray1) << c.from;
    EXPECT_EQ(tray2, c.tray2) << c.from;
    // The peers go first, while the icons and the logs they refer to still exist. Taking the
    // window apart is then not recorded either.
    f.Tray.OptionsIcon.DestroyPeer();
    f.Tray.AdjustIcon.DestroyPeer();
    // Each case needs a window that starts in its own mode, so this one is released before the
    // next pass opens another.
    form.reset();
    lines.reset();
  }
}

// The display's page shows the options as stored, and OK stores them, applies them to the display
// at once and saves them in the options file beside the record.
TEST_F(Preferences, TheDisplayPageStoresItsSwitchesAndPlace) {
  // The clicks are toggles, not target values: what a click leads to depends on the state in
  // before.
  struct Case {
    const char* what;
    TDisplayOptions before;
    bool clickInput, clickOthers;
    int place;
    TDisplayOptions after;
  };
  // In the last case the input switch starts off and one click turns it on. The switch for other
  // programs is not clicked and stays on, and list item 1 becomes TopCentre.
  const Case cases[] = {
      {"as shipped, untouched", {}, false, false, 0, {}},
      {"all switched and moved", {}, true, true, 2, {false, true, DisplayPlace::BesideTray}},
      {"back on, top centre",
       {false, true, DisplayPlace::BesideTray},
       true,
       false,
       1,
       {true, true, DisplayPlace::TopCentre}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMainWindow& f = Open();
    // The options are set after the window has opened, so they are handed to the display
    // explicitly. Otherwise the display would still hold its earlier ones when the dialog opens.
    Options.Display = c.before;
    f.ApplyDisplayOptions();
    Run([&](TPreferencesDialog& d) {
      EXPECT_EQ(d.DisplayForInputBox.Checked(), c.before.ShowForInput);
      EXPECT_EQ(d.DisplayForOthersBox.Checked(), c.before.ShowForOtherPrograms);
      // The list index is the enum's numeric value, so the items must stay in the order of
      // DisplayPlace.
      EXPECT_EQ(d.DisplayPlaceBox.ItemIndex(), static_cast<int>(c.before.Place));
      d.Pages.SelectPage(4);
      if (c.clickInput) d.DisplayForInputBox.Click();
      if (c.clickOthers) d.DisplayForOthersBox.Click();
      d.DisplayPlaceBox.Select(c.place);
      d.OkButton.Click();
    });
    // The result is checked in three places: the global options, the copy the display works with,
    // and the file.
    EXPECT_EQ(Options.Display, c.after);
    EXPECT_EQ(f.Display.Options().ShowForInput, c.after.ShowForInput);
    EXPECT_EQ(f.Display.Options().ShowForOtherPrograms, c.after.ShowForOtherPrograms);
    EXPECT_EQ(static_cast<int>(f.Display.Options().Place), static_cast<int>(c.after.Place));
    EXPECT_EQ(SavedOptions().Display, c.after);
    // Dismissed, nothing changes.
    Run([&](TPreferencesDialog& d) {
      d.DisplayForInputBox.Click();
      d.DisplayPlaceBox.Select(0);
      d.DismissButton.Click();
    });
    EXPECT_EQ(Options.Display, c.after);
  }
}

// Covers both ways out without OK: the Cancel button and closing the window.
TEST_F(Preferences, CancelStoresNothing) {
  Open();
  // Taken after Open, so the comparison is with the value the dialog was given.
  const std::int32_t step = Settings.VolumeStep;
  Run([&](TPreferencesDialog& d) {
    d.SpeedBox.Select(0);
    d.Pages.SelectPage(3);
    d.AllowCopiesBox.Click();
    d.DismissButton.Click();
  });
  EXPECT_EQ(Settings.VolumeStep, step);
  EXPECT_FALSE(Settings.AllowMultipleCopies);
  // Not even an unchanged record is written on cancel.
  EXPECT_FALSE(SettingsFileExists());
  // The title-bar close button is a cancel too.
  Run([&](TPreferencesDialog& d) {
    d.SpeedBox.Select(0);
    d.Close();
  });
  EXPECT_EQ(Settings.VolumeStep, step);
}

TEST_F(Preferences, TheHotKeyPageOpensOnRowOne) {
  // Entries are numbered from 1 while list rows count from 0, so this entry is row 5 below.
  Settings.HotKey(6).Enabled = true;  // Ctrl + Alt + Home
  Open();
  Run([&](TPreferencesDialog& d) {
    ASSERT_EQ(d.ListView.Count(), 10);
    // A row is selected from the start, so the controls already show entry 1 and not empty fields.
    EXPECT_EQ(d.ListView.Selected(), 0);
    EXPECT_EQ(d.HotKeyLabel.Caption(), "Volume Up");
    EXPECT_FALSE(d.EnabledBox.Checked());
    EXPECT_TRUE(d.CtrlBox.Checked());
    EXPECT_TRUE(d.AltBox.Checked());
    EXPECT_FALSE(d.ShiftBox.Checked());
    EXPECT_EQ(d.KeyEdit.Text(), "Up");
    // Apply is off until a control differs from the entry.
    EXPECT_FALSE(d.ApplyButton.Enabled());
    EXPECT_EQ(d.ListView.Items()[5].Caption, "Mute / Select");
    EXPECT_EQ(d.ListView.Items()[5].SubItems,
              (std::vector<std::string>{"Enabled", "Ctrl + Alt + Home"}));
    // A disabled entry still lists its keys, so the user sees what enabling it would assign.
    EXPECT_EQ(d.ListView.Items()[7].SubItems,
              (std::vector<std::string>{"Disabled", "Ctrl + Alt + Numpad*"}));
    EXPECT_EQ(d.ListView.Columns()[2].Caption, "Assigned keys");
    // Widths from the client width of 396: 40 % (158.4), 20 % (79.2), the rest less 5 %
    // (19.8), each rounded.
    EXPECT_EQ(d.ListView.ClientWidth(), 396);
    EXPECT_EQ(d.ListView.Columns()[0].Width, 158);
    EXPECT_EQ(d.ListView.Columns()[1].Width, 79);
    // 396 - 158 - 79 leaves 159, and the 5 % rounded to 20 brings it to 139.
    EXPECT_EQ(d.ListView.Columns()[2].Width, 139);
    d.DismissButton.Click();
  });
}

// Walks the key field through focus, capture and loss of focus, then through selections that drop
// pending edits. Nothing is applied to a row, so the settings and the registrations must be
// untouched at the end.
TEST_F(Preferences, KeysAreCapturedByNameAndModifiersAloneAreNot) {
  Open();
  Run([&](TPreferencesDialog& d) {
    d.Pages.SelectPage(1);
    // While the field has the focus the dialog has no default and no cancel button. Enter and Esc
    // can then be captured as hot keys instead of closing the dialog.
    d.KeyEdit.Enter();
    EXPECT_EQ(d.DefaultButton(), nullptr);
    EXPECT_EQ(d.CancelButton(), nullptr);
    d.PressDefault();  // Enter reaches the field, not OK
    d.PressCancel();
    EXPECT_EQ(d.ModalResult(), 0);
    // 16, 17, 18 and 91 are the Windows virtual-key codes of Shift, Ctrl, Alt and the left Windows
    // key. Modifiers are chosen by the check boxes, so they must not replace the key shown; code
    // 255 is ignored as well.
    for (int modifier : {16, 17, 18, 91, 255}) d.KeyEdit.KeyDown(modifier);
    EXPECT_EQ(d.KeyEdit.Text(), "Up");
    // Pressing the same key again is not an edit, so Apply stays off.
    d.KeyEdit.KeyDown(38);  // the key already shown
    EXPECT_FALSE(d.ApplyButton.Enabled());
    d.KeyEdit.KeyDown(13);
    EXPECT_EQ(d.KeyEdit.Text(), "Enter");
    EXPECT_TRUE(d.ApplyButton.Enabled());
    d.KeyEdit.KeyDown(27);
    EXPECT_EQ(d.KeyEdit.Text(), "Esc");
    d.KeyEdit.KeyDown(106);
    EXPECT_EQ(d.KeyEdit.Text(), "Numpad*");
    // Leaving the field gives both buttons their roles back; without this Enter and Esc would stay
    // dead for the rest of the dialog.
    d.KeyEdit.Exit();
    EXPECT_EQ(d.DefaultButton(), &d.OkButton);
    EXPECT_EQ(d.CancelButton(), &d.DismissButton);
    // Edits not applied are lost with another selection.
    d.ShiftBox.Click();
    // Row 1 is entry 2. Its values replace everything in the controls, including the Shift tick
    // just made for the first row.
    d.ListView.SetSelected(1);
    EXPECT_EQ(d.HotKeyLabel.Caption(), "Volume Down");
    EXPECT_EQ(d.KeyEdit.Text(), "Down");
    EXPECT_FALSE(d.ShiftBox.Checked());
    EXPECT_FALSE(d.ApplyButton.Enabled());
    // No row selected: the controls keep what they show and apply does nothing.
    d.ListView.SetSelected(-1);
    EXPECT_EQ(d.KeyEdit.Text(), "Down");
    // With no row there is no entry to write to, so this click and the Apply after it change no
    // setting.
    d.EnabledBox.Click();
    d.ApplyButton.Click();
    d.DismissButton.Click();
  });
  EXPECT_EQ(Settings.HotKey(1).KeyName, "Up");
  EXPECT_FALSE(Settings.HotKey(2).Enabled);
  // No call to the hot-key fake at all: capturing keys and changing rows register nothing.
  EXPECT_TRUE(hotKeys.calls.empty());
}

// Apply works at once on Settings and on the registrations, independently of how the dialog is
// closed later. Only the file has to wait for the next save.
TEST_F(Preferences, ApplyReregistersAndCancelKeepsIt) {
  Settings.HotKey(1).Enabled = true;
  Open();
  // Drops the registration of entry 1 made while the window opened, so the list below holds only
  // what Apply did.
  hotKeys.calls.clear();
  Run([&](TPreferencesDialog& d) {
    d.Pages.SelectPage(1);
    // The virtual-key code of a letter is its upper-case ASCII code, hence 'K'.
    d.KeyEdit.KeyDown('K');
    d.ShiftBox.Click();
    d.ApplyButton.Click();
    EXPECT_EQ(d.ListView.Items()[0].SubItems,
              (std::vector<std::string>{"Enabled", "Ctrl + Alt + Shift + K"}));
    EXPECT_FALSE(d.ApplyButton.Enabled());
    // Switching another entry on, then off again.
    d.ListView.SetSelected(4);
    // Row 4 is entry 5, which starts disabled. Each click is followed by its own Apply, so both
    // states reach the registrations.
    d.EnabledBox.Click();
    d.ApplyButton.Click();
    d.EnabledBox.Click();
    d.ApplyButton.Click();
    EXPECT_EQ(d.ListView.Items()[4].SubItems[0], "Disabled");
    d.DismissButton.Click();  // cancel: the applied keys stay
  });
  // Each call holds register or unregister, the entry, the modifiers and the key. Alt is 1, Ctrl 2
  // and Shift 4, so 7 is all three and 3 is Ctrl + Alt; 35 is the End key. Entry 1 was registered,
  // so it is released before its new keys are taken; entry 5 was not, so no release comes first.
  EXPECT_EQ(hotKeys.calls,
            (std::vector<fakes::HotKeyCall>{
                {false, 1, 0, 0}, {true, 1, 7, 'K'}, {true, 5, 3, 35}, {false, 5, 0, 0}}));
  EXPECT_TRUE(Settings.HotKey(1).Enabled);
  EXPECT_TRUE(Settings.HotKey(1).Shift);
  EXPECT_EQ(Settings.HotKey(1).KeyName, "K");
  EXPECT_FALSE(Settings.HotKey(5).Enabled);
  EXPECT_FALSE(SettingsFileExists());  // the next save writes them
  // Hiding the window is what saves here, and the applied key reaches the file with it.
  form->HideWindow();
  EXPECT_EQ(Saved().HotKey(1).KeyName, "K");
}

TEST_F(Preferences, ARefusedCombinationIsReportedAndLeftDisabled) {
  // Marks Ctrl + Alt (3) with the Up key (38) as taken by another program, so the fake refuses it.
  // This is the combination of entry 1, the row selected when the dialog opens.
  hotKeys.heldElsewhere.insert({3, 38});
  Open();
  Run([&](TPreferencesDialog& d) {
    d.Pages.SelectPage(1);
    d.EnabledBox.Click();
    d.ApplyButton.Click();
    // After the refusal the box is cleared again, so the dialog does not show a hot key as enabled
    // that does not work.
    EXPECT_FALSE(d.EnabledBox.Checked());
    EXPECT_EQ(d.ListView.Items()[0].SubItems,
              (std::vector<std::string>{"Disabled", "Ctrl + Alt + Up"}));
    d.OkButton.Click();
  });
  // One refused Apply gives exactly one message; the OK that follows does not try again.
  EXPECT_EQ(backend.errors,
            std::vector<std::string>{"Lorvanquil: Lorvanquil - Can not register hot key <Ctrl + "
                                     "Alt + Up>"});
  EXPECT_FALSE(Settings.HotKey(1).Enabled);
  EXPECT_EQ(Settings.HotKey(1).KeyName, "Up");  // kept for the next try
  EXPECT_FALSE(Saved().HotKey(1).Enabled);
}

TEST_F(Preferences, TheDialogFollowsTheLanguage) {
  std::filesystem::create_directories(folder.Path() / "Language");
  // The stream is a temporary and is closed at the end of this statement, so the file is complete
  // before Open reads it. Binary mode keeps the line ends as written.
  std::ofstream(folder.Path() / "Language" / "Kurz.lng", std::ios::binary)
      << "#012 Einstellungen\r\n#023 Gut\r\n#043 Lauter\r\n#005 Auswahl\r\n";
  // The name is the file's name without folder and extension.
  Settings.LanguageName = std::string("Kurz");
  Open();
  Run([&](TPreferencesDialog& d) {
    EXPECT_EQ(d.Caption(), "Einstellungen");
    EXPECT_EQ(d.OkButton.Caption(), "Gut");
    // The language file has no entry for this button, so the built-in English text stays.
    EXPECT_EQ(d.DismissButton.Caption(), "Cancel");
    EXPECT_EQ(d.ListView.Items()[0].Caption, "Lauter");
    // This caption is joined from two entries, and only the second is in the file, so the result
    // is half translated.
    EXPECT_EQ(d.ListView.Items()[5].Caption, "Mute / Auswahl");
    EXPECT_EQ(d.DoubleClickBox.Items()[2], "Mute / Auswahl");
    d.DismissButton.Click();
  });
}

// Fixture for the About box; its Run works as the one of Preferences does, through the About menu
// item, and needs Open first as well.
class About : public WindowTest {
 protected:
  void Run(const std::function<void(TAboutForm&)>& inside) {
    // Here too a form of another type throws instead of being treated as the About box.
    backend.OnModal = [&](ui::Form& form) { inside(dynamic_cast<TAboutForm&>(form)); };
    form->mnAbout.Click();
    backend.OnModal = nullptr;
  }
};

TEST_F(About, LinksOpenWithTheShellAndKeysClose) {
  // This fixture has no set-up of its own, so the test clears the switch itself.
  Settings.LaunchAtStartup = false;
  Open();
  Run([&](TAboutForm& d) {
    EXPECT_EQ(d.Caption(), "About");
    EXPECT_EQ(d.Label1.Caption(), "Lorvanquil 2.0");
    EXPECT_TRUE(d.Label1.Bold());
    EXPECT_EQ(d.Label1.FontSize(), 24);
    EXPECT_EQ(d.Label3.Caption(), "Release date - February 19, 2003");
    EXPECT_EQ(d.Label9.Caption().substr(0, 41), "This program is provided \"AS IS\", without");
    // Three line breaks make four lines of text.
    EXPECT_EQ(std::count(d.Label9.Caption().begin(), d.Label9.Caption().end(), '\n'), 3);
    EXPECT_EQ(d.Image1.IconResource(), 1);
    d.Label7.Click();
    d.Label8.Click();
    EXPECT_EQ(d.ModalResult(), 0);  // a link leaves the box open
    d.PressCancel();                // Escape
    // Escape gives the same result as the OK button does in the second run.
    EXPECT_EQ(d.ModalResult(), 1);
  });
  // The calls are compared in click order: the web address first, then the mail address with the
  // mailto: scheme in front.
  EXPECT_EQ(shell.calls,
            (std::vector<fakes::ShellCall>{{AboutWebAddress, ""},
                                           {std::string("mailto:") + AboutMailAddress, ""}}));
  // Enter presses the OK button, which closes the box with its result.
  int result = -1;
  Run([&](TAboutForm& d) {
    EXPECT_EQ(d.ModalResult(), 0);  // open again, with no result left from the last run
    EXPECT_EQ(d.DefaultButton(), &d.Button1);
    d.PressDefault();
    // Copied out so that the result can also be checked after the run; the initial -1 would show
    // that the callback never came.
    result = d.ModalResult();
  });
  EXPECT_EQ(result, 1);
  // The two runs opened exactly two modal forms: the links opened none of their own.
  EXPECT_EQ(backend.modalForms.size(), 2u);
}

}  // namespace
