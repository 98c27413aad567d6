#pragma once
// The main window: the line tree, the volume/balance/mute panel and the menus, composed with the
// parts that own the rest (the tray icons and their ramp, the hot keys, the skin set, the
// language menu). Hidden at start, shown on request, closed to end the program.

#include <cstdint>
#include <optional>
#include <string>

#include "i18n/languagemenu.h"
#include "mainwindow/currentline.h"
#include "mainwindow/linechoice.h"
#include "mixer/audiomixer.h"
#include "platform/services.h"
#include "prefs/preferenceshost.h"
#include "settings/settings.h"
#include "skins/skinset.h"
#include "tray/hotkeys.h"
#include "tray/trayhost.h"
#include "tray/trayicons.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/checkbox.h"
#include "ui/form.h"
#include "ui/imagelist.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/slider.h"
#include "ui/treeview.h"

class TForm1 : public ui::Form, public TrayHost, public PreferencesHost {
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
  ui::MenuItem mnAbout;

  ui::PopupMenu PopupMenu;
  ui::MenuItem pmnOpenVolumeControl;
  ui::MenuItem pmnTestSound;
  ui::MenuItem pmnMuteSelect;
  ui::MenuItem N4;
  ui::MenuItem pmnWindowsVolume;
  ui::MenuItem pmnMultimediaControl;
  ui::MenuItem N6;
  ui::MenuItem pmnExit;

  ui::PopupMenu RefreshMenu;
  ui::MenuItem pmnRefresh;

  // Tray1, Tray2 and the ramp's Timer.
  TTrayIcons Tray;
  mixer::TAudioMixer AudioMixer;

  TSkinSet Skins;
  TLanguageMenu Languages;
  THotKeys HotKeys;

  // The line under control.
  TxMixerControls CurrentLine;
  // Re-entrance guards of the panel: a read does not write back what it assigns, and a
  // notification arriving during a write is dropped.
  bool ReadingMixer = false;
  bool WritingMixer = false;
  // The line's switch is a selector (on means selected) rather than a mute (on means silent).
  bool LineIsSelector = false;
  // The line under control answered no level and no mute at its last reading.
  bool LineMissing = false;

  // The line the user chose, by identity where the driver can tell; while its device is absent
  // the default output stands in (ChoiceAbsent).
  TLineChoice Choice;
  bool ChoiceAbsent = false;
  // The chosen program is not playing: its device's master line stands in.
  bool LineAbsent = false;
  void LoadLineChoice();
  // Finds the chosen line among the devices listed now and puts it under control, with the tree
  // rebuilt and the panel read. recordMixer is the device number of a choice without identity.
  void ShowChosenLine(std::int32_t recordMixer);
  void ChooseLine(std::int32_t mixerIndex, std::int32_t destination, std::int32_t connection);
  void AudioMixerDevicesChange();
  // What the identity file is to hold; nothing under a driver that cannot tell.
  std::optional<TLineIdentity> LineIdentity() const;
  // Said in the hint when the line under control is not what the user chose, or has no device.
  std::string LineNote() const;

  // Start-up and shutdown. StartedUp is set when FormCreate has set everything up: before that
  // nothing is saved, for a start-up error box may be open when the session ends, and the live
  // values are not yet the user's.
  bool StartedUp = false;
  void FormCreate();
  void FormClose(ui::CloseAction& action);
  void Button2Click();
  // The window's live values: position, line, slider positions.
  TLiveSettings LiveSettings() const;
  void SaveSettings() override;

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
  // True when no Run value is left.
  bool DisableAutostart();
  void pmnExitClick();
  void mnPreferencesClick();
  void mnAboutClick();

  // The tray menu.
  void MarkDefaultTrayAction() override;
  // The tray menu command that DoubleClickAction names, or null outside 0..4.
  ui::MenuItem* DefaultTrayItem();

  // Languages: the captions of the window's own texts, and what a newly chosen language
  // rebuilds.
  void ApplyMainCaptions();
  void LanguageChosen();

  // What the tray icons and the hot keys ask and tell.
  int Volume() const override;
  void SetVolume(int volume) override;
  int Balance() const override;
  void SetBalance(int balance) override;
  bool Silent() const override;
  void OpenVolumeControl() override;
  void TestSound() override;
  void ToggleMute() override;
  void WindowsVolume() override;
  void MultimediaControl() override;
  void DefaultTrayAction() override;

  // What the Preferences dialog asks.
  void ApplyTrayMode(TrayIconMode mode) override;
  void RedrawTray() override;
  bool RegisterHotKeyEntry(int id) override;
  void UnregisterHotKeyEntry(int id) override;
};
