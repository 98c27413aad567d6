// The main window over audio endpoints that come and go: the chosen line kept by identity, the
// default output standing in while it is absent, and no endpoint at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mainwindow/mainwindow.h"
#include "mixer/endpoints.h"
#include "settings/lineidentity.h"
#include "settings/settings.h"
#include "support/endpointwindow.h"

namespace {

using namespace endpointfakes;
using mixer::Endpoints;

constexpr std::int32_t First = Endpoints::FirstEndpointDevice;

class DeviceChoice : public EndpointWindowTest {
 protected:
  void SetUp() override {
    EndpointWindowTest::SetUp();
    speakers = Add("Speakers", "{0.0.0}.{2-speakers}");
    headset = Add("Headset", "{0.0.0}.{3-headset}");
    microphone = Add("Microphone", "{0.0.1}.{1-mic}", EndpointFlow::Capture);
    system->defaultOutput = speakers->id;
    system->defaultInput = microphone->id;
  }

  // Double-clicks the master line of device m.
  void Choose(TMainWindow& f, std::int32_t m) {
    f.TreeView.UserSelect(&Node({m, 0, 0}));
    f.TreeView.DoubleClick();
  }

  // The system tells of a change, as its notifications would.
  void Changed() { endpoints->Refresh(); }

  std::string Hint() const { return form->Tray.OptionsIcon.Hint(); }

  std::shared_ptr<EndpointState> speakers, headset, microphone;
};

TEST_F(DeviceChoice, AFirstStartControlsTheDefaultOutput) {
  speakers->levels = {0.3f, 0.3f};
  speakers->master = 0.3f;
  TMainWindow& f = Start();
  EXPECT_EQ(f.Line.CurrentLine().Mixer, 0);
  EXPECT_EQ(f.Line.CurrentLine().MixerName, "Default output - Speakers");
  EXPECT_EQ(f.VolumeSlider.Value(), 30);
  EXPECT_EQ(Hint().find("not connected"), std::string::npos);

  // The user switches output in Windows: the same line now controls the headset.
  headset->levels = {0.8f, 0.8f};
  headset->master = 0.8f;
  system->defaultOutput = headset->id;
  Changed();
  EXPECT_EQ(f.Line.CurrentLine().Mixer, 0);
  EXPECT_EQ(f.Line.CurrentLine().MixerName, "Default output - Headset");
  EXPECT_EQ(f.VolumeSlider.Value(), 80);
}

TEST_F(DeviceChoice, TheChosenEndpointIsFoundByIdentityWhenTheNumbersMove) {
  TMainWindow& f = Start();
  Choose(f, First + 1);  // the headset
  ASSERT_EQ(f.Line.CurrentLine().MixerName, "Headset");
  f.SaveSettings();
  EXPECT_EQ(Settings.LineMixer, First + 1);
  form.reset();
  lines.reset();

  // An endpoint that sorts first arrives while the program is not running.
  Add("HDMI Monitor", "{0.0.0}.{1-hdmi}");
  TMainWindow& again = Start();
  EXPECT_EQ(again.Line.CurrentLine().Mixer, First + 2);
  EXPECT_EQ(again.Line.CurrentLine().MixerName, "Headset");
  EXPECT_EQ(Settings.LineMixer, First + 2) << "the record follows";
}

TEST_F(DeviceChoice, WhileTheChosenEndpointIsAbsentTheDefaultOutputStandsIn) {
  TMainWindow& f = Start();
  Choose(f, First + 1);
  headset->levels = speakers->levels = {0.5f, 0.5f};

  Remove(headset);
  Changed();
  EXPECT_EQ(f.Line.CurrentLine().Mixer, 0);
  EXPECT_TRUE(f.Line.ChoiceAbsent());
  EXPECT_NE(Hint().find("Default output - Speakers"), std::string::npos) << Hint();
  EXPECT_NE(Hint().find("Headset: not connected"), std::string::npos) << Hint();
  // The panel, tray and hot keys work on the stand-in meanwhile.
  f.VolumeSlider.SetValue(70);
  EXPECT_NEAR(speakers->master, 0.7f, 1e-3);
  // Saved meanwhile, the choice is still the headset.
  f.SaveSettings();
  const auto identity = SavedLine();
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->Device, headset->id);
  EXPECT_EQ(identity->RecordMixer, 0);

  system->endpoints.push_back(headset);
  Changed();
  EXPECT_EQ(f.Line.CurrentLine().Mixer, First + 1);
  EXPECT_FALSE(f.Line.ChoiceAbsent());
  EXPECT_EQ(Hint().find("not connected"), std::string::npos) << Hint();
  f.VolumeSlider.SetValue(40);
  EXPECT_NEAR(headset->master, 0.4f, 1e-3);
  EXPECT_NEAR(speakers->master, 0.7f, 1e-3);
}

// The words the audio parts put in names and notes come from the language in use; a language
// file without them leaves them English.
TEST_F(DeviceChoice, NamesAndNotesAreInTheLanguageInUse) {
  std::filesystem::create_directories(folder.Path() / "Language");
  std::ofstream(folder.Path() / "Language" / "Mine.lng", std::ios::binary)
      << "#075 Standardausgabe\r\n#077 nicht verbunden\r\n#080 Audiomixer\r\n";
  std::ofstream(folder.Path() / "Language" / "Old.lng", std::ios::binary) << "#002 Volumen\r\n";
  struct Case {
    const char* language;
    const char* defaultOutput;
    const char* notConnected;
    const char* root;
  };
  for (const Case& c :
       {Case{"Mine", "Standardausgabe - Speakers", "Headset: nicht verbunden", "Audiomixer"},
        Case{"Old", "Default output - Speakers", "Headset: not connected", "Audio Mixers"}}) {
    SCOPED_TRACE(c.language);
    system->endpoints = {speakers, headset, microphone};
    Settings.LanguageName = std::string(c.language);
    TMainWindow& f = Start();
    EXPECT_EQ(f.TreeView.Items().front()->Text(), c.root);
    Choose(f, First + 1);
    Remove(headset);
    Changed();
    EXPECT_NE(Hint().find(c.defaultOutput), std::string::npos) << Hint();
    EXPECT_NE(Hint().find(c.notConnected), std::string::npos) << Hint();
  }
}

TEST_F(DeviceChoice, AChosenEndpointAbsentAtStartIsWaitedFor) {
  TMainWindow& f = Start();
  Choose(f, First + 1);
  f.SaveSettings();
  form.reset();
  lines.reset();
  Remove(headset);
  TMainWindow& again = Start();
  EXPECT_EQ(again.Line.CurrentLine().Mixer, 0);
  EXPECT_NE(Hint().find("Headset: not connected"), std::string::npos) << Hint();
  system->endpoints.push_back(headset);
  Changed();
  EXPECT_EQ(again.Line.CurrentLine().MixerName, "Headset");
}

TEST_F(DeviceChoice, NoEndpointAtAllIsNotTheEnd) {
  system->endpoints.clear();
  system->defaultOutput.clear();
  TMainWindow& f = Start();
  EXPECT_TRUE(backend.errors.empty());
  EXPECT_TRUE(f.StartedUp);
  EXPECT_TRUE(f.Line.LineMissing());
  EXPECT_FALSE(f.VolumeSlider.Enabled());
  EXPECT_NE(Hint().find("no device"), std::string::npos) << Hint();

  system->endpoints.push_back(speakers);
  system->defaultOutput = speakers->id;
  Changed();
  EXPECT_FALSE(f.Line.LineMissing());
  EXPECT_TRUE(f.VolumeSlider.Enabled());
  EXPECT_EQ(Hint().find("no device"), std::string::npos) << Hint();
}

TEST_F(DeviceChoice, TheIdentityFileIsTakenOnlyWhenItBelongsToTheRecord) {
  // The record names the microphone's place, the file the headset.
  const auto write = [&](const std::string& text) {
    std::ofstream(LineIdentityReadPath(), std::ios::binary) << text;
  };
  TLineIdentity identity;
  identity.RecordMixer = First + 2;
  identity.Device = headset->id;
  identity.DeviceName = "Headset";
  const std::string good = FormatLineIdentity(identity);
  identity.RecordMixer = First;
  const std::string stale = FormatLineIdentity(identity);
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::int32_t controlled;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, First + 2},
      {"belongs to the record", good, First + 1},
      {"written for another record", stale, First + 2},
      {"damaged", good.substr(0, good.size() / 2), First + 2},
      {"not text", std::string("\x00\x01\x02", 3), First + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(LineIdentityReadPath());
    if (c.file) write(*c.file);
    SetDefaultSettings();
    Settings.LineMixer = First + 2;
    TMainWindow& f = Start();
    EXPECT_EQ(f.Line.CurrentLine().Mixer, c.controlled);
  }
}

TEST_F(DeviceChoice, OneVolumeStepIsOneCallToTheEndpoint) {
  TMainWindow& f = Start();
  const int before = speakers->writes;
  f.VolumeSlider.SetValue(f.VolumeSlider.Value() + 5);
  EXPECT_EQ(speakers->writes, before + 1) << "the master level alone; the mute is left as it is";
}

// The speaker setup goes from 5.1 to stereo while the window shows the speakers: the user's
// level reaches them at once, and the line is described anew with the reading of the list that
// the driver asks for.
TEST_F(DeviceChoice, AnotherSpeakerSetupKeepsTheUsersLevel) {
  speakers->channels = 6;
  speakers->levels.assign(6, 0.5f);
  TMainWindow& f = Start();
  ASSERT_EQ(f.VolumeSlider.Value(), 50);
  speakers->channels = 2;
  speakers->levels.assign(2, 0.5f);
  ++speakers->format;

  f.VolumeSlider.SetValue(70);
  EXPECT_NEAR(speakers->master, 0.7f, 1e-3);
  f.Line.Read(LineSource::Report);
  EXPECT_TRUE(f.VolumeSlider.Enabled());
  EXPECT_EQ(f.VolumeSlider.Value(), 70);

  Changed();
  EXPECT_EQ(f.Line.CurrentLine().Mixer, 0);
  EXPECT_TRUE(f.VolumeSlider.Enabled());
  EXPECT_EQ(f.VolumeSlider.Value(), 70);
  f.VolumeSlider.SetValue(40);
  EXPECT_NEAR(speakers->master, 0.4f, 1e-3);
  EXPECT_NEAR(speakers->levels[1], 0.4f, 1e-3);
}

std::shared_ptr<EndpointState> Program(std::string path, std::string name) {
  auto state = NewState(std::move(name), EndpointFlow::Render, 2);
  state->id = std::move(path);
  return state;
}

TEST_F(DeviceChoice, ProgramsAreLinesOfTheirDevicesInTheTree) {
  speakers->sessions = {Program("c:\\player.exe", "Player"),
                        Program(mixer::SystemSoundsId, "System Sounds")};
  Start();
  const ui::TreeNode& device = Node({First});
  ASSERT_EQ(device.Text(), "Speakers");
  const ui::TreeNode& playback = *device.Children().at(0);
  ASSERT_EQ(playback.Children().size(), 3u);
  EXPECT_EQ(playback.Children()[1]->Text(), "Player");
  EXPECT_EQ(playback.Children()[2]->Text(), "System Sounds");
  // The default output lists them too.
  EXPECT_EQ(Node({0, 0}).Children().size(), 3u);
}

TEST_F(DeviceChoice, AChosenProgramIsControlledAndKeptWhileItComesAndGoes) {
  auto player = Program("c:\\player.exe", "Player");
  speakers->sessions = {player};
  player->levels = {0.2f, 0.2f};
  player->master = 0.2f;
  TMainWindow& f = Start();
  ui::TreeNode& line = Node({First, 0, 1});
  f.TreeView.UserSelect(&line);
  f.TreeView.DoubleClick();
  ASSERT_EQ(f.Line.CurrentLine().ConnectionName, "Player");
  EXPECT_EQ(f.VolumeSlider.Value(), 20);
  f.VolumeSlider.SetValue(60);
  EXPECT_NEAR(player->master, 0.6f, 1e-3);
  EXPECT_NEAR(speakers->master, 0.5f, 1e-3);

  // The player stops: its device's master line stands in, and the hint says so.
  speakers->sessions.clear();
  Changed();
  EXPECT_EQ(f.Line.CurrentLine().Mixer, First);
  EXPECT_EQ(f.Line.CurrentLine().Connection, -1);
  EXPECT_TRUE(f.Line.LineAbsent());
  EXPECT_NE(Hint().find("Player: not playing"), std::string::npos) << Hint();
  f.SaveSettings();
  const auto identity = SavedLine();
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->Program, player->id);

  // It plays again, after another program that now comes first.
  speakers->sessions = {Program("c:\\browser.exe", "Browser"), player};
  Changed();
  EXPECT_EQ(f.Line.CurrentLine().Connection, 1);
  EXPECT_EQ(f.Line.CurrentLine().ConnectionName, "Player");
  EXPECT_FALSE(f.Line.LineAbsent());
  EXPECT_EQ(Hint().find("not playing"), std::string::npos) << Hint();

  // And across a restart.
  f.SaveSettings();
  form.reset();
  lines.reset();
  speakers->sessions = {player};
  TMainWindow& again = Start();
  EXPECT_EQ(again.Line.CurrentLine().Connection, 0);
  EXPECT_EQ(again.Line.CurrentLine().ConnectionName, "Player");
}

TEST(LineIdentityFile, ReadsWhatItWritesAndNothingDamaged) {
  TLineIdentity identity;
  identity.RecordMixer = 4;
  identity.RecordDestination = 0;
  identity.RecordConnection = -1;
  identity.Device = "{0.0.0.00000000}.{a1b2}";
  identity.DeviceName = "Lautsprecher (USB)";
  identity.Destination = 0;
  identity.Connection = 3;
  const std::string text = FormatLineIdentity(identity);
  EXPECT_EQ(ParseLineIdentity(text), identity);

  // A name with a line break cannot bend the file.
  TLineIdentity tricky = identity;
  tricky.DeviceName = "Two\r\nrecord=9,9,9";
  const auto read = ParseLineIdentity(FormatLineIdentity(tricky));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->RecordMixer, 4);

  const std::string head = "Lorvanquil line 1\n";
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"empty", ""},
      {"another format", "Lorvanquil line 2\nrecord=0,0,-1\ndevice=x\nline=0,-1\n"},
      {"no device", head + "record=0,0,-1\nline=0,-1\n"},
      {"no record", head + "device=x\nline=0,-1\n"},
      {"no line", head + "record=0,0,-1\ndevice=x\n"},
      {"a number too many", head + "record=0,0,-1,5\ndevice=x\nline=0,-1\n"},
      {"not a number", head + "record=0,zero,-1\ndevice=x\nline=0,-1\n"},
      {"out of range", head + "record=99999999999,0,-1\ndevice=x\nline=0,-1\n"},
      {"an entry twice", head + "record=0,0,-1\nrecord=1,0,-1\ndevice=x\nline=0,-1\n"},
      {"no key", head + "record=0,0,-1\ndevice=x\nline=0,-1\njunk\n"},
      {"too long", head + "record=0,0,-1\ndevice=x\nline=0,-1\nname=" +
                       std::string(MaxLineIdentityFileSize, 'n') + "\n"},
  };
  for (const auto& [what, file] : damaged) EXPECT_FALSE(ParseLineIdentity(file)) << what;
  // Entries of a later version are passed over.
  EXPECT_TRUE(ParseLineIdentity(head + "record=0,0,-1\ndevice=x\nline=0,-1\nlater=a.exe\n"));
  // A program's line names the program.
  TLineIdentity program = identity;
  program.Program = "c:\\player.exe";
  program.ProgramName = "Player";
  EXPECT_EQ(ParseLineIdentity(FormatLineIdentity(program)), program);
  // A program's name kept without the program (a hand-edited file) is written back as read.
  TLineIdentity nameAlone = identity;
  nameAlone.ProgramName = "Player";
  EXPECT_EQ(ParseLineIdentity(FormatLineIdentity(nameAlone)), nameAlone);
}

class NumberedDevices : public WindowTest {};

TEST_F(NumberedDevices, ADriverThatCannotIdentifyDevicesKeepsTheRecordAlone) {
  // winmm numbers its devices and nothing more: a saved identity is not read, and none is written.
  {
    TMainWindow& f = Open();
    f.SaveSettings();
    EXPECT_TRUE(std::filesystem::exists(OptionsPath()));
    EXPECT_FALSE(SavedLine().has_value());
  }
  std::ofstream(LineIdentityReadPath(), std::ios::binary)
      << "Lorvanquil line 1\nrecord=0,0,-1\ndevice=x\nline=1,0\n";
  TMainWindow& f = Open();
  EXPECT_EQ(f.Line.CurrentLine().Destination, 0);
  EXPECT_EQ(f.Line.CurrentLine().Connection, -1);
}

// A numbered device is there whatever its line answers: a line that answers nothing is not a
// missing device.
TEST_F(NumberedDevices, ALineThatAnswersNothingIsNoMissingDevice) {
  driver.Devices[0].Destinations[0].FailControls = true;
  TMainWindow& f = Open();
  ASSERT_TRUE(f.Line.LineMissing());
  EXPECT_EQ(f.Line.LineNote(), "");
  EXPECT_EQ(f.Tray.OptionsIcon.Hint().find("no device"), std::string::npos)
      << f.Tray.OptionsIcon.Hint();
}

}  // namespace
