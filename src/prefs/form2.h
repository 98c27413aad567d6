#pragma once
// The Preferences dialog: the tray double-click action, the speed and buttons of the mouse ramp,
// the adjustment sound, the hot keys, the tray icon mode and the expert options. Made anew and
// shown modally on each opening; Settings is its only store, and the main window is reached
// only through PreferencesHost.

#include "prefs/preferenceshost.h"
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
#include "ui/pagecontrol.h"
#include "ui/radiobutton.h"

class TForm2 : public ui::Form {
 public:
  explicit TForm2(PreferencesHost& host);
  ~TForm2() override;

  ui::PageControl PageControl1;
  // General.
  ui::TabSheet TabSheet1;
  ui::GroupBox GroupBox1;
  ui::Label Label1;
  ui::ComboBox ComboBox1;
  ui::CheckBox CheckBox1;
  ui::ComboBox ComboBox2;
  ui::Label Label4;
  ui::GroupBox GroupBox4;
  ui::CheckBox CheckBox3;
  ui::FileNameEdit FileEdit3;
  ui::Label Label2;
  // Hot keys.
  ui::TabSheet TabSheet2;
  ui::GroupBox GroupBox5;
  ui::ListView ListView;
  ui::CheckBox EnabledBox;
  ui::CheckBox CtrlBox;
  ui::CheckBox AltBox;
  ui::CheckBox ShiftBox;
  ui::Edit Edit1;
  ui::Label Label5;
  ui::Button Button3;
  // System tray.
  ui::TabSheet TabSheet3;
  ui::GroupBox GroupBox6;
  // The three modes are made one after the other, so that the arrow keys go from one to the next.
  ui::RadioButton RadioTray1;
  ui::RadioButton RadioTray2;
  ui::RadioButton RadioTray3;
  ui::Label Label3;
  ui::Bevel Bevel1;
  ui::Label Label6;
  ui::Bevel Bevel2;
  ui::Label Label7;
  // Expert options.
  ui::TabSheet TabSheet4;
  ui::GroupBox GroupBox2;
  ui::RadioButton Radio1;
  ui::RadioButton Radio2;
  ui::FileNameEdit FileEdit1;
  ui::GroupBox GroupBox3;
  ui::RadioButton Radio3;
  ui::RadioButton Radio4;
  ui::FileNameEdit FileEdit2;
  ui::CheckBox CheckBox2;
  ui::CheckBox CheckBox4;

  ui::Button Button1;
  ui::Button Button2;

  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Edit1Enter();
  void Edit1Exit();
  // The hot-key page.
  void ListViewChange(int item, ui::ListChange change);
  void EnabledBoxClick();
  void Edit1KeyDown(int virtualKey);
  void Button3Click();

 private:
  PreferencesHost& host_;
  void SetTexts();
  void LoadSettings();
  void FillHotKeyPage();
};
