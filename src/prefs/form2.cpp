/*
 * Fills a modal settings dialog from the global Settings and writes the controls back when the
 * user confirms. The creation event sets the texts first and loads the values second, because the
 * lists need items and rows before one can be chosen. Button1Click stores the pages, hands tray
 * changes to the host and has it save. The hot-key page works on its own: Button3Click writes the
 * selected row straight into Settings and renews its registration through the host at once,
 * without waiting for OK.
 */
#include "prefs/form2.h"

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "prefs/prefsrules.h"
#include "settings/settings.h"
#include "tray/hotkeys.h"
#include "ui/application.h"

namespace {

// Pairs of a shown name and its patterns, separated by bars; several patterns in one pair are
// separated by semicolons.
const char* const SoundFilter = "Audio Files (*.wav)|*.wav|All Files (*.*)|*.*";
const char* const ProgramFilter = "Executable Files|*.exe; *.com; *.bat; *.cmd|All Files (*.*)|*.*";

// The spaces keep a group's caption clear of the frame line drawn beside it.
std::string Padded(const std::string& text) {
  return " " + text + " ";
}

// Puts a line break before an entry only when there is text already, so three entries give two
// breaks and none at either end.
std::string Joined(std::initializer_list<TextId> entries) {
  std::string text;
  for (TextId entry : entries) {
    if (!text.empty()) text += "\r\n";
    text += LangStrings[entry];
  }
  return text;
}

// Used for the double-click list and for hot-key row 6, so that both show the same words.
std::string MuteSelect() {
  return LangStrings[TextId::Mute] + " / " + LangStrings[TextId::Select];
}

// The caption of hot-key row n (1..10).
std::string RowCaption(int row) {
  // Rows 6 to 10 have cases of their own and everything else goes to the five-entry table, so the
  // caller must keep to 1 to 10.
  switch (row) {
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
      // Row 1 reads index 0, VolumeUp; row 4 reads index 3, BalanceRight.
      return LangStrings[Balance[row - 1]];  // rows 1 to 5
    }
  }
}

std::string StatusText(const THotKeySetting& entry) {
  return entry.Enabled ? LangStrings[TextId::Enabled] : LangStrings[TextId::Disabled];
}

}  // namespace

// Bounds count from the parent's corner, and each control needs its parent made before it. The
// order of declaration in the class decides that, not the order of this list. The host is held by
// reference and has to outlive the dialog.
TForm2::TForm2(PreferencesHost& host)
    : ui::Form("Form2"),
      PageControl1(*this, "PageControl1", {4, 4, 448, 284}),
      TabSheet1(PageControl1, "TabSheet1"),
      GroupBox1(TabSheet1, "GroupBox1", {8, 6, 424, 134}),
      Label1(GroupBox1, "Label1", {12, 20, 400, 13}),
      ComboBox1(GroupBox1, "ComboBox1", {12, 36, 250, 21}),
      CheckBox1(GroupBox1, "CheckBox1", {12, 66, 400, 17}),
      ComboBox2(GroupBox1, "ComboBox2", {12, 96, 130, 21}),
      Label4(GroupBox1, "Label4", {150, 100, 262, 13}),
      GroupBox4(TabSheet1, "GroupBox4", {8, 148, 424, 80}),
      CheckBox3(GroupBox4, "CheckBox3", {12, 20, 400, 17}),
      FileEdit3(GroupBox4, "FileEdit3", {12, 46, 310, 21}),
      Label2(GroupBox4, "Label2", {330, 50, 82, 13}),
      TabSheet2(PageControl1, "TabSheet2"),
      GroupBox5(TabSheet2, "GroupBox5", {8, 6, 424, 242}),
      ListView(GroupBox5, "ListView", {12, 20, 400, 136}),
      EnabledBox(GroupBox5, "EnabledBox", {12, 168, 140, 17}),
      CtrlBox(GroupBox5, "CtrlBox", {158, 168, 48, 17}),
      AltBox(GroupBox5, "AltBox", {210, 168, 42, 17}),
      ShiftBox(GroupBox5, "ShiftBox", {256, 168, 52, 17}),
      Edit1(GroupBox5, "Edit1", {314, 166, 98, 21}),
      Label5(GroupBox5, "Label5", {12, 206, 270, 13}),
      Button3(GroupBox5, "Button3", {292, 200, 120, 25}),
      TabSheet3(PageControl1, "TabSheet3"),
      GroupBox6(TabSheet3, "GroupBox6", {8, 6, 424, 242}),
      RadioTray1(GroupBox6, "RadioTray1", {12, 18, 400, 17}),
      RadioTray2(GroupBox6, "RadioTray2", {12, 90, 400, 17}),
      RadioTray3(GroupBox6, "RadioTray3", {12, 176, 400, 17}),
      Label3(GroupBox6, "Label3", {30, 36, 382, 40}),
      Bevel1(GroupBox6, "Bevel1", {12, 82, 400, 2}),
      Label6(GroupBox6, "Label6", {30, 108, 382, 54}),
      Bevel2(GroupBox6, "Bevel2", {12, 168, 400, 2}),
      Label7(GroupBox6, "Label7", {30, 194, 382, 28}),
      TabSheet4(PageControl1, "TabSheet4"),
      GroupBox2(TabSheet4, "GroupBox2", {8, 6, 424, 76}),
      Radio1(GroupBox2, "Radio1", {12, 20, 400, 17}),
      Radio2(GroupBox2, "Radio2", {12, 46, 17, 17}),
      FileEdit1(GroupBox2, "FileEdit1", {32, 44, 380, 21}),
      GroupBox3(TabSheet4, "GroupBox3", {8, 90, 424, 76}),
      Radio3(GroupBox3, "Radio3", {12, 20, 400, 17}),
      Radio4(GroupBox3, "Radio4", {12, 46, 17, 17}),
      FileEdit2(GroupBox3, "FileEdit2", {32, 44, 380, 21}),
      CheckBox2(TabSheet4, "CheckBox2", {16, 178, 410, 17}),
      CheckBox4(TabSheet4, "CheckBox4", {16, 202, 410, 17}),
      Button1(*this, "Button1", {8, 296, 75, 25}),
      Button2(*this, "Button2", {90, 296, 75, 25}),
      host_(host) {
  SetBorder(ui::BorderStyle::Dialog);
  SetBorderIcons(false, false);
  SetClientSize(456, 328);
  // Enter stands for OK and Escape for Cancel, except while the key field has the focus:
  // Edit1Enter lifts both and Edit1Exit puts them back.
  SetDefaultButton(&Button1);
  SetCancelButton(&Button2);

  // Without automatic sizing the labels keep the bounds given above, however long a language's
  // texts are.
  Label1.SetAutoSize(false);
  Label4.SetAutoSize(false);
  Label2.SetAutoSize(false);
  Label3.SetAutoSize(false);
  Label6.SetAutoSize(false);
  Label7.SetAutoSize(false);
  Label5.SetAutoSize(false);
  Label5.SetBold(true);
  Button3.SetBold(true);
  // Nothing is edited yet; EnabledBoxClick enables the button.
  Button3.SetEnabled(false);
  RadioTray1.SetBold(true);
  RadioTray2.SetBold(true);
  RadioTray3.SetBold(true);
  // Characters cannot be typed here: Edit1KeyDown turns the key pressed into its name and sets
  // that as the text.
  Edit1.SetReadOnly(true);
  FileEdit3.SetFilter(SoundFilter);
  FileEdit1.SetFilter(ProgramFilter);
  FileEdit2.SetFilter(ProgramFilter);
  CtrlBox.SetCaption("Ctrl");
  AltBox.SetCaption("Alt");
  ShiftBox.SetCaption("Shift");

  // Texts and values wait for the creation event, by which time the handlers below are connected.
  OnCreate = [this] { FormCreate(); };
  Button1.OnClick = [this] { Button1Click(); };
  Button2.OnClick = [this] { Button2Click(); };
  Edit1.OnEnter = [this] { Edit1Enter(); };
  Edit1.OnExit = [this] { Edit1Exit(); };
  Edit1.OnKeyDown = [this](int key) { Edit1KeyDown(key); };
  // The key field and the four boxes share one handler, since a change to any of them only has to
  // enable Button3.
  Edit1.OnChange = [this] { EnabledBoxClick(); };
  for (ui::CheckBox* box : {&EnabledBox, &CtrlBox, &AltBox, &ShiftBox})
    box->OnClick = [this] { EnabledBoxClick(); };
  ListView.OnChange = [this](int item, ui::ListChange change) { ListViewChange(item, change); };
  Button3.OnClick = [this] { Button3Click(); };
}

// Called here because the controls are members: they still exist in this body and are destroyed
// right after it, before the base class.
TForm2::~TForm2() {
  Destroying();
}

// The order matters: LoadSettings chooses items by index and fills list rows that SetTexts has to
// add first.
void TForm2::FormCreate() {
  SetTexts();
  LoadSettings();
}

// Meant to run once for each dialog, since the columns and rows are added to what the list already
// holds.
void TForm2::SetTexts() {
  SetCaption(LangStrings[TextId::Preferences]);
  Button1.SetCaption(LangStrings[TextId::Ok]);
  Button2.SetCaption(LangStrings[TextId::Cancel]);
  TabSheet1.SetCaption(LangStrings[TextId::GeneralPage]);
  GroupBox1.SetCaption(Padded(LangStrings[TextId::MouseGroup]));
  Label1.SetCaption(LangStrings[TextId::DoubleClickActionLabel]);
  // The position in this list is the number kept in Settings.DoubleClickAction, 0 for the volume
  // control up to 4 for the multimedia panel. Another order would change what a saved number
  // means.
  ComboBox1.SetItems({LangStrings[TextId::OpenVolumeControl], LangStrings[TextId::TestSound],
                      MuteSelect(), LangStrings[TextId::WindowsVolumeControl],
                      LangStrings[TextId::MultimediaControlPanel]});
  CheckBox1.SetCaption(LangStrings[TextId::SwapButtons]);
  ComboBox2.SetItems({LangStrings[TextId::SpeedSlowly], LangStrings[TextId::SpeedSlow],
                      LangStrings[TextId::SpeedMedium], LangStrings[TextId::SpeedFast],
                      LangStrings[TextId::SpeedFastest]});
  Label4.SetCaption(LangStrings[TextId::SpeedLabel]);
  GroupBox4.SetCaption(Padded(LangStrings[TextId::SoundGroup]));
  CheckBox3.SetCaption(LangStrings[TextId::PlaySound]);
  Label2.SetCaption(LangStrings[TextId::WaveFile]);
  TabSheet2.SetCaption(LangStrings[TextId::HotKeysPage]);
  GroupBox5.SetCaption(Padded(LangStrings[TextId::HotKeysGroup]));
  // The widths start at 0; FillHotKeyPage sets them once the rows are filled.
  ListView.AddColumn(LangStrings[TextId::HotKeyColumn], 0);
  ListView.AddColumn(LangStrings[TextId::StatusColumn], 0);
  ListView.AddColumn(LangStrings[TextId::AssignedKeysColumn], 0);
  // Rows are added in the order of their ids, so list index is id - 1. The handlers of this page
  // count on that.
  for (int row = 1; row <= HotKeyCount; ++row) ListView.AddItem(RowCaption(row));
  EnabledBox.SetCaption(LangStrings[TextId::HotKeyEnabled]);
  Button3.SetCaption(LangStrings[TextId::ApplyChanges]);
  TabSheet3.SetCaption(LangStrings[TextId::TrayPage]);
  GroupBox6.SetCaption(Padded(LangStrings[TextId::TrayModesGroup]));
  RadioTray1.SetCaption(LangStrings[TextId::ClassicMode]);
  Label3.SetCaption(Joined({TextId::ClassicLine1, TextId::ClassicLine2, TextId::ClassicLine3}));
  RadioTray2.SetCaption(LangStrings[TextId::SingleMode1]);
  Label6.SetCaption(Joined({TextId::SingleMode1Line1, TextId::SingleMode1Line2,
                            TextId::SingleMode1Line3, TextId::SingleMode1Line4}));
  RadioTray3.SetCaption(LangStrings[TextId::SingleMode2]);
  Label7.SetCaption(Joined({TextId::SingleMode2Line1, TextId::SingleMode2Line2}));
  TabSheet4.SetCaption(LangStrings[TextId::ExpertPage]);
  GroupBox2.SetCaption(Padded(LangStrings[TextId::VolumeAppGroup]));
  Radio1.SetCaption(LangStrings[TextId::UseSndVol]);
  GroupBox3.SetCaption(Padded(LangStrings[TextId::MultimediaAppGroup]));
  Radio3.SetCaption(LangStrings[TextId::UseControlPanel]);
  CheckBox2.SetCaption(LangStrings[TextId::AllowCopies]);
  CheckBox4.SetCaption(LangStrings[TextId::RestoreVolume]);
}

void TForm2::LoadSettings() {
  // A number outside 0 to 4 shows the first item: 7 becomes 0, and OK then stores 0 unless another
  // item is chosen.
  const std::int32_t action = Settings.DoubleClickAction;
  ComboBox1.SetItemIndex(action >= 0 && action <= 4 ? action : 0);
  ComboBox2.SetItemIndex(SpeedItemOfStep(Settings.VolumeStep));
  CheckBox1.SetChecked(Settings.SwapButtons);
  CheckBox3.SetChecked(Settings.PlaySound);
  FileEdit3.SetText(Trimmed(Settings.SoundFile.View()));
  // The word "default" stands for the first choice; any other value is the program's file name and
  // goes into the field beside the second.
  if (Settings.VolumeControlApp == "default") {
    Radio1.SetChecked(true);
  } else {
    Radio2.SetChecked(true);
    FileEdit1.SetText(Trimmed(Settings.VolumeControlApp.View()));
  }
  if (Settings.MultimediaApp == "default") {
    Radio3.SetChecked(true);
  } else {
    Radio4.SetChecked(true);
    FileEdit2.SetText(Trimmed(Settings.MultimediaApp.View()));
  }
  CheckBox2.SetChecked(Settings.AllowMultipleCopies);
  CheckBox4.SetChecked(Settings.RestoreVolume);
  FillHotKeyPage();
  switch (Settings.IconMode()) {
    case TrayIconMode::SingleAdjust:
      RadioTray2.SetChecked(true);
      break;
    case TrayIconMode::SingleOptions:
      RadioTray3.SetChecked(true);
      break;
    // Classic, and any value without a case, lands here, so one of the three modes is chosen in
    // each case.
    default:
      RadioTray1.SetChecked(true);
      break;
  }
}

// Hot keys count from 1 and list items from 0: hot key 10 fills item 9.
void TForm2::FillHotKeyPage() {
  for (int row = 1; row <= HotKeyCount; ++row) {
    const THotKeySetting& entry = Settings.HotKey(row);
    ListView.SetSubItems(row - 1, {StatusText(entry), AssignedKeysText(entry)});
  }
  // Done after the rows are filled; the change of selection lets ListViewChange show the first hot
  // key in the controls below the list.
  ListView.SetSelected(0);
  const HotKeyColumns widths = HotKeyColumnWidths(ListView.ClientWidth());
  ListView.SetColumnWidth(0, widths.Caption);
  ListView.SetColumnWidth(1, widths.Status);
  ListView.SetColumnWidth(2, widths.Keys);
}

// Hot keys are not collected here, as Button3Click has already stored those that were applied.
void TForm2::Button1Click() {
  Settings.DoubleClickAction = ComboBox1.ItemIndex();
  // Follows the assignment, so that the host finds the new action in Settings.
  host_.MarkDefaultTrayAction();
  Settings.VolumeStep = StepOfSpeedItem(ComboBox2.ItemIndex(), Settings.VolumeStep);
  Settings.SwapButtons = CheckBox1.Checked();
  Settings.PlaySound = CheckBox3.Checked();
  Settings.SoundFile = FileEdit3.FileName();
  // The file field counts only while the second radio button is chosen; otherwise its text is
  // dropped in favour of the word "default".
  Settings.VolumeControlApp = Radio1.Checked() ? std::string("default") : FileEdit1.FileName();
  Settings.MultimediaApp = Radio3.Checked() ? std::string("default") : FileEdit2.FileName();
  Settings.AllowMultipleCopies = CheckBox2.Checked();
  Settings.RestoreVolume = CheckBox4.Checked();

  // Classic stands unless one of the other two is checked. The mode is not written to Settings
  // here but handed to the host, and only when it differs from the present one.
  TrayIconMode mode = TrayIconMode::Classic;
  if (RadioTray2.Checked()) mode = TrayIconMode::SingleAdjust;
  if (RadioTray3.Checked()) mode = TrayIconMode::SingleOptions;
  if (mode != Settings.IconMode()) host_.ApplyTrayMode(mode);
  host_.RedrawTray();
  // Saving comes after the assignments and the host calls, so that it covers their results.
  host_.SaveSettings();
  // Results 1 and 2 tell the caller OK from Cancel, as IDOK and IDCANCEL do in Windows.
  SetModalResult(1);
}

// The controls are simply not read. Hot keys applied earlier with Button3 stay in Settings and
// with the host.
void TForm2::Button2Click() {
  SetModalResult(2);
}

void TForm2::Edit1Enter() {
  // Enter and Escape are keys to capture while the key field has the focus.
  SetDefaultButton(nullptr);
  SetCancelButton(nullptr);
}

// Once the focus leaves the key field, Enter and Escape work the dialog again.
void TForm2::Edit1Exit() {
  SetDefaultButton(&Button1);
  SetCancelButton(&Button2);
}

void TForm2::ListViewChange(int, ui::ListChange change) {
  if (change != ui::ListChange::State) return;
  const int row = ListView.Selected();
  // With no row selected the controls keep what they show.
  if (row < 0) return;
  const THotKeySetting& entry = Settings.HotKey(row + 1);
  Label5.SetCaption(ListView.Items()[row].Caption);
  EnabledBox.SetChecked(entry.Enabled);
  CtrlBox.SetChecked(entry.Ctrl);
  AltBox.SetChecked(entry.Alt);
  ShiftBox.SetChecked(entry.Shift);
  Edit1.SetText(entry.KeyName.Str());
  // Comes last, because the setters above may report changes that lead to EnabledBoxClick; a row
  // just loaded has nothing to apply.
  Button3.SetEnabled(false);
}

// Compares nothing: an edit taken back by hand still leaves the button enabled.
void TForm2::EnabledBoxClick() {
  Button3.SetEnabled(true);
}

void TForm2::Edit1KeyDown(int virtualKey) {
  // The modifiers pressed with the key do not count: the three boxes choose them.
  if (const char* name = VirtualKeyToKeyName(virtualKey)) Edit1.SetText(name);
}

// Works on the entry in Settings itself, by reference. Saving is left to Button1Click.
void TForm2::Button3Click() {
  const int row = ListView.Selected();
  if (row < 0) return;
  const int id = row + 1;
  THotKeySetting& entry = Settings.HotKey(id);
  // Remembered before the entry is overwritten, because it tells whether the old combination has
  // to be unregistered.
  const bool wasEnabled = entry.Enabled;
  entry.Enabled = EnabledBox.Checked();
  entry.Ctrl = CtrlBox.Checked();
  entry.Alt = AltBox.Checked();
  entry.Shift = ShiftBox.Checked();
  entry.KeyName = Trimmed(Edit1.Text());  // the field keeps its first 15 characters
  const std::string keys = AssignedKeysText(entry);
  // The old combination goes first, since the new one is registered under the same id.
  if (wasEnabled) host_.UnregisterHotKeyEntry(id);
  if (entry.Enabled && !host_.RegisterHotKeyEntry(id)) {
    ui::App().ShowError("Lorvanquil - Can not register hot key <" + keys + ">");
    // After a refusal the entry is kept but switched off, so that Settings, box and list agree
    // that the key is not in force. Its keys stay for another try.
    entry.Enabled = false;
    EnabledBox.SetChecked(false);
  }
  ListView.SetSubItems(row, {StatusText(entry), keys});
  // Last again, since unchecking EnabledBox above may count as an edit.
  Button3.SetEnabled(false);
}
