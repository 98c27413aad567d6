// Random user actions over a sound card whose driver fails random calls: the program must never
// crash or hang, and must keep its invariants. A failing seed is printed; run it alone with
// LV_FAULT_SEED=<seed>.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mainwindow/mainwindow.h"
#include "settings/settings.h"
#include "skins/iconfile.h"
#include "support/windowfixture.h"

namespace {

// The simulated card, except that each call fails now and then while faults are on.
class FaultyDriver : public sim::SimMixerDriver {
 public:
  // The driver draws from its own generator, apart from the one in RunSeed that picks the actions.
  // A change in how many driver calls an action makes therefore does not shift the draws that
  // choose later actions.
  std::mt19937 random{1};
  bool faults = true;
  // The chance for a single call, so about 3 calls in 20 fail. An action that makes several calls
  // can fail halfway, which is the interesting case.
  double rate = 0.15;

  // A failing call returns before the simulated card is reached. Here no handle is opened and h
  // keeps its old value, so the caller must go by the result.
  mixer::MMResult Open(std::uint32_t d, bool notify, mixer::MixerHandle& h) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::Open(d, notify, h);
  }
  mixer::MMResult GetDevCaps(std::uint32_t d, mixer::MixerCaps& caps) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::GetDevCaps(d, caps);
  }
  mixer::MMResult GetDestinationInfo(mixer::MixerHandle h, std::uint32_t d,
                                     mixer::MixerLine& line) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::GetDestinationInfo(h, d, line);
  }
  mixer::MMResult GetSourceInfo(mixer::MixerHandle h, std::uint32_t d, std::uint32_t s,
                                mixer::MixerLine& line) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::GetSourceInfo(h, d, s, line);
  }
  mixer::MMResult GetLineControls(mixer::MixerHandle h, std::uint32_t id, std::uint32_t n,
                                  mixer::MixerControl* c) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::GetLineControls(h, id, n, c);
  }
  mixer::MMResult GetValues(mixer::MixerHandle h, const mixer::ControlDetails& d,
                            std::uint32_t* v) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::GetValues(h, d, v);
  }
  mixer::MMResult GetListTexts(mixer::MixerHandle h, const mixer::ControlDetails& d,
                               mixer::MixerListText* t) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::GetListTexts(h, d, t);
  }
  // A failed write leaves the card's values as they were, so the program must not go on showing
  // the value it tried to set.
  mixer::MMResult SetValues(mixer::MixerHandle h, const mixer::ControlDetails& d,
                            const std::uint32_t* v) override {
    return Fail() ? mixer::MMSYSERR_ERROR : SimMixerDriver::SetValues(h, d, v);
  }

 private:
  // With faults off the && stops before a number is drawn, so a check made without faults leaves
  // the random sequence where it was.
  bool Fail() { return faults && std::bernoulli_distribution(rate)(random); }
};

class FaultInjection : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Replaced after the base set-up has filled services and before RunSeed opens the window, so
    // that the window is built over the failing driver.
    services.Mixer = &faulty;
    const auto program = folder.Path();
    std::filesystem::create_directories(program / "Language");
    // Binary mode keeps the \r\n as written. The escape \xE4 ends before the r, which is no
    // hexadecimal digit, and gives a single byte outside ASCII.
    std::ofstream(program / "Language" / "Kurz.lng", std::ios::binary)
        << "#002 Lautst\xE4rke\r\n#019 Wiedergabe\r\n";
    std::ofstream(program / "Language" / "Leer.lng", std::ios::binary) << "";
    // A whole skin, and one with a damaged picture.
    const auto bytes = skins::EncodeIconFile({ui::Picture(16, 16, 0xFF336699)});
    for (const char* skin : {"Whole", "Broken"}) {
      std::filesystem::create_directories(program / "Skins" / skin);
      std::vector<std::string> files = {"plus_minus.ico", "minus_plus.ico"};
      // Two named pictures and 15 numbers in two variants, 00 to 14 and x00 to x14, make 32 files
      // for each skin.
      for (int i = 0; i <= 14; ++i) {
        files.push_back(TwoDigits(i) + ".ico");
        files.push_back("x" + TwoDigits(i) + ".ico");
      }
      for (const std::string& file : files) {
        std::ofstream out(program / "Skins" / skin / file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
      }
    }
    // Opening the stream truncates the good 07.ico written by the loop, so this has to come after
    // it. The other 31 pictures of the skin stay whole.
    std::ofstream(program / "Skins" / "Broken" / "07.ico", std::ios::binary) << "not an icon";
  }

  // The pointers belong to the tree and hold only until its nodes are rebuilt, so the caller
  // gathers them afresh for each choice.
  std::vector<ui::TreeNode*> Nodes() {
    std::vector<ui::TreeNode*> nodes;
    form->TreeView.ForEach([&](ui::TreeNode& node) { nodes.push_back(&node); });
    return nodes;
  }
  // The list must not be empty: size() - 1 would wrap round to the largest index and the element
  // read would not exist.
  template <class T>
  T& Pick(std::vector<T>& items, std::mt19937& random) {
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
  }

  // With faults off, the panel shows exactly what a read of the line gives.
  void CheckPanelMatchesARead() {
    faulty.faults = false;
    // The window reads first and the test then reads the same line directly. Both happen without
    // faults, so a difference can only come from what the panel made of the values.
    form->Line.Read(LineSource::Report);
    mixer::LineVolume line;
    const TxMixerControls& current = form->Line.CurrentLine();
    // The mixer may have been left on another device than the one the current line belongs to, and
    // the read below goes to the selected one.
    if (lines->Mixer().MixerId() != current.Mixer) lines->Mixer().SetMixerId(current.Mixer);
    lines->Mixer().ReadLineVolume(current.Destination, current.Connection, line);
    EXPECT_EQ(form->VolumeSlider.Enabled(), !line.VolumeDisabled);
    EXPECT_EQ(form->BalanceSlider.Enabled(), line.Stereo);
    EXPECT_EQ(form->MuteBox.Enabled(), !line.MuteDisabled);
    // The comparisons above are EXPECT, not ASSERT, so a mismatch does not return early and this
    // line still turns the faults on again.
    faulty.faults = true;
  }

  // A save writes the whole record, as it is in memory.
  void CheckSave() {
    // Hiding the window is what has to bring the settings to the file; the checks below look at
    // the file afterwards.
    form->HideWindow();
    const auto path = folder.Path() / "lorvanquil.ini";
    ASSERT_EQ(std::filesystem::file_size(path), sizeof(TSettings));
    TSettingsBuffer buffer{};
    // Loaded into a separate buffer, so the record in memory stays untouched and can be compared
    // byte for byte.
    ASSERT_TRUE(LoadSettings(buffer));
    EXPECT_EQ(std::memcmp(buffer.data(), &Settings, sizeof Settings), 0);
  }

  void RunSeed(unsigned seed, int actions) {
    SCOPED_TRACE("seed " + std::to_string(seed) +
                 " (replay with LV_FAULT_SEED=" + std::to_string(seed) + ")");
    // Everything of the previous seed goes first, the window before the lines and the application
    // it was opened over. The base set-up may have left such objects too.
    form.reset();
    lines.reset();
    ui::App().Reset();
    ui::App().SetBackend(&backend);
    // CheckSave compares raw bytes, so the whole record, with any padding between its members,
    // starts from known zeros before the defaults are filled in.
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    Settings.LaunchAtStartup = false;
    // Fresh devices undo the values set under the previous seed, and the emptied queue keeps its
    // notifications from arriving in this one.
    faulty.Devices = {sim::ClassicCodec(), sim::SimpleDevice("USB Headset")};
    faulty.Queue.clear();
    faulty.random.seed(seed);
    faulty.faults = true;
    // Derived from the seed but different from the driver's: seed 1 gives 7920 here and 1 there.
    // The unsigned arithmetic wraps for large seeds, which does no harm.
    std::mt19937 random(seed * 7919u + 1);
    Open();
    // None is allowed as well as one, because the calls made while opening may have failed.
    ASSERT_LE(MarkedNodes(), 1);

    // An ASSERT inside CheckSave returns only from CheckSave, so the loop itself has to look for a
    // fatal failure.
    for (int step = 0; step < actions && !HasFatalFailure(); ++step) {
      switch (std::uniform_int_distribution<int>(0, 11)(random)) {
        case 0: {  // a choice in the tree
          auto nodes = Nodes();
          form->TreeView.SetSelected(Pick(nodes, random));
          form->ChooseSelectedLine();
          break;
        }
        case 1:
          // The range reaches 5 beyond each end of 0 to 100, so that the slider's limits, checked
          // after the step, are tried too.
          form->VolumeSlider.SetValue(std::uniform_int_distribution<int>(-5, 105)(random));
          break;
        case 2:
          form->BalanceSlider.SetValue(std::uniform_int_distribution<int>(-5, 65)(random));
          break;
        case 3:
          form->MuteBox.Click();
          break;
        case 4: {  // a ramp with either button
          form->Tray.AdjustIconMouseDown(random() % 2 ? ui::MouseButton::Left
                                                      : ui::MouseButton::Right);
          // Zero ticks is a press released before the timer fires. The release names the left
          // button even when the right one went down.
          for (int t = std::uniform_int_distribution<int>(0, 40)(random); t > 0; --t)
            form->Tray.Timer.Tick();
          form->Tray.AdjustIconMouseUp(ui::MouseButton::Left);
          break;
        }
        case 5:
          form->HotKey(std::uniform_int_distribution<std::uintptr_t>(0, 11)(random));
          break;
        case 6: {
          auto items = form->mnLanguage.Items();
          if (!items.empty()) Pick(items, random)->Click();
          break;
        }
        case 7: {
          auto items = form->mnSkins.Items();
          Pick(items, random)->Click();
          break;
        }
        case 8:
          form->TreeKeyUp(116);  // F5
          break;
        case 9: {  // another program changes the master volume, and the card reports it
          const std::uint32_t level =
              std::uniform_int_distribution<std::uint32_t>(0, 65535)(random);
          faulty.ChangeFromOutside(0, 1, {level, level});
          faulty.Pump();
          break;
        }
        case 10:
          CheckPanelMatchesARead();
          break;
        case 11:
          CheckSave();
          break;
      }
      // Delivers the notifications the action queued before the invariants are compared. Faults
      // are still on, so the reads these notifications cause may fail too.
      faulty.Pump();
      ASSERT_LE(MarkedNodes(), 1) << "after step " << step;
      ASSERT_GE(form->VolumeSlider.Value(), 0);
      ASSERT_LE(form->VolumeSlider.Value(), 100);
      // The panel shows the line's values, whatever failed.
      ASSERT_EQ(form->VolumeSlider.Value(), form->Line.Volume());
      ASSERT_EQ(form->BalanceSlider.Value(), form->Line.Balance());
      ASSERT_EQ(form->MuteBox.Checked(), form->Line.State().Mute);
    }
    CheckPanelMatchesARead();
    CheckSave();
  }

  FaultyDriver faulty;
};

TEST_F(FaultInjection, RandomActionsOverAFailingDriverKeepTheInvariants) {
  // A replay runs 400 steps where the sweep runs 150. Both start from the same generators, so the
  // steps of the sweep come first and a failure found there shows up again.
  if (const char* replay = std::getenv("LV_FAULT_SEED")) {
    RunSeed(static_cast<unsigned>(std::strtoul(replay, nullptr, 10)), 400);
    return;
  }
  // Stops after the first seed that fails, counting EXPECT failures too, so the output shows one
  // seed to replay.
  for (unsigned seed = 1; seed <= 60 && !HasFailure(); ++seed) RunSeed(seed, 150);
}

}  // namespace
