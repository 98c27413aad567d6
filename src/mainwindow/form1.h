#pragma once
// The main window: the line tree, the volume/balance/mute panel, the menus and the tray icons.
// Hidden at start, shown on request, closed to end the program.

#include <cstdint>

#include "mainwindow/currentline.h"
#include "mixer/audiomixer.h"
#include "platform/services.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/form.h"
#include "ui/imagelist.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/slider.h"
#include "ui/timer.h"
#include "ui/trayicon.h"
#include "ui/treeview.h"

class TForm1 : public ui::Form {
 public:
  explicit TForm1(platform::Services& services);
  ~TForm1() override;

  platform::Services& Services;

  // Controls, the first six in tab order.
  ui::TreeView TreeView;
  ui::Button Button1;
  ui::Button Button2;
  ui::Slider VolumeSlider;
  ui::Slider BalanceSlider;
  ui::CheckBox MuteBox;
  ui::Label Label1;
  ui::Label Label2;
  ui::Label Label3;
  ui::Bevel Bevel1;

  ui::ImageList ImageList;

  ui::MainMenu MainMenu;
  ui::MenuItem Options1;
  ui::MenuItem mnPreferences;
  ui::MenuItem N1;
  ui::MenuItem mnLanguage;
  ui::MenuItem N7;
  ui::MenuItem mnLaunch;
  ui::MenuItem N9;
  ui::MenuItem mnWindowsVolume;
  ui::MenuItem mnMultimediaControl;
  ui::MenuItem N2;
  ui::MenuItem mnHide;
  ui::MenuItem N3;
  ui::MenuItem mnExit;
  ui::MenuItem mnSkins;
  ui::MenuItem mnDefault;
  ui::MenuItem Help1;
  ui::MenuItem mnContents;
  ui::MenuItem N8;
  ui::MenuItem mnAbout;

  ui::PopupMenu PopupMenu;
  ui::MenuItem pmnOpenVolumeControl;
  ui::MenuItem pmnTestSound;
  ui::MenuItem pmnMuteSelect;
  ui::MenuItem N4;
  ui::MenuItem pmnWindowsVolume;
  ui::MenuItem pmnMultimediaControl;
  ui::MenuItem N5;
  ui::MenuItem pmnSkins;
  ui::MenuItem N6;
  ui::MenuItem pmnExit;

  ui::PopupMenu RefreshMenu;
  ui::MenuItem pmnRefresh;

  ui::TrayIcon Tray1;
  ui::TrayIcon Tray2;
  ui::Timer Timer;
  mixer::TAudioMixer AudioMixer;

  // Start-up and shutdown.
  void FormCreate();
  void FormClose(ui::CloseAction& action);
  void FormDestroy();
  void Button2Click();
  void TimerTimer();
  // Puts the window's live values (position, line, slider positions) into Settings.
  void CopyLiveSettings();

  // The line tree.
  void BuildMixerTree();
  void RefreshMixerTree(std::int32_t mixerIndex, std::int32_t destination, std::int32_t connection);
  void ClearLineMarker();
  ui::TreeNode* FindMarkedNode() const;
  void GetSelectedLine(std::int32_t& mixerIndex, std::int32_t& destination,
                       std::int32_t& connection) const;
  bool IsValidLine(std::int32_t mixerIndex, std::int32_t destination, std::int32_t connection);
  void SetCurrentLine(std::int32_t mixerIndex, std::int32_t destination, std::int32_t connection);
  void TreeViewDblClick();
  void TreeViewKeyUp(int key);
  void pmnRefreshClick();

  // The panel.
  void ReadLineToPanel();
  void WritePanelToLine();
  void UpdateTitleAndHint();
  void AudioMixerControlChange(mixer::TAudioMixer& sender, std::int32_t mixerH, std::int32_t id);
  void VolumeSliderChange();
  void BalanceSliderChange();
  void MuteBoxClick();

  // Commands.
  void pmnOpenVolumeControlClick();
  void pmnTestSoundClick();
  void PlayTestSound();
  void pmnMuteSelectClick();
  void pmnWindowsVolumeClick();
  void pmnMultimediaControlClick();
  void mnLaunchClick();
  bool EnableAutostart();
  void DisableAutostart();
  void pmnExitClick();
  void mnPreferencesClick();
  void mnAboutClick();

  // Tray icons and the held-button ramp.
  void UpdateTrayIcons();
  void MarkDefaultTrayAction();
  void Tray2MouseDown(ui::MouseButton button);
  void Tray2MouseUp(ui::MouseButton button);
  // The tray menu command that DoubleClickAction names, or null outside 0..4.
  ui::MenuItem* DefaultTrayItem();

  // Hot keys: what the one with identifier id does.
  void WMHotKey(std::uintptr_t id);

  // Languages.
  void ApplyMainCaptions();
  void BuildLanguageMenu();
  void SetLanguage(const std::string& name);
  void LanguageItemClick(ui::MenuItem& item);

  // Skins.
  void BuildSkinMenus();
  void LoadSkin(const std::string& name);
  void SkinItemClick(ui::MenuItem& item);
  void DefaultSkinClick();
  void RefreshSkinsClick();
};

// The level of a skin file name: "07" for 7.
std::string TwoDigits(int n);

// The main window of the running program; null before it exists and after it is gone.
extern TForm1* Form1;

// Re-entrance guards of the panel: a read does not write back what it assigns, and a
// notification arriving during a write is dropped.
extern bool ReadingMixer;
// Added to the volume on each timer tick while a button is held on the adjustment icon.
extern std::int32_t MouseStep;
extern bool WritingMixer;
