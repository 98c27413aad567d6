// The Preferences dialog's Devices page over the program's lines under the device rules: the
// devices listed, a rule edited, stored, saved and held at once, or dismissed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/mainwindow.h"
#include "prefs/preferencesdialog.h"
#include "rules/ruledlines.h"
#include "settings/options.h"
#include "support/ruledwindow.h"

namespace {

using endpointfakes::EndpointState;

constexpr int DevicesPageIndex = 5;

class DevicesPage : public RuledWindowTest {
 protected:
  void SetUp() override {
    RuledWindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    speakers = Add("Speakers", "{s}");
    headphones = Add("Headphones", "{h}");
    microphone = Add("Microphone", "{m}", EndpointFlow::Capture);
    system->defaultOutput = "{s}";
    system->defaultInput = "{m}";
  }

  // Opens Preferences from the menu on the Devices page; inside acts as the user.
  void Run(const std::function<void(TPreferencesDialog&)>& inside) {
    backend.OnModal = [&](ui::Form& dialog) {
      auto& d = dynamic_cast<TPreferencesDialog&>(dialog);
      d.Pages.SelectPage(DevicesPageIndex);
      inside(d);
    };
    form->mnPreferences.Click();
    backend.OnModal = nullptr;
  }

  static std::optional<std::string> SavedText() {
    std::ifstream in(OptionsPath(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The row of the list that shows name.
  static int Row(const TPreferencesDialog& d, const std::string& name) {
    for (int row = 0; row < d.DeviceList.Count(); ++row)
      if (d.DeviceList.Items()[row].Caption == name) return row;
    ADD_FAILURE() << "no row " << name;
    return -1;
  }

  std::shared_ptr<EndpointState> speakers, headphones, microphone;
};

// Present devices first, in the devices' order and by the names they have now, each once (the
// default devices are the endpoints behind them); then the devices a rule remembers while absent.
TEST_F(DevicesPage, ListsThePresentDevicesThenTheRememberedOnes) {
  StartRuled({{"{h}", "Old headset name", 60, std::nullopt, std::nullopt},
              {"{b}", "Bluetooth", std::nullopt, 30, true},
              {"{x}", "", 10, std::nullopt, std::nullopt}});
  Run([&](TPreferencesDialog& d) {
    EXPECT_EQ(d.DevicesPage.Caption(), "Devices");
    ASSERT_EQ(d.DeviceList.Columns().size(), 2u);
    EXPECT_EQ(d.DeviceList.Columns()[0].Caption, "Device");
    EXPECT_EQ(d.DeviceList.Columns()[1].Caption, "Status");
    // From the client width of 396: the status 30 % (118.8), the name the rest less 5 % (19.8).
    EXPECT_EQ(d.DeviceList.Columns()[0].Width, 257);
    EXPECT_EQ(d.DeviceList.Columns()[1].Width, 119);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const ui::ListItem& item : d.DeviceList.Items())
      shown.emplace_back(item.Caption, item.SubItems.at(0));
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"Headphones", "connected"},  // as the tree lists them
                         {"Speakers", "connected"},
                         {"Microphone", "connected"},
                         {"Bluetooth", "not connected"},
                         {"{x}", "not connected"},  // no name kept: its key
                     }));

    // Each row's rule in the controls; a number box and the mute list only with their box.
    struct Case {
      const char* row;
      bool cap;
      std::string capValue;
      bool arrival;
      std::string arrivalValue;
      int mute;
    };
    const Case cases[] = {
        {"Speakers", false, "80", false, "50", 0},  // no rule: what a checked box offers
        {"Headphones", true, "60", false, "50", 0},
        {"Bluetooth", false, "80", true, "30", 1},
        {"{x}", true, "10", false, "50", 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.row);
      d.DeviceList.SetSelected(Row(d, c.row));
      EXPECT_EQ(d.DeviceLabel.Caption(), c.row);
      EXPECT_EQ(d.CapBox.Checked(), c.cap);
      EXPECT_EQ(d.CapEdit.Text(), c.capValue);
      EXPECT_EQ(d.CapEdit.Enabled(), c.cap);
      EXPECT_EQ(d.ArrivalBox.Checked(), c.arrival);
      EXPECT_EQ(d.ArrivalEdit.Text(), c.arrivalValue);
      EXPECT_EQ(d.ArrivalEdit.Enabled(), c.arrival);
      EXPECT_EQ(d.ArrivalMuteBox.ItemIndex(), c.mute);
      EXPECT_EQ(d.ArrivalMuteBox.Enabled(), c.arrival);
      EXPECT_FALSE(d.DevicesApplyButton.Enabled());  // showing a rule is no edit
    }
    d.DismissButton.Click();
  });
}

// A cap set on the page is in the options, in the file saved and on the device at once, whether
// OK stores it or "Apply Changes" does before a Cancel.
TEST_F(DevicesPage, ACapSetIsStoredSavedAndHeldAtOnce) {
  struct Case {
    const char* how;
    std::function<void(TPreferencesDialog&)> close;
  };
  const Case cases[] = {
      {"OK", [](TPreferencesDialog& d) { d.OkButton.Click(); }},
      {"Apply Changes, then Cancel",
       [](TPreferencesDialog& d) {
         d.DevicesApplyButton.Click();
         EXPECT_FALSE(d.DevicesApplyButton.Enabled());
         d.DismissButton.Click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(OptionsPath());
    SetLevel(*headphones, 0.9f);
    StartRuled({});
    Run([&](TPreferencesDialog& d) {
      d.DeviceList.SetSelected(Row(d, "Headphones"));
      EXPECT_FALSE(d.CapEdit.Enabled());
      d.CapBox.Click();
      EXPECT_TRUE(d.CapEdit.Enabled());
      EXPECT_TRUE(d.DevicesApplyButton.Enabled());
      d.CapEdit.SetText("40");
      c.close(d);
    });
    const std::vector<TDeviceRule> expected = {
        {"{h}", "Headphones", 40, std::nullopt, std::nullopt}};
    EXPECT_EQ(Options.DeviceRules, expected);
    EXPECT_EQ(Level("{h}"), 40);
    EXPECT_EQ(Level("{s}"), 50);  // another device is left alone
    EXPECT_EQ(SavedText(), FormatOptions(Options));
  }
}

// A rule whose two boxes are cleared is forgotten, whether its device is here or absent.
TEST_F(DevicesPage, ClearingBothBoxesForgetsTheDevice) {
  const TDeviceRule bluetooth = {"{b}", "Bluetooth", 40, 20, false};
  const TDeviceRule headset = {"{h}", "Headphones", 60, 30, true};
  struct Case {
    const char* row;
    std::vector<TDeviceRule> left;
  };
  const Case cases[] = {
      {"Headphones", {bluetooth}},
      {"Bluetooth", {headset}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    StartRuled({headset, bluetooth});
    Run([&](TPreferencesDialog& d) {
      d.DeviceList.SetSelected(Row(d, c.row));
      d.CapBox.Click();
      d.ArrivalBox.Click();
      EXPECT_FALSE(d.CapEdit.Enabled());
      EXPECT_FALSE(d.ArrivalMuteBox.Enabled());
      d.OkButton.Click();
    });
    EXPECT_EQ(Options.DeviceRules, c.left);
    EXPECT_EQ(SavedText(), FormatOptions(Options));
  }
}

// Edits stay with their device while the user looks at another; a mute is set only with a
// level; OK gives every present device's rule the name it has now.
TEST_F(DevicesPage, EditsKeepTheirDeviceAndTheMuteGoesWithTheLevel) {
  StartRuled({{"{h}", "Old headset name", 60, std::nullopt, std::nullopt}});
  Run([&](TPreferencesDialog& d) {
    d.DeviceList.SetSelected(Row(d, "Speakers"));
    d.ArrivalBox.Click();
    d.ArrivalEdit.SetText("25");
    d.ArrivalMuteBox.Select(2);
    d.DeviceList.SetSelected(Row(d, "Microphone"));
    EXPECT_FALSE(d.ArrivalBox.Checked());
    d.DeviceList.SetSelected(Row(d, "Speakers"));
    EXPECT_TRUE(d.ArrivalBox.Checked());
    EXPECT_EQ(d.ArrivalEdit.Text(), "25");
    EXPECT_EQ(d.ArrivalMuteBox.ItemIndex(), 2);
    d.DeviceList.SetSelected(Row(d, "Microphone"));
    d.ArrivalBox.Click();
    d.ArrivalMuteBox.Select(1);
    d.ArrivalBox.Click();  // the level off again: the mute goes with it
    d.CapBox.Click();      // the cap offered
    d.OkButton.Click();
  });
  const std::vector<TDeviceRule> expected = {
      {"{h}", "Headphones", 60, std::nullopt, std::nullopt},
      {"{s}", "Speakers", std::nullopt, 25, false},
      {"{m}", "Microphone", 80, std::nullopt, std::nullopt},
  };
  EXPECT_EQ(Options.DeviceRules, expected);
}

TEST_F(DevicesPage, CancelChangesNothing) {
  const std::vector<TDeviceRule> rules = {{"{h}", "Headphones", 60, std::nullopt, std::nullopt}};
  SetLevel(*speakers, 0.9f);
  StartRuled(rules);
  const std::optional<std::string> saved = SavedText();
  const std::function<void(TPreferencesDialog&)> closes[] = {
      [](TPreferencesDialog& d) { d.DismissButton.Click(); },
      [](TPreferencesDialog& d) { d.Close(); },  // the title bar's close button
  };
  for (const auto& close : closes) {
    Run([&](TPreferencesDialog& d) {
      d.DeviceList.SetSelected(Row(d, "Headphones"));
      d.CapEdit.SetText("20");
      d.DeviceList.SetSelected(Row(d, "Speakers"));
      d.CapBox.Click();
      close(d);
    });
    EXPECT_EQ(Options.DeviceRules, rules);
    EXPECT_EQ(Level("{s}"), 90);
    EXPECT_EQ(SavedText(), saved);
  }
}

// Without endpoints the default devices stand for nothing: the list is empty, and nothing on the
// page can be used.
TEST_F(DevicesPage, WithoutDevicesNothingCanBeEdited) {
  system->endpoints.clear();
  system->defaultOutput.clear();
  system->defaultInput.clear();
  StartRuled({});
  Run([&](TPreferencesDialog& d) {
    EXPECT_EQ(d.DeviceList.Count(), 0);
    EXPECT_EQ(d.DeviceLabel.Caption(), "");
    for (const ui::Control* c : std::initializer_list<const ui::Control*>{
             &d.CapBox, &d.CapEdit, &d.ArrivalBox, &d.ArrivalEdit, &d.ArrivalMuteBox,
             &d.DevicesApplyButton}) {
      EXPECT_FALSE(c->Enabled()) << c->Name();
    }
    d.CapBox.Click();
    EXPECT_FALSE(d.CapBox.Checked());
    d.OkButton.Click();
  });
  EXPECT_TRUE(Options.DeviceRules.empty());
}

// Under winmm a device is its number; over lines without rules nothing is held, and the rule is
// still stored.
TEST_F(DevicesPage, UnderWinmmADeviceIsItsNumber) {
  endpointModel = nullptr;
  TMainWindow& f = Open();
  EXPECT_EQ(f.PresentDevices(), (std::vector<KnownDevice>{{"winmm:0", "Sim Codec 97"}}));
  Run([&](TPreferencesDialog& d) {
    ASSERT_EQ(d.DeviceList.Count(), 1);
    d.DeviceList.SetSelected(0);
    d.ArrivalBox.Click();
    d.OkButton.Click();
  });
  EXPECT_EQ(
      Options.DeviceRules,
      (std::vector<TDeviceRule>{{"winmm:0", "Sim Codec 97", std::nullopt, 50, std::nullopt}}));
}

}  // namespace
