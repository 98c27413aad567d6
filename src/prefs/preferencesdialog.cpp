/*
 * Runs a modal settings dialog over two global stores, Settings and Options. The creation event
 * sets texts and adds hot-key rows, then loads the values; Accept writes them back, has the host
 * apply them and saves. Two pages also have an apply button of their own. An applied hot key goes
 * into its entry and to the host at once, while device rules are edited in a private copy,
 * deviceRules_, which reaches Options through StoreDeviceRules. Dismiss stores nothing, but leaves
 * what was applied before in force.
 */
#include "prefs/preferencesdialog.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "prefs/prefsrules.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "tray/hotkeys.h"
#include "ui/application.h"

namespace {

// A file dialog's filter: "name|patterns" pairs joined by "|", so a name keeps none of its own.
std::string FilterName(TextId text) {
  std::string name = LangStrings[text];
  // A bar inside a translated name would end it early and shift the pairs after it; "Audio|Wave"
  // becomes "Audio Wave".
  std::replace(name.begin(), name.end(), '|', ' ');
  return name;
}

// With the names "Audio" and "All" the result is "Audio (*.wav)|*.wav|All (*.*)|*.*".
std::string SoundFilter() {
  return FilterName(TextId::AudioFiles) + " (*.wav)|*.wav|" + FilterName(TextId::AllFiles) +
         " (*.*)|*.*";
}

// One pair may hold several patterns, separated by semicolons; only bars divide names from
// patterns.
std::string ProgramFilter() {
  return FilterName(TextId::ExecutableFiles) + "|*.exe; *.com; *.bat; *.cmd|" +
         FilterName(TextId::AllFiles) + " (*.*)|*.*";
}

// Leaves a gap between a group's caption and the frame line it interrupts.
std::string Padded(const std::string& text) {
  return " " + text + " ";
}

// The break goes before an entry, and only when text is there already, so the result neither
// starts nor ends with a break of its own. Four entries give three breaks.
std::string Joined(std::initializer_list<TextId> entries) {
  std::string text;
  for (TextId entry : entries) {
    if (!text.empty()) text += "\r\n";
    text += LangStrings[entry];
  }
  return text;
}

// One source for the wording that the double-click list and hot-key row 6 share.
std::string MuteSelect() {
  return LangStrings[TextId::Mute] + " / " + LangStrings[TextId::Select];
}

// The caption of hot-key row n (1..AllHotKeyCount).
std::string RowCaption(int row) {
  // An id added later needs a case here: without one it falls to the default and reads past the
  // end of the five-entry table.
  switch (row) {
    case HotKeyNextOutputDevice:
      return LangStrings[TextId::NextOutputDevice];
    case HotKeyNextInputDevice:
      return LangStrings[TextId::NextInputDevice];
    case 6:
      return MuteSelect();
    case 7:
      return LangStrings[TextId::TestSound];
    case 8:
      return LangStrings[TextId::OpenVolumeControl];
    case 9:
      return LangStrings[TextId::WindowsVolumeControl];
    case 10:
      return LangStrings[TextId::MultimediaControlPanel];
    default: {
      static constexpr TextId Balance[] = {TextId::VolumeUp, TextId::VolumeDown,
                                           TextId::BalanceLeft, TextId::BalanceRight,
                                           TextId::BalanceCenter};
      // Row 3 reads index 2, BalanceLeft.
      return LangStrings[Balance[row - 1]];  // rows 1 to 5
    }
  }
}

std::string StatusText(const THotKeySetting& entry) {
  return entry.Enabled ? LangStrings[TextId::Enabled] : LangStrings[TextId::Disabled];
}

// What the number boxes of a device without a rule offer once their box is checked.
constexpr int OfferedCap = 80;
constexpr int OfferedArrival = 50;

// The items of the arrival's mute list.
constexpr int MuteAsItIs = 0;
// These numbers are positions in the list that SetTexts fills, so the two must change together. A
// rule keeps the choice as an optional flag instead: none, true or false.
constexpr int MuteOn = 1;
constexpr int MuteOff = 2;

// Gives the first rule with this key, or null. The pointer leads into the vector passed in, so it
// holds only until that vector is changed or replaced.
const TDeviceRule* FindRule(const std::vector<TDeviceRule>& rules, const std::string& key) {
  for (const TDeviceRule& rule : rules)
    if (rule.Device == key) return &rule;
  return nullptr;
}

}  // namespace

// Controls take their parent on construction, so a parent must be declared before its children in
// the class; this list does not decide the order. The hot-key page is laid out here for the case
// that devices can be switched, and LoadSettings rearranges it otherwise. The host is a reference
// and must outlive the dialog.
TPreferencesDialog::TPreferencesDialog(PreferencesHost& host)
    : ui::Form("Preferences"),
      Pages(*this, "Pages", {4, 4, 448, 284}),
      GeneralPage(Pages, "GeneralPage"),
      MouseGroup(GeneralPage, "MouseGroup", {8, 6, 424, 134}),
      DoubleClickLabel(MouseGroup, "DoubleClickLabel", {12, 20, 400, 13}),
      DoubleClickBox(MouseGroup, "DoubleClickBox", {12, 36, 250, 21}),
      SwapButtonsBox(MouseGroup, "SwapButtonsBox", {12, 66, 400, 17}),
      SpeedBox(MouseGroup, "SpeedBox", {12, 96, 130, 21}),
      SpeedLabel(MouseGroup, "SpeedLabel", {150, 100, 262, 13}),
      SoundGroup(GeneralPage, "SoundGroup", {8, 148, 424, 80}),
      PlaySoundBox(SoundGroup, "PlaySoundBox", {12, 20, 400, 17}),
      SoundFileEdit(SoundGroup, "SoundFileEdit", {12, 46, 310, 21}),
      SoundFileLabel(SoundGroup, "SoundFileLabel", {330, 50, 82, 13}),
      HotKeysPage(Pages, "HotKeysPage"),
      HotKeysGroup(HotKeysPage, "HotKeysGroup", {8, 6, 424, 218}),
      ListView(HotKeysGroup, "ListView", {12, 20, 400, 112}),
      EnabledBox(HotKeysGroup, "EnabledBox", {12, 144, 140, 17}),
      CtrlBox(HotKeysGroup, "CtrlBox", {158, 144, 48, 17}),
      AltBox(HotKeysGroup, "AltBox", {210, 144, 42, 17}),
      ShiftBox(HotKeysGroup, "ShiftBox", {256, 144, 52, 17}),
      KeyEdit(HotKeysGroup, "KeyEdit", {314, 142, 98, 21}),
      HotKeyLabel(HotKeysGroup, "HotKeyLabel", {12, 182, 270, 13}),
      ApplyButton(HotKeysGroup, "ApplyButton", {292, 176, 120, 25}),
      KeepCommunicationsBox(HotKeysPage, "KeepCommunicationsBox", {16, 231, 410, 17}),
      TrayPage(Pages, "TrayPage"),
      TrayModesGroup(TrayPage, "TrayModesGroup", {8, 6, 424, 242}),
      ClassicModeRadio(TrayModesGroup, "ClassicModeRadio", {12, 18, 400, 17}),
      SingleMode1Radio(TrayModesGroup, "SingleMode1Radio", {12, 90, 400, 17}),
      SingleMode2Radio(TrayModesGroup, "SingleMode2Radio", {12, 176, 400, 17}),
      ClassicModeLabel(TrayModesGroup, "ClassicModeLabel", {30, 36, 382, 40}),
      ModeBevel1(TrayModesGroup, "ModeBevel1", {12, 82, 400, 2}),
      SingleMode1Label(TrayModesGroup, "SingleMode1Label", {30, 108, 382, 54}),
      ModeBevel2(TrayModesGroup, "ModeBevel2", {12, 168, 400, 2}),
      SingleMode2Label(TrayModesGroup, "SingleMode2Label", {30, 194, 382, 28}),
      ExpertPage(Pages, "ExpertPage"),
      VolumeAppGroup(ExpertPage, "VolumeAppGroup", {8, 6, 424, 76}),
      SndVolRadio(VolumeAppGroup, "SndVolRadio", {12, 20, 400, 17}),
      VolumeAppRadio(VolumeAppGroup, "VolumeAppRadio", {12, 46, 17, 17}),
      VolumeAppEdit(VolumeAppGroup, "VolumeAppEdit", {32, 44, 380, 21}),
      MultimediaAppGroup(ExpertPage, "MultimediaAppGroup", {8, 90, 424, 76}),
      ControlPanelRadio(MultimediaAppGroup, "ControlPanelRadio", {12, 20, 400, 17}),
      MultimediaAppRadio(MultimediaAppGroup, "MultimediaAppRadio", {12, 46, 17, 17}),
      MultimediaAppEdit(MultimediaAppGroup, "MultimediaAppEdit", {32, 44, 380, 21}),
      AllowCopiesBox(ExpertPage, "AllowCopiesBox", {16, 178, 410, 17}),
      RestoreVolumeBox(ExpertPage, "RestoreVolumeBox", {16, 202, 410, 17}),
      DisplayPage(Pages, "DisplayPage"),
      DisplayGroup(DisplayPage, "DisplayGroup", {8, 6, 424, 130}),
      DisplayForInputBox(DisplayGroup, "DisplayForInputBox", {12, 22, 400, 17}),
      DisplayForOthersBox(DisplayGroup, "DisplayForOthersBox", {12, 46, 400, 17}),
      DisplayPlaceLabel(DisplayGroup, "DisplayPlaceLabel", {12, 78, 400, 13}),
      DisplayPlaceBox(DisplayGroup, "DisplayPlaceBox", {12, 94, 250, 21}),
      ProgramsGroup(DisplayPage, "ProgramsGroup", {8, 142, 424, 106}),
      FrontProgramBox(ProgramsGroup, "FrontProgramBox", {12, 22, 400, 17}),
      RememberLevelsBox(ProgramsGroup, "RememberLevelsBox", {12, 46, 400, 17}),
      ProgramsNoteLabel(ProgramsGroup, "ProgramsNoteLabel", {12, 70, 400, 28}),
      DevicesPage(Pages, "DevicesPage"),
      DevicesGroup(DevicesPage, "DevicesGroup", {8, 6, 424, 242}),
      DeviceList(DevicesGroup, "DeviceList", {12, 20, 400, 112}),
      DeviceLabel(DevicesGroup, "DeviceLabel", {12, 140, 400, 13}),
      CapBox(DevicesGroup, "CapBox", {12, 162, 250, 17}),
      CapEdit(DevicesGroup, "CapEdit", {268, 160, 56, 21}),
      CapUnitLabel(DevicesGroup, "CapUnitLabel", {330, 164, 20, 13}),
      ArrivalBox(DevicesGroup, "ArrivalBox", {12, 188, 250, 17}),
      ArrivalEdit(DevicesGroup, "ArrivalEdit", {268, 186, 56, 21}),
      ArrivalUnitLabel(DevicesGroup, "ArrivalUnitLabel", {330, 190, 20, 13}),
      ArrivalMuteBox(DevicesGroup, "ArrivalMuteBox", {30, 212, 232, 21}),
      DevicesApplyButton(DevicesGroup, "DevicesApplyButton", {292, 208, 120, 25}),
      OkButton(*this, "OkButton", {8, 296, 75, 25}),
      DismissButton(*this, "DismissButton", {90, 296, 75, 25}),
      host_(host) {
  SetBorder(ui::BorderStyle::Dialog);
  SetBorderIcons(false, false);
  SetClientSize(456, 328);
  // Enter accepts and Escape dismisses, until KeyEditEnter takes both away for as long as a key is
  // being captured.
  SetDefaultButton(&OkButton);
  SetCancelButton(&DismissButton);

  // Labels keep the bounds given above instead of following the length of a translated text.
  DoubleClickLabel.SetAutoSize(false);
  SpeedLabel.SetAutoSize(false);
  SoundFileLabel.SetAutoSize(false);
  DisplayPlaceLabel.SetAutoSize(false);
  ProgramsNoteLabel.SetAutoSize(false);
  ClassicModeLabel.SetAutoSize(false);
  SingleMode1Label.SetAutoSize(false);
  SingleMode2Label.SetAutoSize(false);
  HotKeyLabel.SetAutoSize(false);
  HotKeyLabel.SetBold(true);
  ApplyButton.SetBold(true);
  // Both apply buttons start disabled, as there is no edit yet; HotKeyEdited enables this one,
  // EnableDeviceControls the other.
  ApplyButton.SetEnabled(false);
  ClassicModeRadio.SetBold(true);
  SingleMode1Radio.SetBold(true);
  SingleMode2Radio.SetBold(true);
  // The field shows the name of the pressed key, which KeyEditKeyDown sets; nothing is typed into
  // it.
  KeyEdit.SetReadOnly(true);
  CtrlBox.SetCaption("Ctrl");
  AltBox.SetCaption("Alt");
  ShiftBox.SetCaption("Shift");
  DeviceLabel.SetAutoSize(false);
  DeviceLabel.SetBold(true);
  DevicesApplyButton.SetBold(true);
  DevicesApplyButton.SetEnabled(false);
  // Cap and arrival level are percentages, so both boxes take 0 to 100.
  CapEdit.SetRange(0, 100);
  ArrivalEdit.SetRange(0, 100);
  CapUnitLabel.SetCaption("%");
  ArrivalUnitLabel.SetCaption("%");

  // Loading waits for the creation event, when the handlers assigned below are in place and can
  // answer the first selection.
  OnCreate = [this] { Opening(); };
  OkButton.OnClick = [this] { Accept(); };
  DismissButton.OnClick = [this] { Dismiss(); };
  KeyEdit.OnEnter = [this] { KeyEditEnter(); };
  KeyEdit.OnExit = [this] { KeyEditExit(); };
  KeyEdit.OnKeyDown = [this](int key) { KeyEditKeyDown(key); };
  KeyEdit.OnChange = [this] { HotKeyEdited(); };
  for (ui::CheckBox* box : {&EnabledBox, &CtrlBox, &AltBox, &ShiftBox})
    box->OnClick = [this] { HotKeyEdited(); };
  ListView.OnChange = [this](int item, ui::ListChange change) { HotKeyRowChange(item, change); };
  ApplyButton.OnClick = [this] { ApplyHotKey(); };
  DeviceList.OnChange = [this](int item, ui::ListChange change) { DeviceRowChange(item, change); };
  // Every control of a device rule leads to the same handler, which reads them all again. Filling
  // them from code can raise these events too, hence the guard showingDeviceRule_.
  for (ui::CheckBox* box : {&CapBox, &ArrivalBox}) box->OnClick = [this] { DeviceRuleEdited(); };
  for (ui::NumberEdit* edit : {&CapEdit, &ArrivalEdit})
    edit->OnChange = [this] { DeviceRuleEdited(); };
  ArrivalMuteBox.OnChange = [this] { DeviceRuleEdited(); };
  DevicesApplyButton.OnClick = [this] { ApplyDeviceRules(); };
}

// The controls are members and go right after this body, so Destroying has to run here, while they
// still exist.
TPreferencesDialog::~TPreferencesDialog() {
  Destroying();
}

// Texts come first: LoadSettings selects items by index and fills the hot-key rows, and both must
// exist by then.
void TPreferencesDialog::Opening() {
  SetTexts();
  LoadSettings();
}

// For one call per dialog, because AddColumn and AddItem extend the lists. Beyond the texts it
// decides how many hot-key rows there are, which FillHotKeyPage later takes from the list.
void TPreferencesDialog::SetTexts() {
  SetCaption(LangStrings[TextId::Preferences]);
  OkButton.SetCaption(LangStrings[TextId::Ok]);
  DismissButton.SetCaption(LangStrings[TextId::Cancel]);
  GeneralPage.SetCaption(LangStrings[TextId::GeneralPage]);
  MouseGroup.SetCaption(Padded(LangStrings[TextId::MouseGroup]));
  DoubleClickLabel.SetCaption(LangStrings[TextId::DoubleClickActionLabel]);
  // The item's position is the number stored as DoubleClickAction, so the order here gives saved
  // settings their meaning.
  DoubleClickBox.SetItems({LangStrings[TextId::OpenVolumeControl], LangStrings[TextId::TestSound],
                           MuteSelect(), LangStrings[TextId::WindowsVolumeControl],
                           LangStrings[TextId::MultimediaControlPanel]});
  SwapButtonsBox.SetCaption(LangStrings[TextId::SwapButtons]);
  // SpeedItemOfStep and StepOfSpeedItem translate between positions in this list and the stored
  // volume step.
  SpeedBox.SetItems({LangStrings[TextId::SpeedSlowly], LangStrings[TextId::SpeedSlow],
                     LangStrings[TextId::SpeedMedium], LangStrings[TextId::SpeedFast],
                     LangStrings[TextId::SpeedFastest]});
  SpeedLabel.SetCaption(LangStrings[TextId::SpeedLabel]);
  SoundGroup.SetCaption(Padded(LangStrings[TextId::SoundGroup]));
  PlaySoundBox.SetCaption(LangStrings[TextId::PlaySound]);
  SoundFileLabel.SetCaption(LangStrings[TextId::WaveFile]);
  HotKeysPage.SetCaption(LangStrings[TextId::HotKeysPage]);
  HotKeysGroup.SetCaption(Padded(LangStrings[TextId::HotKeysGroup]));
  // Columns start with width 0 and get their real widths in FillHotKeyPage.
  ListView.AddColumn(LangStrings[TextId::HotKeyColumn], 0);
  ListView.AddColumn(LangStrings[TextId::StatusColumn], 0);
  ListView.AddColumn(LangStrings[TextId::AssignedKeysColumn], 0);
  // The device rows only where devices can be switched; they come last, so a row is its id - 1.
  const int rows = host_.CanSwitchDevices() ? AllHotKeyCount : HotKeyCount;
  for (int row = 1; row <= rows; ++row) ListView.AddItem(RowCaption(row));
  EnabledBox.SetCaption(LangStrings[TextId::HotKeyEnabled]);
  ApplyButton.SetCaption(LangStrings[TextId::ApplyChanges]);
  KeepCommunicationsBox.SetCaption(LangStrings[TextId::KeepCommunicationsDevice]);
  TrayPage.SetCaption(LangStrings[TextId::TrayPage]);
  TrayModesGroup.SetCaption(Padded(LangStrings[TextId::TrayModesGroup]));
  ClassicModeRadio.SetCaption(LangStrings[TextId::ClassicMode]);
  ClassicModeLabel.SetCaption(
      Joined({TextId::ClassicLine1, TextId::ClassicLine2, TextId::ClassicLine3}));
  SingleMode1Radio.SetCaption(LangStrings[TextId::SingleMode1]);
  SingleMode1Label.SetCaption(Joined({TextId::SingleMode1Line1, TextId::SingleMode1Line2,
                                      TextId::SingleMode1Line3, TextId::SingleMode1Line4}));
  SingleMode2Radio.SetCaption(LangStrings[TextId::SingleMode2]);
  SingleMode2Label.SetCaption(Joined({TextId::SingleMode2Line1, TextId::SingleMode2Line2}));
  ExpertPage.SetCaption(LangStrings[TextId::ExpertPage]);
  VolumeAppGroup.SetCaption(Padded(LangStrings[TextId::VolumeAppGroup]));
  SndVolRadio.SetCaption(LangStrings[TextId::UseSndVol]);
  MultimediaAppGroup.SetCaption(Padded(LangStrings[TextId::MultimediaAppGroup]));
  ControlPanelRadio.SetCaption(LangStrings[TextId::UseControlPanel]);
  AllowCopiesBox.SetCaption(LangStrings[TextId::AllowCopies]);
  RestoreVolumeBox.SetCaption(LangStrings[TextId::RestoreVolume]);
  // The filters contain translated names, so they are set with the other texts and not in the
  // constructor.
  SoundFileEdit.SetFilter(SoundFilter());
  VolumeAppEdit.SetFilter(ProgramFilter());
  MultimediaAppEdit.SetFilter(ProgramFilter());
  DisplayPage.SetCaption(LangStrings[TextId::DisplayPage]);
  DisplayGroup.SetCaption(Padded(LangStrings[TextId::DisplayGroup]));
  DisplayForInputBox.SetCaption(LangStrings[TextId::DisplayForInput]);
  DisplayForOthersBox.SetCaption(LangStrings[TextId::DisplayForOthers]);
  DisplayPlaceLabel.SetCaption(LangStrings[TextId::DisplayPlaceLabel]);
  // The order has to match both the Places table in Accept and the numeric values of DisplayPlace,
  // which LoadSettings uses as positions.
  DisplayPlaceBox.SetItems({LangStrings[TextId::PlaceBottomCentre],
                            LangStrings[TextId::PlaceTopCentre],
                            LangStrings[TextId::PlaceBesideTray]});
  ProgramsGroup.SetCaption(Padded(LangStrings[TextId::ProgramsGroup]));
  FrontProgramBox.SetCaption(LangStrings[TextId::FrontProgram]);
  RememberLevelsBox.SetCaption(LangStrings[TextId::RememberProgramLevels]);
  ProgramsNoteLabel.SetCaption(LangStrings[TextId::ProgramsNeedEndpoints]);
  DevicesPage.SetCaption(LangStrings[TextId::DevicesPage]);
  DevicesGroup.SetCaption(Padded(LangStrings[TextId::DevicesGroup]));
  // Only the columns are made here; the rows depend on devices and rules and come from
  // FillDevicePage.
  DeviceList.AddColumn(LangStrings[TextId::DeviceColumn], 0);
  DeviceList.AddColumn(LangStrings[TextId::StatusColumn], 0);
  CapBox.SetCaption(LangStrings[TextId::NeverLouderThan]);
  ArrivalBox.SetCaption(LangStrings[TextId::ArrivalLevel]);
  // Same order as MuteAsItIs, MuteOn and MuteOff.
  ArrivalMuteBox.SetItems({LangStrings[TextId::ArrivalMuteAsItIs],
                           LangStrings[TextId::ArrivalMuted], LangStrings[TextId::ArrivalUnmuted]});
  DevicesApplyButton.SetCaption(LangStrings[TextId::ApplyChanges]);
}

// Besides values, this sets two states that Accept later reads as conditions: whether
// FrontProgramBox is enabled and whether KeepCommunicationsBox is visible.
void TPreferencesDialog::LoadSettings() {
  const std::int32_t action = Settings.DoubleClickAction;
  // Numbers outside 0 to 4 fall back to the first item, so that something is selected: -1 and 5
  // both show item 0.
  DoubleClickBox.SetItemIndex(action >= 0 && action <= 4 ? action : 0);
  SpeedBox.SetItemIndex(SpeedItemOfStep(Settings.VolumeStep));
  SwapButtonsBox.SetChecked(Settings.SwapButtons);
  PlaySoundBox.SetChecked(Settings.PlaySound);
  SoundFileEdit.SetText(Trimmed(Settings.SoundFile.View()));
  // A stored "default" means the first radio button. Anything else is taken as a file name, shown
  // without surrounding blanks.
  if (Settings.VolumeControlApp == "default") {
    SndVolRadio.SetChecked(true);
  } else {
    VolumeAppRadio.SetChecked(true);
    VolumeAppEdit.SetText(Trimmed(Settings.VolumeControlApp.View()));
  }
  if (Settings.MultimediaApp == "default") {
    ControlPanelRadio.SetChecked(true);
  } else {
    MultimediaAppRadio.SetChecked(true);
    MultimediaAppEdit.SetText(Trimmed(Settings.MultimediaApp.View()));
  }
  AllowCopiesBox.SetChecked(Settings.AllowMultipleCopies);
  RestoreVolumeBox.SetChecked(Settings.RestoreVolume);
  DisplayForInputBox.SetChecked(Options.Display.ShowForInput);
  DisplayForOthersBox.SetChecked(Options.Display.ShowForOtherPrograms);
  // The enumerator's number serves directly as the item's position.
  DisplayPlaceBox.SetItemIndex(static_cast<int>(Options.Display.Place));
  // Under a driver that cannot tell programs apart the options are kept but not offered.
  const bool offered = host_.ProgramsOffered();
  FrontProgramBox.SetChecked(Options.FrontProgram);
  RememberLevelsBox.SetChecked(Options.RememberProgramLevels);
  FrontProgramBox.SetEnabled(offered);
  RememberLevelsBox.SetEnabled(offered);
  ProgramsNoteLabel.SetVisible(!offered);
  // Kept in the file under winmm too, as the device hot keys are.
  KeepCommunicationsBox.SetChecked(Options.KeepCommunicationsDevice);
  if (!host_.CanSwitchDevices()) {
    // Hidden, the box leaves its room to the list of hot keys.
    KeepCommunicationsBox.SetVisible(false);
    // The room is the distance from the group's lower edge to the box's lower edge. With the
    // constructor's numbers that is 231 + 17 - 6 - 218 = 24.
    const int room = KeepCommunicationsBox.Bounds().Top + KeepCommunicationsBox.Bounds().Height -
                     HotKeysGroup.Bounds().Top - HotKeysGroup.Bounds().Height;
    // The group has to grow with the list inside it: the group from 218 to 242, the list from 112
    // to 136.
    for (ui::Control* grown : std::initializer_list<ui::Control*>{&HotKeysGroup, &ListView}) {
      ui::Rect bounds = grown->Bounds();
      bounds.Height += room;
      grown->SetBounds(bounds);
    }
    // What stands below the list moves down by the same amount, which keeps the gaps: the boxes go
    // from 144 to 168.
    for (ui::Control* moved : std::initializer_list<ui::Control*>{
             &EnabledBox, &CtrlBox, &AltBox, &ShiftBox, &KeyEdit, &HotKeyLabel, &ApplyButton}) {
      ui::Rect bounds = moved->Bounds();
      bounds.Top += room;
      moved->SetBounds(bounds);
    }
  }
  // Follows the change of layout, since the list's height can decide whether a scroll bar takes
  // some of the width that the columns are fitted to.
  FillHotKeyPage();
  // From here on the devices page edits this copy; the rules in Options stay untouched until
  // StoreDeviceRules.
  deviceRules_ = Options.DeviceRules;
  FillDevicePage();
  switch (Settings.IconMode()) {
    case TrayIconMode::SingleAdjust:
      SingleMode1Radio.SetChecked(true);
      break;
    case TrayIconMode::SingleOptions:
      SingleMode2Radio.SetChecked(true);
      break;
    // Classic and any value without a case end here, so that one mode is selected.
    default:
      ClassicModeRadio.SetChecked(true);
      break;
  }
}

void TPreferencesDialog::FillHotKeyPage() {
  // The number of rows is taken from the list, so the device hot keys are filled exactly when
  // SetTexts added their rows.
  const int rows = static_cast<int>(ListView.Items().size());
  for (int row = 1; row <= rows; ++row) {
    const THotKeySetting& entry = HotKeyEntry(row);
    ListView.SetSubItems(row - 1, {StatusText(entry), AssignedKeysText(entry)});
  }
  // The change of selection brings the first hot key into the controls through HotKeyRowChange, so
  // the rows are filled before it.
  ListView.SetSelected(0);
  const HotKeyColumns widths = HotKeyColumnWidths(ListView.ClientWidth());
  ListView.SetColumnWidth(0, widths.Caption);
  ListView.SetColumnWidth(1, widths.Status);
  ListView.SetColumnWidth(2, widths.Keys);
}

// The rows are built from the present devices and the rules together, so a device with a rule can
// be listed while it is not connected. deviceRows_ stays in step with the list: a list index is
// also an index into it. presentDevices_ is kept for StoreDeviceRules, which needs it for the
// names.
void TPreferencesDialog::FillDevicePage() {
  presentDevices_ = host_.PresentDevices();
  deviceRows_ = DeviceRows(presentDevices_, deviceRules_);
  for (const DeviceRow& row : deviceRows_) {
    const int item = DeviceList.AddItem(row.Name);
    DeviceList.SetSubItems(
        item, {LangStrings[row.Present ? TextId::DeviceConnected : TextId::NotConnected]});
  }
  DeviceList.SetSelected(0);
  // Without rows no selection reports a change: the controls are set here.
  ShowDeviceRule();
  const DeviceColumns widths = DeviceColumnWidths(DeviceList.ClientWidth());
  DeviceList.SetColumnWidth(0, widths.Name);
  DeviceList.SetColumnWidth(1, widths.Status);
}

// Values are stored before the host call that concerns them, and the save comes after all of them.
// Hot keys are not collected here; ApplyHotKey has dealt with those.
void TPreferencesDialog::Accept() {
  Settings.DoubleClickAction = DoubleClickBox.ItemIndex();
  // Called once the new action is in Settings, where the host can read it.
  host_.MarkDefaultTrayAction();
  Settings.VolumeStep = StepOfSpeedItem(SpeedBox.ItemIndex(), Settings.VolumeStep);
  Settings.SwapButtons = SwapButtonsBox.Checked();
  Settings.PlaySound = PlaySoundBox.Checked();
  Settings.SoundFile = SoundFileEdit.FileName();
  // The file name counts only while its radio button is chosen; otherwise the word "default" is
  // stored and the field's text is dropped.
  Settings.VolumeControlApp =
      SndVolRadio.Checked() ? std::string("default") : VolumeAppEdit.FileName();
  Settings.MultimediaApp =
      ControlPanelRadio.Checked() ? std::string("default") : MultimediaAppEdit.FileName();
  Settings.AllowMultipleCopies = AllowCopiesBox.Checked();
  Settings.RestoreVolume = RestoreVolumeBox.Checked();

  // Starts from Classic and lets either single mode replace it. The host is asked to switch only
  // on a real change, and Settings is not given the mode here.
  TrayIconMode mode = TrayIconMode::Classic;
  if (SingleMode1Radio.Checked()) mode = TrayIconMode::SingleAdjust;
  if (SingleMode2Radio.Checked()) mode = TrayIconMode::SingleOptions;
  if (mode != Settings.IconMode()) host_.ApplyTrayMode(mode);
  host_.RedrawTray();
  Options.Display.ShowForInput = DisplayForInputBox.Checked();
  Options.Display.ShowForOtherPrograms = DisplayForOthersBox.Checked();
  static constexpr DisplayPlace Places[] = {DisplayPlace::BottomCentre, DisplayPlace::TopCentre,
                                            DisplayPlace::BesideTray};
  // A position outside the table, such as a negative one for no selection, leaves the stored place
  // as it was. Position 2 gives BesideTray.
  const int place = DisplayPlaceBox.ItemIndex();
  if (place >= 0 && place < static_cast<int>(std::size(Places)))
    Options.Display.Place = Places[place];
  // One call for the three display options, after the last of them is stored.
  host_.ApplyDisplayOptions();
  // A disabled box means that the options are not offered: they keep their stored values and the
  // host has nothing to apply.
  if (FrontProgramBox.Enabled()) {
    Options.FrontProgram = FrontProgramBox.Checked();
    Options.RememberProgramLevels = RememberLevelsBox.Checked();
    host_.ApplyProgramOptions();
  }
  // Read by each switch from the options; nothing to apply.
  if (KeepCommunicationsBox.Visible())
    Options.KeepCommunicationsDevice = KeepCommunicationsBox.Checked();
  // Read beforehand, because StoreDeviceRules clears the flag; testing it afterwards would never
  // apply an edit.
  const bool rulesEdited = deviceRulesEdited_;
  // Runs without edits too, since the names of the rules may have to follow the devices present.
  StoreDeviceRules();
  // Held before the save, so that the level saved is the one a cap left.
  if (rulesEdited) host_.ApplyDeviceRules();
  host_.SaveSettings();
  // Result 1 closes the dialog as accepted; Dismiss gives 2. Windows uses the same numbers for
  // IDOK and IDCANCEL.
  SetModalResult(1);
}

// Pending edits are dropped with the dialog, including those in deviceRules_. Hot keys and device
// rules already applied are not taken back.
void TPreferencesDialog::Dismiss() {
  SetModalResult(2);
}

void TPreferencesDialog::KeyEditEnter() {
  // Enter and Escape are keys to capture while the key field has the focus.
  SetDefaultButton(nullptr);
  SetCancelButton(nullptr);
}

// Gives Enter and Escape back to the two buttons when the focus leaves the key field.
void TPreferencesDialog::KeyEditExit() {
  SetDefaultButton(&OkButton);
  SetCancelButton(&DismissButton);
}

// Shows the selected hot key in the controls below the list. Edits not yet applied to the row left
// behind are overwritten here.
void TPreferencesDialog::HotKeyRowChange(int, ui::ListChange change) {
  if (change != ui::ListChange::State) return;
  const int row = ListView.Selected();
  // No row is selected, so there is nothing to load and the controls stay as they are.
  if (row < 0) return;
  const THotKeySetting& entry = HotKeyEntry(row + 1);
  HotKeyLabel.SetCaption(ListView.Items()[row].Caption);
  EnabledBox.SetChecked(entry.Enabled);
  CtrlBox.SetChecked(entry.Ctrl);
  AltBox.SetChecked(entry.Alt);
  ShiftBox.SetChecked(entry.Shift);
  KeyEdit.SetText(entry.KeyName.Str());
  // Must stay last: the setters above can raise the events that lead to HotKeyEdited, and a
  // freshly loaded row is no edit.
  ApplyButton.SetEnabled(false);
}

// Takes any event as an edit without comparing with the stored entry, so a box clicked twice also
// leaves the button enabled.
void TPreferencesDialog::HotKeyEdited() {
  ApplyButton.SetEnabled(true);
}

void TPreferencesDialog::KeyEditKeyDown(int virtualKey) {
  // The modifiers pressed with the key do not count: the three boxes choose them.
  if (const char* name = VirtualKeyToKeyName(virtualKey)) KeyEdit.SetText(name);
}

// Writes the controls into the entry itself and then renews its registration. The file is not
// written here; that waits for a later SaveSettings.
void TPreferencesDialog::ApplyHotKey() {
  const int row = ListView.Selected();
  if (row < 0) return;
  const int id = row + 1;
  THotKeySetting& entry = HotKeyEntry(id);
  // Kept before the entry changes: the old state decides whether there is a registration to give
  // up.
  const bool wasEnabled = entry.Enabled;
  entry.Enabled = EnabledBox.Checked();
  entry.Ctrl = CtrlBox.Checked();
  entry.Alt = AltBox.Checked();
  entry.Shift = ShiftBox.Checked();
  entry.KeyName = Trimmed(KeyEdit.Text());  // the field keeps its first 15 characters
  // Made from the new entry, and used for the error message as well as for the list.
  const std::string keys = AssignedKeysText(entry);
  // Given up before the new combination is registered, as both use the same id. An entry that is
  // now disabled ends here without a registration.
  if (wasEnabled) host_.UnregisterHotKeyEntry(id);
  if (entry.Enabled && !host_.RegisterHotKeyEntry(id)) {
    ui::App().ShowError(LangStrings[TextId::CanNotRegisterHotKey] + " <" + keys + ">");
    // A refused combination stays in the entry, switched off, so that the list does not show as
    // enabled a key that the host could not register.
    entry.Enabled = false;
    EnabledBox.SetChecked(false);
  }
  ListView.SetSubItems(row, {StatusText(entry), keys});
  // After the box may have been unchecked above, which can count as an edit.
  ApplyButton.SetEnabled(false);
}

void TPreferencesDialog::DeviceRowChange(int, ui::ListChange change) {
  if (change == ui::ListChange::State) ShowDeviceRule();
}

// Fills the controls from the selected device's rule in the working copy, so edits made to another
// device and not yet applied are seen again on return. Without a row or a rule the boxes are
// unchecked and the offered numbers appear.
void TPreferencesDialog::ShowDeviceRule() {
  const int row = DeviceList.Selected();
  const DeviceRow* device =
      row >= 0 && row < static_cast<int>(deviceRows_.size()) ? &deviceRows_[row] : nullptr;
  const TDeviceRule* rule = device ? FindRule(deviceRules_, device->Key) : nullptr;
  // While this is set, DeviceRuleEdited ignores events. Otherwise the first setter could have it
  // build a rule for the new device from controls that still show the previous one.
  showingDeviceRule_ = true;
  DeviceLabel.SetCaption(device ? device->Name : std::string());
  // The test is whether a cap is set, not its size, so a cap of 0 percent shows as checked.
  CapBox.SetChecked(rule && rule->Cap);
  CapEdit.SetValue(rule && rule->Cap ? *rule->Cap : OfferedCap);
  ArrivalBox.SetChecked(rule && rule->Arrival);
  ArrivalEdit.SetValue(rule && rule->Arrival ? *rule->Arrival : OfferedArrival);
  int mute = MuteAsItIs;
  // First whether the rule says anything about muting, then what: a stored false selects MuteOff,
  // not MuteAsItIs.
  if (rule && rule->ArrivalMute) mute = *rule->ArrivalMute ? MuteOn : MuteOff;
  ArrivalMuteBox.SetItemIndex(mute);
  showingDeviceRule_ = false;
  // Comes after the boxes are filled, since their checks decide which of the other controls are
  // enabled.
  EnableDeviceControls();
}

// A number box is usable only with a row selected and its own check box checked; the mute list
// goes with the arrival box. The apply button follows deviceRulesEdited_ instead, which covers all
// devices, so it stays enabled when another row is selected.
void TPreferencesDialog::EnableDeviceControls() {
  const bool row = DeviceList.Selected() >= 0;
  CapBox.SetEnabled(row);
  CapEdit.SetEnabled(row && CapBox.Checked());
  ArrivalBox.SetEnabled(row);
  ArrivalEdit.SetEnabled(row && ArrivalBox.Checked());
  ArrivalMuteBox.SetEnabled(row && ArrivalBox.Checked());
  DevicesApplyButton.SetEnabled(deviceRulesEdited_);
}

// Builds the selected device's rule anew from the controls on each event and puts it into the
// working copy. Checking CapBox with the offered 80 therefore makes a cap of 80 at once, but only
// in deviceRules_.
void TPreferencesDialog::DeviceRuleEdited() {
  const int row = DeviceList.Selected();
  if (showingDeviceRule_ || row < 0 || row >= static_cast<int>(deviceRows_.size())) return;
  const DeviceRow& device = deviceRows_[row];
  const TDeviceRule* old = FindRule(deviceRules_, device.Key);
  TDeviceRule rule;
  rule.Device = device.Key;
  // A rule keeps the name it has, so that a device's new name does not pass for an edit by the
  // user; StoreDeviceRules brings the names up to date.
  rule.Name = old ? old->Name : device.Name;
  // An unchecked box leaves its field empty in the fresh rule, which removes a limit set before.
  if (CapBox.Checked()) rule.Cap = CapEdit.Value();
  if (ArrivalBox.Checked()) rule.Arrival = ArrivalEdit.Value();
  // With MuteAsItIs neither line applies and the flag stays without a value.
  if (ArrivalMuteBox.ItemIndex() == MuteOn) rule.ArrivalMute = true;
  if (ArrivalMuteBox.ItemIndex() == MuteOff) rule.ArrivalMute = false;
  // Made as a separate list, so that it can be compared with the present one before replacing it.
  std::vector<TDeviceRule> edited = WithDeviceRule(deviceRules_, std::move(rule));
  // A box left and shown again with the same number is no edit.
  if (edited != deviceRules_) {
    deviceRules_ = std::move(edited);
    deviceRulesEdited_ = true;
  }
  // Needed even when no rule changed, because a click on a check box also enables or disables the
  // controls beside it.
  EnableDeviceControls();
}

// Brings the rule names in line with the devices found when the page was filled, copies the rules
// to Options and marks the copy as unedited, which disables the apply button. Telling the host and
// saving are left to the callers.
void TPreferencesDialog::StoreDeviceRules() {
  NameRulesAsPresent(deviceRules_, presentDevices_);
  Options.DeviceRules = deviceRules_;
  deviceRulesEdited_ = false;
  EnableDeviceControls();
}

// Unlike ApplyHotKey, this saves at once. The order is the one Accept keeps: rules into Options,
// then the host applies them, then the save.
void TPreferencesDialog::ApplyDeviceRules() {
  if (!deviceRulesEdited_) return;
  StoreDeviceRules();
  host_.ApplyDeviceRules();
  host_.SaveSettings();
}
