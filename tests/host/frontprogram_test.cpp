// The program in front: which line the hot keys and the wheel change, as the foreground window's
// program and the devices' programs stand; and each program's level remembered across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "i18n/langstrings.h"
#include "mainwindow/mainwindow.h"
#include "mixer/endpoints.h"
#include "prefs/preferencesdialog.h"
#include "settings/options.h"
#include "support/endpointfakes.h"
#include "support/windowfixture.h"
#include "ui/application.h"

namespace {

using namespace endpointfakes;
using mixer::Endpoints;

// A device's id is also the key under which a program's remembered level is filed, so the tests
// below use these constants in both roles.
const std::string SpeakersId = "{0.0.0}.{2-speakers}";
const std::string HeadsetId = "{0.0.0}.{3-headset}";

// Sets up two output devices: the speakers, which are the default, with Player, Store and Browser
// playing on them, and the headset with Elsewhere. A test changes the shared states directly, then
// starts the window or refreshes the model to have the change seen.
class FrontProgram : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    speakers = Add("Speakers", SpeakersId);
    headset = Add("Headset", HeadsetId);
    system->defaultOutput = speakers->id;
    player = Program("c:\\player.exe", "Player");
    store = Program("c:\\apps\\store.exe", "Store");
    helper = Program("c:\\browser\\helper.exe", "Browser");
    elsewhere = Program("c:\\elsewhere.exe", "Elsewhere");
    speakers->sessions = {player, store, helper};
    headset->sessions = {elsewhere};
  }
  void TearDown() override {
    // The window goes first, while the model it uses still exists. The global pointer is cleared
    // next, so that it does not outlive the model destroyed last.
    WindowTest::TearDown();
    endpointModel = nullptr;
    endpoints.reset();
  }

  // The state returned is the one held in the system list, so a test sees the program's writes in
  // it and can change it at any time.
  std::shared_ptr<EndpointState> Add(std::string name, std::string id) {
    auto state = NewState(std::move(name), EndpointFlow::Render, 2);
    state->id = std::move(id);
    // Louder left: the balance has somewhere to go back to.
    state->levels = {0.5f, 0.3f};
    system->endpoints.push_back(state);
    return state;
  }
  // A program's state is identified by its path, the same text the tests put into
  // foreground.programs. It plays nowhere until a test adds it to the sessions of a device.
  static std::shared_ptr<EndpointState> Program(std::string path, std::string name) {
    auto state = NewState(std::move(name), EndpointFlow::Render, 2);
    state->id = std::move(path);
    state->levels = {0.5f, 0.3f};
    return state;
  }

  TMainWindow& Start() {
    // The model must exist and be published through endpointModel before the window opens. The
    // fake source is new each time but works on the same system, so devices and levels outlast a
    // restart.
    endpoints = std::make_unique<Endpoints>(std::make_unique<FakeSource>(system));
    endpointModel = endpoints.get();
    return Open();
  }
  // The options as the Preferences dialog leaves them.
  void Switch(TMainWindow& f, bool front, bool remember) {
    Options.FrontProgram = front;
    Options.RememberProgramLevels = remember;
    f.ApplyProgramOptions();
  }
  // Sessions are plain data that a test edits directly; this call then tells the model which
  // device to read again.
  void ProgramsChanged(const std::shared_ptr<EndpointState>& endpoint) {
    endpoints->Refresh(Endpoints::News{false, {endpoint->id}});
  }
  // A whole end and a new start of the program, the options file in between.
  TMainWindow& Restart() {
    ui::CloseAction action = ui::CloseAction::Free;
    // Closing comes before the destruction below, as at a real end of the program. Then window,
    // lines, application and model go, in that order, before Start builds them anew.
    form->WindowClosing(action);
    form.reset();
    endpointLines.reset();
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    endpoints.reset();
    return Start();
  }
  static std::string OptionsText() {
    std::ifstream in(OptionsPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::shared_ptr<SourceState> system = std::make_shared<SourceState>();
  std::shared_ptr<EndpointState> speakers, headset, player, store, helper, elsewhere;
  std::unique_ptr<Endpoints> endpoints;
};

// Runs 12 situations against 7 inputs, 84 combinations. In each one exactly one state may be
// written, so a change that reaches both the program and the chosen line fails as well.
TEST_F(FrontProgram, EachInputChangesTheLineOfTheProgramInFrontOrElseTheChosenLine) {
  struct Case {
    const char* what;
    // As the foreground lookup names the program in front: the window's own process and what it
    // started, then the processes of windows hosted in it.
    platform::FrontPrograms front;
    // The program whose line changes, by its name, which the level display shows; none: the
    // chosen line (the default output's master).
    const char* changed;
  };
  const std::string frameHost = "c:\\windows\\system32\\applicationframehost.exe";
  // The window's own processes come before the hosted ones, and within each group the first that
  // plays on the chosen device wins. For the frame hosting editor, store and player, the frame and
  // the editor play nothing, so the store is taken and the player is not reached.
  const std::vector<Case> cases = {
      {"a plain program", {{"c:\\player.exe"}, {}}, "Player"},
      {"a store app hosted in its frame, which plays nothing",
       {{frameHost}, {"c:\\apps\\store.exe"}},
       "Store"},
      {"a browser that plays from a child",
       {{"c:\\browser\\browser.exe", "c:\\browser\\helper.exe"}, {}},
       "Browser"},
      {"a program that plays, hosting a web view that plays too",
       {{"c:\\player.exe"}, {"c:\\browser\\helper.exe"}},
       "Player"},
      {"a program that plays nothing, hosting a web view that plays",
       {{"c:\\editor.exe"}, {"c:\\browser\\helper.exe"}},
       "Browser"},
      {"a program playing from its child, hosting another that plays",
       {{"c:\\editor.exe", "c:\\player.exe"}, {"c:\\apps\\store.exe"}},
       "Player"},
      {"hosted windows of several processes: the first that plays",
       {{frameHost}, {"c:\\editor.exe", "c:\\apps\\store.exe", "c:\\player.exe"}},
       "Store"},
      {"a program with no sound", {{"c:\\editor.exe"}, {}}, nullptr},
      {"a program with no sound hosting one with none",
       {{"c:\\editor.exe"}, {"c:\\viewer.exe"}},
       nullptr},
      {"the desktop, or this program's own window", {}, nullptr},
      {"a program playing on another device", {{"c:\\elsewhere.exe"}, {}}, nullptr},
      {"a frame playing on another device, hosting one that plays here",
       {{"c:\\elsewhere.exe"}, {"c:\\apps\\store.exe"}},
       "Store"},
  };
  struct Input {
    const char* what;
    std::function<void(TMainWindow&)> press;
  };
  // Both ways of input are called at their handlers, the hot keys by their ids and the wheel by
  // one notch over the options icon.
  const std::vector<Input> inputs = {
      {"volume up", [](TMainWindow& f) { f.HotKeys.WMHotKey(HotKeyVolumeUp); }},
      {"volume down", [](TMainWindow& f) { f.HotKeys.WMHotKey(HotKeyVolumeDown); }},
      {"balance left", [](TMainWindow& f) { f.HotKeys.WMHotKey(HotKeyBalanceLeft); }},
      {"balance right", [](TMainWindow& f) { f.HotKeys.WMHotKey(HotKeyBalanceRight); }},
      {"balance centre", [](TMainWindow& f) { f.HotKeys.WMHotKey(HotKeyBalanceCentre); }},
      {"mute", [](TMainWindow& f) { f.HotKeys.WMHotKey(HotKeyMute); }},
      {"wheel", [](TMainWindow& f) { f.Tray.OptionsIcon.Wheel(ui::WheelNotch); }},
  };
  TMainWindow& f = Start();
  // Remembering stays off, so that no write can come from a remembered level.
  Switch(f, true, false);
  const std::vector<std::shared_ptr<EndpointState>> all = {speakers, headset, player,
                                                           store,    helper,  elsewhere};
  for (const Case& c : cases) {
    for (const Input& input : inputs) {
      SCOPED_TRACE(std::string(c.what) + ", " + input.what);
      foreground.programs = c.front;
      // Every line as at the start, the display hidden.
      for (const auto& state : all) {
        state->master = 0.5f;
        // Volume 0.5 leaves room both up and down, and unequal channels mean that centring the
        // balance has something to write. Each input can thus change something.
        state->levels = {0.5f, 0.3f};
        state->muted = false;
      }
      // The states were changed behind the window's back. Without this read it would still hold
      // the values from the previous input.
      f.Line.Read(LineSource::Choice);
      for (int tick = 0; tick < TLevelDisplay::TicksShown; ++tick) f.Display.HideTick();
      std::vector<int> before;
      // Taken after the reset. Assigning the fields directly does not touch the counter, so only
      // the program's own writes count from here.
      for (const auto& state : all) before.push_back(state->writes);
      const TLineState chosen = f.Line.State();
      input.press(f);
      // The default output is expected unless the case names a program, which is then found by its
      // display name.
      std::shared_ptr<EndpointState> expected = speakers;
      for (const auto& state : all)
        if (c.changed && state->name == c.changed) expected = state;
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == expected) {
          // More writes, not exactly one more, because an input may set both master and channels.
          EXPECT_GT(all[i]->writes, before[i]) << all[i]->name << " unchanged";
        } else {
          EXPECT_EQ(all[i]->writes, before[i]) << all[i]->name << " written";
        }
      }
      if (c.changed) {
        // The tray keeps the chosen line; the display names the program.
        EXPECT_EQ(f.Line.State(), chosen);
        ASSERT_TRUE(f.Display.Window.Visible());
        EXPECT_EQ(f.Display.Window.Content().Title, c.changed);
      } else {
        // Without a program the display carries the title of the chosen line's device.
        EXPECT_EQ(f.Display.Window.Content().Title, f.Line.CurrentLine().MixerName);
      }
    }
  }
}

// The balance hot keys move the program's balance one position, held within 0..60.
TEST_F(FrontProgram, TheBalanceOfTheProgramInFrontMovesOneStepWithinItsRange) {
  struct Case {
    const char* what;
    // The two channels, left first. Equal levels give the centre, 30; a silent left channel gives
    // 60 and a silent right one gives 0.
    std::vector<float> levels;
    int key;
    int balance;  // the player's balance after the key, 30 the centre
    // At an end the step is cut back to the same position. From 60, right would lead to 61, stays
    // at 60, and nothing may be written.
    bool written;
  };
  const Case cases[] = {
      {"right from the centre", {0.5f, 0.5f}, HotKeyBalanceRight, 31, true},
      {"left from the centre", {0.5f, 0.5f}, HotKeyBalanceLeft, 29, true},
      {"right at the right end", {0.0f, 0.5f}, HotKeyBalanceRight, 60, false},
      {"left at the left end", {0.5f, 0.0f}, HotKeyBalanceLeft, 0, false},
  };
  TMainWindow& f = Start();
  Switch(f, true, false);
  foreground.programs = {{"c:\\player.exe"}, {}};
  // Reads the player's line from the lines listed under the chosen one, not from the window, whose
  // own line stays the default output. The answer -1 lies outside 0 to 60, so a player not found
  // cannot pass for a balance.
  const auto playerBalance = [&] {
    for (const sound::ListedLine& line : f.Lines.ProgramLines(f.Line.CurrentLine().Id)) {
      TLineState state;
      if (line.Id.Program == "c:\\player.exe" && f.Lines.Read(line.Id, state)) return state.Balance;
    }
    return -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->master = 0.5f;
    player->levels = c.levels;
    // Hides the display left by the previous key, so that its visibility below tells about this
    // key alone.
    for (int tick = 0; tick < TLevelDisplay::TicksShown; ++tick) f.Display.HideTick();
    const int writes = player->writes;
    f.HotKeys.WMHotKey(c.key);
    EXPECT_EQ(playerBalance(), c.balance);
    EXPECT_EQ(player->writes > writes, c.written);
    // Nothing changed is nothing to show.
    EXPECT_EQ(f.Display.Window.Visible(), c.written);
  }
}

TEST_F(FrontProgram, OffTheHotKeysKeepToTheChosenLine) {
  TMainWindow& f = Start();
  foreground.programs = {{"c:\\player.exe"}, {}};
  const int playerWrites = player->writes;
  // Nothing has switched the option on here, so this also shows that it starts off. The two inputs
  // each lower the chosen line by one volume step, which makes the 2 in the check below.
  const int volume = f.Line.Volume();
  f.HotKeys.WMHotKey(HotKeyVolumeDown);
  f.Tray.OptionsIcon.Wheel(-ui::WheelNotch);
  EXPECT_EQ(player->writes, playerWrites);
  EXPECT_EQ(f.Line.Volume(), volume - 2 * Settings.VolumeStep);
  // With the option off the foreground window is not even looked up.
  EXPECT_EQ(foreground.asked, 0);
}

TEST_F(FrontProgram, ALevelGivenInFrontIsSetAgainWhenTheProgramPlaysAfterARestart) {
  TMainWindow& first = Start();
  Switch(first, true, true);
  foreground.programs = {{"c:\\player.exe"}, {}};
  first.HotKeys.WMHotKey(HotKeyVolumeDown);
  first.HotKeys.WMHotKey(HotKeyMute);
  // Copied, because the same state object is given other values after the restart.
  const float master = player->master;
  const std::vector<float> levels = player->levels;
  ASSERT_TRUE(player->muted);

  // Taken away before the restart, so the player is not there when the program starts and appears
  // only later.
  speakers->sessions = {store, helper};
  TMainWindow& second = Restart();
  EXPECT_NE(OptionsText().find("program level="), std::string::npos);
  EXPECT_TRUE(Options.RememberProgramLevels);
  EXPECT_TRUE(Options.FrontProgram);
  // The player starts again at another level, unmuted.
  player->master = 0.9f;
  player->levels = {0.9f, 0.9f};
  player->muted = false;
  speakers->sessions = {player, store, helper};
  ProgramsChanged(speakers);
  EXPECT_NEAR(player->master, master, 0.01f);
  // The second channel had been the quieter one and comes back from 0.9 to its earlier level,
  // which shows that the balance is restored along with the volume.
  EXPECT_NEAR(player->levels[1], levels[1], 0.01f);
  EXPECT_TRUE(player->muted);
  // Once set, it is not set again while it plays.
  player->muted = false;
  // The user has unmuted it in the meantime. A second refresh with the player still there must not
  // bring the remembered mute back.
  ProgramsChanged(speakers);
  EXPECT_FALSE(player->muted);
  (void)second;
}

TEST_F(FrontProgram, ThePanelsChangeOfAChosenProgramIsRemembered) {
  TMainWindow& f = Start();
  // Only remembering is on, which shows that it works without the front program option.
  Switch(f, false, true);
  // The player's line under the default output, chosen in the tree.
  ui::TreeNode* playerNode = nullptr;
  for (const auto& child : Node({0, 0}).Children())
    if (child->Text() == "Player") playerNode = child.get();
  ASSERT_NE(playerNode, nullptr);
  // Selecting and choosing are two steps: the selection moves in the tree first, then the window
  // takes the selected node as its line.
  f.TreeView.UserSelect(playerNode);
  f.ChooseSelectedLine();
  ASSERT_EQ(f.Line.CurrentLine().ConnectionName, "Player");
  f.VolumeSlider.SetValue(20);
  ASSERT_FALSE(Options.ProgramLevels.empty());
  EXPECT_EQ(Options.ProgramLevels.front().Program, "c:\\player.exe");
  // The player was chosen under the default output, so the level is filed under that name and not
  // under the id of the speakers.
  EXPECT_EQ(Options.ProgramLevels.front().Device, "default output");
  EXPECT_EQ(Options.ProgramLevels.front().Volume, 20);
}

TEST_F(FrontProgram, AProgramOnTwoDevicesGetsWhatItHadOnEach) {
  // The same path but an object of its own, so that the two devices can hold different levels of
  // one program.
  auto second = Program("c:\\player.exe", "Player");
  speakers->sessions = {};
  TMainWindow& f = Start();
  // Same program, two devices: 20 without mute for the speakers, 80 with mute for the headset.
  // Ignoring the device would give both the same level.
  Options.ProgramLevels = {{SpeakersId, "c:\\player.exe", 20, 30, false},
                           {HeadsetId, "c:\\player.exe", 80, 30, true}};
  Switch(f, false, true);
  speakers->sessions = {player};
  headset->sessions = {elsewhere, second};
  // Sessions on both devices were changed, so the refresh is not limited to one device as in
  // ProgramsChanged.
  endpoints->Refresh(Endpoints::News{true, {}});
  EXPECT_NEAR(player->master, 0.2f, 0.01f);
  EXPECT_FALSE(player->muted);
  EXPECT_NEAR(second->master, 0.8f, 0.01f);
  EXPECT_TRUE(second->muted);
}

// Covers volume, balance and mute one at a time, so a comparison that left one of them out would
// fail its own case.
TEST_F(FrontProgram, AProgramAlreadyAtItsLevelIsNotWritten) {
  struct Case {
    const char* what;
    TProgramLevel remembered;
    bool written;
  };
  const Case cases[] = {
      {"at its level", {SpeakersId, "c:\\player.exe", 50, 30, false}, false},
      {"the volume differs", {SpeakersId, "c:\\player.exe", 40, 30, false}, true},
      {"the balance alone differs", {SpeakersId, "c:\\player.exe", 50, 20, false}, true},
      {"the mute alone differs", {SpeakersId, "c:\\player.exe", 50, 30, true}, true},
  };
  // Nothing plays at the start. The level is applied when a program appears, so each case has to
  // bring the player in itself.
  speakers->sessions = {};
  TMainWindow& f = Start();
  Switch(f, false, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The player appears at volume 50, balance 30, not muted.
    player->master = 0.5f;
    player->levels = {0.5f, 0.5f};
    player->muted = false;
    // Counts from zero for each case; the values set above are plain assignments and add nothing
    // to it.
    player->writes = 0;
    // Replaces the whole list, so an entry from the previous case cannot take effect.
    Options.ProgramLevels = {c.remembered};
    speakers->sessions = {player};
    ProgramsChanged(speakers);
    EXPECT_EQ(player->writes > 0, c.written);
    // Holds for the unwritten case too: the player appears unmuted and the remembered level is
    // unmuted as well.
    EXPECT_EQ(player->muted, c.remembered.Mute);
    // It leaves again, so that the next case sees it appear.
    speakers->sessions = {};
    ProgramsChanged(speakers);
  }
}

TEST_F(FrontProgram, ARememberedProgramPlayingAtStartGetsItsLevel) {
  Options.RememberProgramLevels = true;
  Options.ProgramLevels = {{SpeakersId, "c:\\player.exe", 20, 30, true}};
  // Written to the file before the window exists, so that the start finds both the option and the
  // level there.
  ASSERT_TRUE(SaveOptions());
  Start();
  EXPECT_NEAR(player->master, 0.2f, 0.01f);
  EXPECT_TRUE(player->muted);
}

TEST_F(FrontProgram, SwitchedOnLaterLeavesTheProgramsPlayingThen) {
  TMainWindow& f = Start();
  // The player has been playing since the start, and its remembered level of 10 with mute differs
  // clearly from its present one. Applying it by mistake would show in the write counter.
  Options.ProgramLevels = {{SpeakersId, "c:\\player.exe", 10, 30, true}};
  Switch(f, false, true);
  // Another program starting reads the programs again; the player only plays on.
  speakers->sessions.push_back(Program("c:\\zither.exe", "Zither"));
  ProgramsChanged(speakers);
  // Confirms that the new program was really read. Otherwise the checks below would also pass if
  // the refresh had done nothing.
  ASSERT_EQ(f.TreeView.Items().front()->Children().front()->Children().front()->Children().size(),
            5u);
  EXPECT_EQ(player->writes, 0);
  EXPECT_FALSE(player->muted);
}

TEST_F(FrontProgram, UnderWinmmNeitherOptionIsOfferedAndTheReasonShows) {
  // The simulated codec numbers its devices and nothing more, as winmm does.
  Options.FrontProgram = true;
  ASSERT_TRUE(SaveOptions());
  // Opened without Start, so there is no endpoint model behind the window, only the simulated
  // codec.
  TMainWindow& f = Open();
  bool seen = false;
  // Set before the click, because the dialog runs inside it. The handler checks the dialog and
  // then presses OK to end it.
  backend.OnModal = [&](ui::Form& form) {
    auto& d = dynamic_cast<TPreferencesDialog&>(form);
    EXPECT_FALSE(d.FrontProgramBox.Enabled());
    EXPECT_FALSE(d.RememberLevelsBox.Enabled());
    EXPECT_TRUE(d.ProgramsNoteLabel.Visible());
    EXPECT_EQ(d.ProgramsNoteLabel.Caption(), LangStrings[TextId::ProgramsNeedEndpoints]);
    d.OkButton.Click();
    seen = true;
  };
  f.mnPreferences.Click();
  // The handler refers to local variables of this test, so it must not stay set after they are
  // gone.
  backend.OnModal = nullptr;
  // The checks inside the handler run only if the dialog appears; without this line a dialog that
  // did not open would pass.
  ASSERT_TRUE(seen);
  // Kept for a driver that can, but not in force.
  EXPECT_TRUE(Options.FrontProgram);
  EXPECT_FALSE(f.Front.Enabled);
}

TEST_F(FrontProgram, ThePreferencesSwitchBothOnAndTheFileKeepsThem) {
  TMainWindow& f = Start();
  bool seen = false;
  backend.OnModal = [&](ui::Form& form) {
    auto& d = dynamic_cast<TPreferencesDialog&>(form);
    EXPECT_TRUE(d.FrontProgramBox.Enabled());
    EXPECT_FALSE(d.FrontProgramBox.Checked());
    EXPECT_FALSE(d.RememberLevelsBox.Checked());
    EXPECT_FALSE(d.ProgramsNoteLabel.Visible());
    // Both boxes are ticked before OK, which is what takes the settings over.
    d.FrontProgramBox.SetChecked(true);
    d.RememberLevelsBox.SetChecked(true);
    d.OkButton.Click();
    seen = true;
  };
  f.mnPreferences.Click();
  backend.OnModal = nullptr;
  ASSERT_TRUE(seen);
  EXPECT_TRUE(f.Front.Enabled);
  EXPECT_TRUE(f.Remembered.Enabled());
  // Parsed from the file itself, not taken from Options in memory, to show that the choice was
  // saved.
  const TOptions saved = ParseOptions(OptionsText());
  EXPECT_TRUE(saved.FrontProgram);
  EXPECT_TRUE(saved.RememberProgramLevels);
}

// The remembered list on its own.
TEST(ProgramLevels, The257thProgramDropsTheLeastRecentlyUsed) {
  std::vector<TProgramLevel> levels;
  TLineState state;
  for (int i = 0; i < 256; ++i) {
    // Keeps the volume within 0 to 100. A value such as 101 would be refused when the list is read
    // back at the end.
    state.Volume = i % 101;
    RememberProgramLevel(levels, "dev", "c:\\p" + std::to_string(i) + ".exe", state);
  }
  // The first one used again is the most recent now; the second is the least.
  RememberProgramLevel(levels, "dev", "c:\\p0.exe", state);
  // Using p0 again moves its entry to the front and adds none. The order is now p0, p255, down to
  // p1 at the end.
  ASSERT_EQ(levels.size(), 256u);
  // With 256 entries held, the newcomer pushes out the last one, p1. That leaves p256 and p0 in
  // front and p2 at the end.
  RememberProgramLevel(levels, "dev", "c:\\p256.exe", state);
  ASSERT_EQ(levels.size(), MaxProgramLevels);
  EXPECT_EQ(levels[0].Program, "c:\\p256.exe");
  EXPECT_EQ(levels[1].Program, "c:\\p0.exe");
  EXPECT_EQ(levels.back().Program, "c:\\p2.exe");
  // Written and read back whole, in order.
  TOptions options;
  options.ProgramLevels = levels;
  EXPECT_EQ(ParseOptions(FormatOptions(options)), options);
}

// An entry is found by device and program together. The second call for B replaces 70 by 40 in
// place of adding a third entry, while A keeps its 20.
TEST(ProgramLevels, EachDeviceKeepsItsOwnLevelOfAProgram) {
  std::vector<TProgramLevel> levels;
  TLineState state;
  state.Volume = 20;
  RememberProgramLevel(levels, "A", "c:\\p.exe", state);
  state.Volume = 70;
  RememberProgramLevel(levels, "B", "c:\\p.exe", state);
  state.Volume = 40;
  RememberProgramLevel(levels, "B", "c:\\p.exe", state);
  // Most recent first, so B precedes A. Balance 30 and no mute are the defaults of a line state.
  const std::vector<TProgramLevel> expected = {{"B", "c:\\p.exe", 40, 30, false},
                                               {"A", "c:\\p.exe", 20, 30, false}};
  EXPECT_EQ(levels, expected);
  TOptions options;
  options.ProgramLevels = levels;
  EXPECT_EQ(ParseOptions(FormatOptions(options)).ProgramLevels, expected);
}

TEST(ProgramLevels, AFileThatWouldBeTooLongToReadDropsTheLeastRecentlyUsedFirst) {
  TOptions options;
  options.FrontProgram = true;
  // A later program's entries filling most of the room.
  for (int i = 0; i < 7; ++i)
    options.Unknown.push_back({"later " + std::to_string(i), std::string(64 * 1024, 'x')});
  TLineState state;
  for (int i = 0; i < 256; ++i) {
    // Each path has more than 900 characters, so the 256 entries together add over 230,000 and
    // cannot all fit in the room left.
    RememberProgramLevel(options.ProgramLevels, "dev",
                         "c:\\" + std::string(900, 'p') + std::to_string(i) + ".exe", state);
  }
  const std::string text = FormatOptions(options);
  ASSERT_LE(text.size(), MaxOptionsFileSize);
  const TOptions read = ParseOptions(text);
  EXPECT_TRUE(read.FrontProgram);
  // Entries with unknown keys come through whole; only program levels are given up for space.
  EXPECT_EQ(read.Unknown, options.Unknown);
  ASSERT_FALSE(read.ProgramLevels.empty());
  // Checked before the comparison below, which walks as far as the list that was read and needs
  // the original to be at least that long.
  ASSERT_LT(read.ProgramLevels.size(), options.ProgramLevels.size());
  // The most recently used are the ones kept.
  EXPECT_TRUE(std::equal(read.ProgramLevels.begin(), read.ProgramLevels.end(),
                         options.ProgramLevels.begin()));
}

TEST(ProgramLevels, IdentitiesTheFileCannotHoldAreNotRemembered) {
  std::vector<TProgramLevel> levels;
  const TLineState state;
  // The bar separates the fields in the file, and the device stands before the program. A bar in
  // the device would be taken for the end of that field.
  RememberProgramLevel(levels, "a|b", "c:\\p.exe", state);
  // One character beyond the limit, the shortest length that has to be refused.
  RememberProgramLevel(levels, "dev", std::string(MaxRememberedProgram + 1, 'x'), state);
  RememberProgramLevel(levels, "", "c:\\p.exe", state);
  EXPECT_TRUE(levels.empty());
}

TEST(ProgramLevels, ADamagedEntryIsSkippedAndTheRestKept) {
  // An entry reads volume, balance, mute, device, program. The last cases show that a number must
  // be digits only and that 0050 is refused although its value would be in range.
  const std::vector<std::string> damaged = {
      "",
      "50|30|off|dev",             // no program
      "50|30|off||c:\\p.exe",      // no device
      "101|30|off|dev|c:\\x.exe",  // volume beyond its range
      "50|61|off|dev|c:\\x.exe",   // balance beyond its range
      "-1|30|off|dev|c:\\x.exe",
      "50|30|maybe|dev|c:\\x.exe",
      "5x|30|off|dev|c:\\x.exe",
      "0050|30|off|dev|c:\\x.exe",
  };
  for (const std::string& entry : damaged) {
    SCOPED_TRACE(entry);
    // The damaged entry stands between good ones, and other keys follow it, so giving up at the
    // first bad line would lose something that is checked below.
    const TOptions options = ParseOptions(
        "Lorvanquil options 1\r\nprogram level=10|0|on|dev|c:\\a.exe\r\nprogram level=" + entry +
        "\r\nfront program=on\r\nlater key=kept\r\nprogram level=20|60|off|dev|c:\\b|c.exe\r\n");
    // Volume, balance, mute and device end at the first four bars and the rest is the program, so
    // c:\b|c.exe keeps its own bar. Balances 0 and 60 are the two ends and both are accepted.
    const std::vector<TProgramLevel> expected = {{"dev", "c:\\a.exe", 10, 0, true},
                                                 {"dev", "c:\\b|c.exe", 20, 60, false}};
    EXPECT_EQ(options.ProgramLevels, expected);
    EXPECT_TRUE(options.FrontProgram);
    // The key is absent from the text, so the option keeps its default.
    EXPECT_FALSE(options.RememberProgramLevels);
    // Only the later key is kept as unknown; the damaged level is dropped and would not be written
    // out again.
    ASSERT_EQ(options.Unknown.size(), 1u);
    EXPECT_EQ(options.Unknown[0].Key, "later key");
  }
}

}  // namespace
