#pragma once
// The Preferences dialog: the tray double-click action, the speed and buttons of the mouse ramp,
// the adjustment sound, the hot keys (and whether a device switch keeps the communications
// device), the tray icon mode, the expert options, the on-screen level display and the programs'
// options (the program in front, remembered levels) and the devices' rules (a cap, a level on
// arrival). Made anew and shown modally on each opening;
// Settings and Options are its only stores, and the main window is reached only through
// PreferencesHost.

#include <vector>

#include "prefs/preferenceshost.h"
#include "prefs/prefsrules.h"
#include "settings/options.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/combobox.h"
#include "ui/edit.h"
#include "ui/filenameedit.h"
#include "ui/form.h"
#include "ui/groupbox.h"
#include "ui/label.h"
#include "ui/listview.h"
#include "ui/numberedit.h"
#include "ui/pagecontrol.h"
#include "ui/radiobutton.h"

class TPreferencesDialog : public ui::Form {
 public:
  explicit TPreferencesDialog(PreferencesHost& host);
  ~TPreferencesDialog() override;

  ui::PageControl Pages;
  // General.
  ui::TabSheet GeneralPage;
  ui::GroupBox MouseGroup;
  ui::Label DoubleClickLabel;
  ui::ComboBox DoubleClickBox;
  ui::CheckBox SwapButtonsBox;
  ui::ComboBox SpeedBox;
  ui::Label SpeedLabel;
  ui::GroupBox SoundGroup;
  ui::CheckBox PlaySoundBox;
  ui::FileNameEdit SoundFileEdit;
  ui::Label SoundFileLabel;
  // Hot keys.
  ui::TabSheet HotKeysPage;
  ui::GroupBox HotKeysGroup;
  ui::ListView ListView;
  ui::CheckBox EnabledBox;
  ui::CheckBox CtrlBox;
  ui::CheckBox AltBox;
  ui::CheckBox ShiftBox;
  ui::Edit KeyEdit;
  ui::Label HotKeyLabel;
  ui::Button ApplyButton;
  // How the device hot keys and the tray menu switch: shown where devices can be switched.
  ui::CheckBox KeepCommunicationsBox;
  // System tray.
  ui::TabSheet TrayPage;
  ui::GroupBox TrayModesGroup;
  // The three modes are made one after the other, so that the arrow keys go from one to the next.
  ui::RadioButton ClassicModeRadio;
  ui::RadioButton SingleMode1Radio;
  ui::RadioButton SingleMode2Radio;
  ui::Label ClassicModeLabel;
  ui::Bevel ModeBevel1;
  ui::Label SingleMode1Label;
  ui::Bevel ModeBevel2;
  ui::Label SingleMode2Label;
  // Expert options.
  ui::TabSheet ExpertPage;
  ui::GroupBox VolumeAppGroup;
  ui::RadioButton SndVolRadio;
  ui::RadioButton VolumeAppRadio;
  ui::FileNameEdit VolumeAppEdit;
  ui::GroupBox MultimediaAppGroup;
  ui::RadioButton ControlPanelRadio;
  ui::RadioButton MultimediaAppRadio;
  ui::FileNameEdit MultimediaAppEdit;
  ui::CheckBox AllowCopiesBox;
  ui::CheckBox RestoreVolumeBox;
  // The on-screen level display.
  ui::TabSheet DisplayPage;
  ui::GroupBox DisplayGroup;
  ui::CheckBox DisplayForInputBox;
  ui::CheckBox DisplayForOthersBox;
  ui::Label DisplayPlaceLabel;
  ui::ComboBox DisplayPlaceBox;
  // The programs' own lines: the program in front, remembered levels, and why they may be off.
  ui::GroupBox ProgramsGroup;
  ui::CheckBox FrontProgramBox;
  ui::CheckBox RememberLevelsBox;
  ui::Label ProgramsNoteLabel;
  // The devices' rules: every present device and every absent one a rule remembers.
  ui::TabSheet DevicesPage;
  ui::GroupBox DevicesGroup;
  ui::ListView DeviceList;
  ui::Label DeviceLabel;
  ui::CheckBox CapBox;
  ui::NumberEdit CapEdit;
  ui::Label CapUnitLabel;
  ui::CheckBox ArrivalBox;
  ui::NumberEdit ArrivalEdit;
  ui::Label ArrivalUnitLabel;
  ui::ComboBox ArrivalMuteBox;
  ui::Button DevicesApplyButton;

  ui::Button OkButton;
  ui::Button DismissButton;

  void Opening();
  void Accept();
  void Dismiss();
  void KeyEditEnter();
  void KeyEditExit();
  // The hot-key page.
  void HotKeyRowChange(int item, ui::ListChange change);
  void HotKeyEdited();
  void KeyEditKeyDown(int virtualKey);
  void ApplyHotKey();
  // The devices page: a row chosen, its rule edited, the page's rules applied.
  void DeviceRowChange(int item, ui::ListChange change);
  void DeviceRuleEdited();
  void ApplyDeviceRules();

 private:
  PreferencesHost& host_;
  void SetTexts();
  void LoadSettings();
  void FillHotKeyPage();
  void FillDevicePage();
  // The selected row's rule in the controls, and which of them can be used.
  void ShowDeviceRule();
  void EnableDeviceControls();
  // The page's rules with the names the present devices have now go to the options.
  void StoreDeviceRules();

  // The devices page's rules as edited, the devices listed when the dialog opened and its rows.
  std::vector<TDeviceRule> deviceRules_;
  std::vector<KnownDevice> presentDevices_;
  std::vector<DeviceRow> deviceRows_;
  // Whether deviceRules_ holds edits not yet stored; set while the controls show a row anew.
  bool deviceRulesEdited_ = false;
  bool showingDeviceRule_ = false;
};
