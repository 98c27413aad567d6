// The Preferences dialog's display and devices pages, the Hot Keys page's communications box and
// the row of tabs in the shipped languages: each text fits its control, in the dialog font the
// controls are given, at 96 and at 144 DPI (the layout and the font scale together, but a font's
// hinting does not scale exactly).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "prefs/preferencesdialog.h"
#include "prefs/prefsrules.h"
#include "ui/application.h"
#include "win32/peers/dpi.h"
#include "win32/text/text.h"

namespace {

class QuietHost : public PreferencesHost {
 public:
  void ApplyTrayMode(TrayIconMode) override {}
  void MarkDefaultTrayAction() override {}
  void RedrawTray() override {}
  bool RegisterHotKeyEntry(int) override { return true; }
  void UnregisterHotKeyEntry(int) override {}
  void ApplyDisplayOptions() override {}
  void SaveSettings() override {}
};

std::filesystem::path ShippedLanguage(const char* name) {
  wchar_t exe[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return std::filesystem::path(exe).parent_path() / "Language" / name;
}

// The width text takes in the dialog font (as the form's peer makes it) at dpi.
int TextWidth(const std::string& text, UINT dpi) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(win32::dpi::Scale(-11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2");
  HGDIOBJ old = SelectObject(dc, font);
  const std::wstring wide = AnsiToWide(text);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size.cx;
}

// What beside the text takes room in a control, at 96 DPI: a check box's box and gap, a combo
// box's button and edges, a group box's frame either side of its caption, a tab's padding, a
// list cell's margins.
constexpr int CheckRoom = 20;
constexpr int ComboRoom = 26;
constexpr int GroupRoom = 16;
constexpr int TabRoom = 12;
constexpr int CellRoom = 12;

struct Piece {
  const char* control;
  TextId text;
  int width;
  int room;
};

// Runs check with each shipped language in use, at 96 and at 144 DPI.
void InEachLanguageAndDpi(const std::function<void(UINT dpi)>& check) {
  for (const char* language : {"English.lng", "Deutsch.lng"}) {
    SCOPED_TRACE(language);
    std::ifstream in(ShippedLanguage(language), std::ios::binary);
    ASSERT_TRUE(in.is_open());
    SetDefaultStrings();
    ReadLanguage(in);
    for (const UINT dpi : {96u, 144u}) {
      SCOPED_TRACE(dpi);
      check(dpi);
    }
  }
  SetDefaultStrings();
}

// Each piece's text, in each shipped language, fits its control.
void ExpectFits(const std::vector<Piece>& pieces) {
  InEachLanguageAndDpi([&](UINT dpi) {
    for (const Piece& piece : pieces) {
      const std::string& text = LangStrings[piece.text];
      const int width = TextWidth(text, dpi);
      ASSERT_GT(width, 0) << piece.control << ": the font measures nothing";
      EXPECT_LE(width + win32::dpi::Scale(piece.room, dpi), win32::dpi::Scale(piece.width, dpi))
          << piece.control << ": \"" << text << "\"";
    }
  });
}

TEST(PreferencesFit, TheDisplayPageFitsInEachShippedLanguageAt96And144Dpi) {
  QuietHost host;
  TPreferencesDialog d(host);
  const int group = d.DisplayGroup.Bounds().Width;
  const int combo = d.DisplayPlaceBox.Bounds().Width;
  const std::vector<Piece> pieces = {
      {"DisplayPage", TextId::DisplayPage, 120, 12},
      {"DisplayGroup", TextId::DisplayGroup, group, GroupRoom},
      {"DisplayForInputBox", TextId::DisplayForInput, d.DisplayForInputBox.Bounds().Width,
       CheckRoom},
      {"DisplayForOthersBox", TextId::DisplayForOthers, d.DisplayForOthersBox.Bounds().Width,
       CheckRoom},
      {"DisplayPlaceLabel", TextId::DisplayPlaceLabel, d.DisplayPlaceLabel.Bounds().Width, 0},
      {"bottom centre", TextId::PlaceBottomCentre, combo, ComboRoom},
      {"top centre", TextId::PlaceTopCentre, combo, ComboRoom},
      {"beside the tray", TextId::PlaceBesideTray, combo, ComboRoom},
  };
  ExpectFits(pieces);
}

TEST(PreferencesFit, TheCommunicationsBoxFitsInEachShippedLanguageAt96And144Dpi) {
  QuietHost host;
  TPreferencesDialog d(host);
  ExpectFits({{"KeepCommunicationsBox", TextId::KeepCommunicationsDevice,
               d.KeepCommunicationsBox.Bounds().Width, CheckRoom}});
}

TEST(PreferencesFit, TheDevicesPageFitsInEachShippedLanguageAt96And144Dpi) {
  QuietHost host;
  TPreferencesDialog d(host);
  const int combo = d.ArrivalMuteBox.Bounds().Width;
  const int status = DeviceColumnWidths(d.DeviceList.ClientWidth()).Status;
  ExpectFits({
      {"DevicesGroup", TextId::DevicesGroup, d.DevicesGroup.Bounds().Width, GroupRoom},
      {"CapBox", TextId::NeverLouderThan, d.CapBox.Bounds().Width, CheckRoom},
      {"ArrivalBox", TextId::ArrivalLevel, d.ArrivalBox.Bounds().Width, CheckRoom},
      {"mute as it is", TextId::ArrivalMuteAsItIs, combo, ComboRoom},
      {"muted", TextId::ArrivalMuted, combo, ComboRoom},
      {"unmuted", TextId::ArrivalUnmuted, combo, ComboRoom},
      {"status connected", TextId::DeviceConnected, status, CellRoom},
      {"status not connected", TextId::NotConnected, status, CellRoom},
  });
  // The check boxes end before their number boxes begin.
  EXPECT_LE(d.CapBox.Bounds().Left + d.CapBox.Bounds().Width, d.CapEdit.Bounds().Left);
  EXPECT_LE(d.ArrivalBox.Bounds().Left + d.ArrivalBox.Bounds().Width, d.ArrivalEdit.Bounds().Left);
}

// The six pages' tabs share one row: with more than fits, the tab control would scroll them.
TEST(PreferencesFit, EveryTabFitsInOneRow) {
  QuietHost host;
  TPreferencesDialog d(host);
  ASSERT_EQ(d.Pages.PageCount(), 6);
  const TextId tabs[] = {TextId::GeneralPage, TextId::HotKeysPage, TextId::TrayPage,
                         TextId::ExpertPage,  TextId::DisplayPage, TextId::DevicesPage};
  // Inside the control's border.
  const int room = d.Pages.Bounds().Width - 4;
  InEachLanguageAndDpi([&](UINT dpi) {
    int width = 0;
    for (TextId tab : tabs)
      width += TextWidth(LangStrings[tab], dpi) + win32::dpi::Scale(TabRoom, dpi);
    EXPECT_LE(width, win32::dpi::Scale(room, dpi));
  });
}

}  // namespace
