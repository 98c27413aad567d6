// The Preferences dialog's display page and the Hot Keys page's communications box in the shipped
// languages: each text fits its control, in the dialog font the controls are given, at 96 and at
// 144 DPI (the layout and the font scale together, but a font's hinting does not scale exactly).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "prefs/preferencesdialog.h"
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
// box's button and edges, a group box's frame either side of its caption.
constexpr int CheckRoom = 20;
constexpr int ComboRoom = 26;
constexpr int GroupRoom = 16;

struct Piece {
  const char* control;
  TextId text;
  int width;
  int room;
};

// Each piece's text, in each shipped language, fits its control.
void ExpectFits(const std::vector<Piece>& pieces) {
  for (const char* language : {"English.lng", "Deutsch.lng"}) {
    SCOPED_TRACE(language);
    std::ifstream in(ShippedLanguage(language), std::ios::binary);
    ASSERT_TRUE(in.is_open());
    SetDefaultStrings();
    ReadLanguage(in);
    for (const UINT dpi : {96u, 144u}) {
      SCOPED_TRACE(dpi);
      for (const Piece& piece : pieces) {
        const std::string& text = LangStrings[piece.text];
        const int width = TextWidth(text, dpi);
        ASSERT_GT(width, 0) << piece.control << ": the font measures nothing";
        EXPECT_LE(width + win32::dpi::Scale(piece.room, dpi), win32::dpi::Scale(piece.width, dpi))
            << piece.control << ": \"" << text << "\"";
      }
    }
  }
  SetDefaultStrings();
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

}  // namespace
