#pragma once
// The main window: the line tree, the volume/balance/mute panel and the menus, composed with the
// parts that own the rest (the line model, the tray icons and their ramp, the hot keys, the skin
// set, the language menu). Hidden at start, shown on request, closed to end the program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "autostart/autostart.h"
#include "i18n/languagemenu.h"
#include "line/frontprogram.h"
#include "line/linemodel.h"
#include "line/programlevels.h"
#include "mainwindow/panel.h"
#include "osd/leveldisplay.h"
#include "platform/services.h"
#include "prefs/preferenceshost.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "skins/skinset.h"
#include "sound/lines.h"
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

class TMainWindow : public ui::Form, public TrayHost, public PreferencesHost {
 public:
  // The sound devices and their lines are reached through lines alone.
  TMainWindow(platform::Services& services, sound::Lines& lines);
  ~TMainWindow() override;

  platform::Services& Services;
  sound::Lines& Lines;

  // Controls, the first six in tab order.
  ui::TreeView TreeView;
  ui::Button TestSoundButton;
  ui::Button HideButton;
  ui::Slider VolumeSlider;
  ui::Slider BalanceSlider;
  ui::CheckBox MuteBox;
  ui::Label LinesLabel;
  ui::Label VolumeLabel;
  ui::Label BalanceLabel;
  ui::Bevel TopBevel;

  ui::ImageList ImageList;

  ui::MainMenu MainMenu;
  ui::MenuItem mnOptions;
  ui::MenuItem mnPreferences;
  ui::MenuItem mnPreferencesSeparator;
  ui::MenuItem mnLanguage;
  ui::MenuItem mnLanguageSeparator;
  ui::MenuItem mnLaunch;
  ui::MenuItem mnLaunchSeparator;
  ui::MenuItem mnWindowsVolume;
  ui::MenuItem mnMultimediaControl;
  ui::MenuItem mnControlsSeparator;
  ui::MenuItem mnHide;
  ui::MenuItem mnHideSeparator;
  ui::MenuItem mnExit;
  ui::MenuItem mnSkins;
  ui::MenuItem mnDefault;
  ui::MenuItem mnHelp;
  ui::MenuItem mnAbout;

  ui::PopupMenu PopupMenu;
  ui::MenuItem pmnOpenVolumeControl;
  ui::MenuItem pmnTestSound;
  ui::MenuItem pmnMuteSelect;
  ui::MenuItem pmnMuteSeparator;
  // Windows' default output and input, filled each time the menu opens; absent under winmm.
  ui::MenuItem pmnOutputDevice;
  ui::MenuItem pmnInputDevice;
  ui::MenuItem pmnDevicesSeparator;
  ui::MenuItem pmnWindowsVolume;
  ui::MenuItem pmnMultimediaControl;
  ui::MenuItem pmnControlsSeparator;
  ui::MenuItem pmnExit;

  ui::PopupMenu RefreshMenu;
  ui::MenuItem pmnRefresh;

  // The line under control, its values and the user's choice. Its subscribers are told in this
  // order: the panel, the tray icons, the on-screen display, the window's title and the tray hint.
  TLineModel Line;
  TLinePanel Panel;
  // OptionsIcon, AdjustIcon and the ramp's Timer.
  TTrayIcons Tray;
  // The on-screen level display, with the defaults until the options file fills them.
  TLevelDisplay Display;

  TSkinSet Skins;
  TLanguageMenu Languages;
  THotKeys HotKeys;
  // Where the hot keys and the wheel send their changes (the program in front, when asked for),
  // and the programs' remembered levels, kept in Options.ProgramLevels.
  TFrontProgram Front;
  TProgramLevels Remembered;
  // Launch at Startup: the Run value and Windows' switch of it.
  TAutostart Autostart;

  // Start-up and shutdown. StartedUp is set when StartUp has set everything up: before that
  // nothing is saved, for a start-up error box may be open when the session ends, and the live
  // values are not yet the user's.
  bool StartedUp = false;
  void StartUp();
  void WindowClosing(ui::CloseAction& action);
  void HideWindow();
  void SaveSettings() override;
  void ApplyDisplayOptions() override;
  bool ProgramsOffered() override;
  void ApplyProgramOptions() override;
  // The system woke from sleep: the sound devices may have been reset meanwhile.
  void SystemResumed();

  // The line tree. A node as a reading of the devices wants it: Key is what it stands for.
  struct TreeEntry {
    std::string Key;
    std::string Text;
    int Image = 0;
    std::int32_t Data = 0;
    std::vector<TreeEntry> Children;
  };
  // The tree made anew with the root open.
  void BuildMixerTree();
  ui::TreeNode* FindMarkedNode() const;
  void ChooseSelectedLine();
  // Puts line under control as a double click on its node does.
  void ChooseLine(const sound::ListedLine& line);
  void TreeKeyUp(int key);
  void RefreshLines();

  // A request of the console companion, as it arrived; the reply's bytes. Nothing changes when
  // the request cannot be read or names no command.
  std::string ScriptRequest(std::string_view bytes);

  // Commands.
  void ToggleMute();
  void ExitProgram();
  void OpenPreferences();
  void OpenAbout();

  // Windows' default devices.
  bool CanSwitchDevices() override;
  void NextDevice(bool capture) override;

  // The tray menu.
  void MarkDefaultTrayAction() override;

  // What the tray icons and the hot keys run.
  void OpenVolumeControl() override;
  void TestSound() override;
  void WindowsVolume() override;
  void MultimediaControl() override;
  void DefaultTrayAction() override;

  // What the Preferences dialog asks.
  void ApplyTrayMode(TrayIconMode mode) override;
  void RedrawTray() override;
  bool RegisterHotKeyEntry(int id) override;
  void UnregisterHotKeyEntry(int id) override;
  std::vector<KnownDevice> PresentDevices() override;
  // Over lines under the device rules, every present device comes down to its cap; other lines
  // (a test's own) have no rules to hold.
  void ApplyDeviceRules() override;

 private:
  // Finds the chosen line among the devices listed now and puts it under control, with the tree
  // rebuilt and the line read. recordMixer is the device number of a choice without identity.
  void ShowChosenLine(std::int32_t recordMixer);
  // News of the devices: the window's steps (the tree, the program options), each in its file.
  void DevicesChanged(const sound::News& news);
  void TreeFollowsDevices();
  // The window's live values: position, line, volume and balance.
  TLiveSettings LiveSettings() const;
  // Every device with its destinations and lines.
  TreeEntry ReadMixerTree();
  // The tree made like a new reading by adding, removing and renaming nodes; the nodes added.
  std::vector<ui::TreeNode*> UpdateMixerTree();
  // The tree made anew, the way to line open and line marked and selected.
  void RefreshMixerTree(const sound::ListedLine& line);
  void ClearLineMarker();
  // The node of a line; null when the tree has none.
  ui::TreeNode* LineNode(const sound::ListedLine& line) const;
  // The line of the selected node as the tree listed it; none for a node that is no line.
  std::optional<sound::ListedLine> SelectedLine() const;
  // The title and the tray hint show what the line reports.
  void LineChanged(const TLineState& state, LineSource source);
  void UpdateTitleAndHint();
  // Windows' default devices: the tray menu's lists, a choice from them (an endpoint gone since
  // the menu opened changes nothing), and the hot keys' next device, named on the display.
  void BuildDeviceMenus();
  // True when the device is Windows' default now.
  bool ChooseDevice(const std::string& id, sound::Flow flow);
  // The tray menu command that DoubleClickAction names, or null outside 0..4.
  ui::MenuItem* DefaultTrayItem();
  // Languages: the captions of the window's own texts, and what a newly chosen language
  // rebuilds.
  void ApplyMainCaptions();
  void LanguageChosen();
  void PlayTestSound();
  void ToggleAutostart();

  // The devices and lines as the tree shows them now.
  std::vector<sound::ListedDevice> listed_;

  // The window's subscriptions, handed to its own handlers.
  struct LineFollower : LineObserver {
    explicit LineFollower(TMainWindow& window) : Window(window) {}
    void LineChanged(const TLineState& state, LineSource source) override {
      Window.LineChanged(state, source);
    }
    TMainWindow& Window;
  } lineFollower_{*this};
  struct DeviceFollower : sound::LinesObserver {
    explicit DeviceFollower(TMainWindow& window) : Window(window) {}
    void LinesChanged(const sound::News& news) override { Window.DevicesChanged(news); }
    TMainWindow& Window;
  } deviceFollower_{*this};
};
