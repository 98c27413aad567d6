/*
 * Builds the main window with its menus and parts, connects their events, and carries the program
 * from start to close. The constructor only assembles and wires; FormCreate, run by OnCreate,
 * loads language, skin and line, then sets up autostart, tray and hot keys, and last restores the
 * saved volume. Line holds the state of the line under control, which the panel, tray and hot keys
 * are given to work on. StartedUp joins the two ends: until FormCreate has finished, SaveSettings
 * stores nothing.
 */
#include "mainwindow/form1.h"

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/treepictures.h"
#include "skins/defaultskin.h"
#include "ui/application.h"

namespace {

// The image list holds the tree's pictures first, then the built-in skin's.
constexpr int FirstSkinImage = ImageMarked + 1;

}  // namespace

// Members are built in the order the class declares them, and many take an earlier one: a menu
// item needs its menu and parent item, Line needs AudioMixer, and Panel needs Line and the
// controls it is given.
TForm1::TForm1(platform::Services& services)
    : ui::Form("Form1"),
      Services(services),
      TreeView(*this, "TreeView", {8, 24, 324, 201}),
      Button1(*this, "Button1", {180, 296, 74, 25}),
      Button2(*this, "Button2", {259, 296, 74, 25}),
      VolumeSlider(*this, "VolumeSlider", {8, 248, 246, 40}, 0, 100, 0),
      BalanceSlider(*this, "BalanceSlider", {260, 248, 72, 41}, 0, 60, 30),
      MuteBox(*this, "MuteBox", {8, 296, 73, 17}),
      Label1(*this, "Label1", {8, 8, 324, 13}),
      Label2(*this, "Label2", {8, 232, 35, 13}),
      Label3(*this, "Label3", {259, 232, 39, 13}),
      Bevel1(*this, "Bevel1", {0, 0, 339, 9}),
      ImageList(*this, "ImageList"),
      MainMenu(this, "MainMenu"),
      Options1(MainMenu, nullptr, "Options1", "Options"),
      mnPreferences(MainMenu, &Options1, "mnPreferences", "Preferences..."),
      N1(MainMenu, &Options1, "N1", "-"),
      mnLanguage(MainMenu, &Options1, "mnLanguage", "Language"),
      N7(MainMenu, &Options1, "N7", "-"),
      mnLaunch(MainMenu, &Options1, "mnLaunch", "Launch at Startup"),
      N9(MainMenu, &Options1, "N9", "-"),
      mnWindowsVolume(MainMenu, &Options1, "mnWindowsVolume", "Windows Volume Control"),
      mnMultimediaControl(MainMenu, &Options1, "mnMultimediaControl", "Multimedia Control Panel"),
      N2(MainMenu, &Options1, "N2", "-"),
      mnHide(MainMenu, &Options1, "mnHide", "Hide"),
      N3(MainMenu, &Options1, "N3", "-"),
      mnExit(MainMenu, &Options1, "mnExit", "Exit"),
      mnSkins(MainMenu, nullptr, "mnSkins", "Skins"),
      mnDefault(MainMenu, &mnSkins, "mnDefault", "Default"),
      Help1(MainMenu, nullptr, "Help1", "Help"),
      mnAbout(MainMenu, &Help1, "mnAbout", "About Lorvanquil..."),
      PopupMenu(this, "PopupMenu"),
      pmnOpenVolumeControl(PopupMenu, nullptr, "pmnOpenVolumeControl", "Open Volume Control"),
      pmnTestSound(PopupMenu, nullptr, "pmnTestSound", "Test Sound"),
      pmnMuteSelect(PopupMenu, nullptr, "pmnMuteSelect", "Mute"),
      N4(PopupMenu, nullptr, "N4", "-"),
      pmnWindowsVolume(PopupMenu, nullptr, "pmnWindowsVolume", "Windows Volume Control"),
      pmnMultimediaControl(PopupMenu, nullptr, "pmnMultimediaControl", "Multimedia Control Panel"),
      N6(PopupMenu, nullptr, "N6", "-"),
      pmnExit(PopupMenu, nullptr, "pmnExit", "Exit"),
      RefreshMenu(this, "RefreshMenu"),
      pmnRefresh(RefreshMenu, nullptr, "pmnRefresh", "Refresh"),
      AudioMixer(this, "AudioMixer", *services.Mixer),
      Line(AudioMixer),
      Panel(Line, VolumeSlider, BalanceSlider, MuteBox, pmnMuteSelect),
      Tray(*this, *this, Line, Skins, *services.Keys),
      Skins(*services.Skins, ImageList, FirstSkinImage, mnSkins),
      Languages(*services.Languages, mnLanguage),
      HotKeys(*services.HotKeys, *this, *this, Line) {
  // The model keeps a plain pointer to the window, so the destructor has to take it back.
  Line.Subscribe(*this);
  // As stored with the form: device 0 once more, after the component opened it itself.
  AudioMixer.SetMixerId(0);

  SetCaption("Lorvanquil");
  SetBorder(ui::BorderStyle::Single);
  SetBorderIcons(true, false);
  SetClientSize(339, 327);

  TreeView.Images = &ImageList;
  TreeView.ContextMenu = &RefreshMenu;
  TreeView.Indent = 19;
  TreeView.ShowRoot = false;
  TreeView.ReadOnly = true;
  TreeView.RightClickSelect = true;
  TreeView.HideSelection = false;
  // Pictures are found by index, so the order of adding is fixed: ImageMarked must be the last
  // tree picture for FirstSkinImage to point at the first sign. The drawing functions copy their
  // loop values, since they may be called after the loop has moved on.
  for (TreeImage image : {ImageRoot, ImageDevice, ImageDestination, ImageLine, ImageMarked})
    ImageList.Add([image](int size) { return DrawTreePicture(image, size); });
  // The built-in skin: the two signs, then levels 0 to 14, then the same levels silent.
  for (bool swapped : {false, true})
    ImageList.Add([swapped](int size) { return DrawSignPicture(swapped, size); });
  // Counted from FirstSkinImage, the signs take 0 and 1, the levels 2 to 16 and the silent levels
  // 17 to 31; silent level 14 is 2 + 15 + 14 = 31.
  for (bool muted : {false, true}) {
    for (int level = 0; level <= 14; ++level)
      ImageList.Add([level, muted](int size) { return DrawLevelPicture(level, muted, size); });
  }

  // These English captions stand until OnTextsChanged runs ApplyMainCaptions.
  Button1.SetCaption("Test Sound");
  Button2.SetCaption("Hide");
  MuteBox.SetCaption("Mute");
  Label1.SetCaption("Select volume control to adjust (double click)");
  Label1.SetAutoSize(false);
  Label2.SetCaption("Volume");
  Label3.SetCaption("Balance");
  SetDefaultButton(&Button2);
  SetCancelButton(&Button2);

  mnPreferences.SetShortCut(ui::ShortCutCtrl | 'P');
  mnHide.SetShortCut(ui::ShortCutCtrl | 'H');
  pmnOpenVolumeControl.SetDefault(true);

  OnCreate = [this] { FormCreate(); };
  OnClose = [this](ui::CloseAction& action) { FormClose(action); };
  OnHotKey = [this](std::uintptr_t id) { HotKeys.WMHotKey(id); };
  Button1.OnClick = [this] { pmnTestSoundClick(); };
  Button2.OnClick = [this] { Button2Click(); };
  TreeView.OnDblClick = [this] { TreeViewDblClick(); };
  TreeView.OnKeyUp = [this](int key) { TreeViewKeyUp(key); };
  mnLaunch.OnClick = [this] { mnLaunchClick(); };
  mnPreferences.OnClick = [this] { mnPreferencesClick(); };
  mnAbout.OnClick = [this] { mnAboutClick(); };
  mnWindowsVolume.OnClick = [this] { pmnWindowsVolumeClick(); };
  mnMultimediaControl.OnClick = [this] { pmnMultimediaControlClick(); };
  // Shares the button's handler, so hiding from the menu saves the settings too.
  mnHide.OnClick = [this] { Button2Click(); };
  mnExit.OnClick = [this] { pmnExitClick(); };
  pmnOpenVolumeControl.OnClick = [this] { pmnOpenVolumeControlClick(); };
  pmnTestSound.OnClick = [this] { pmnTestSoundClick(); };
  pmnMuteSelect.OnClick = [this] { pmnMuteSelectClick(); };
  pmnWindowsVolume.OnClick = [this] { pmnWindowsVolumeClick(); };
  pmnMultimediaControl.OnClick = [this] { pmnMultimediaControlClick(); };
  pmnExit.OnClick = [this] { pmnExitClick(); };
  pmnRefresh.OnClick = [this] { pmnRefreshClick(); };
  Tray.Tray1.Menu = &PopupMenu;
  // Connected after SetMixerId above, so opening the first device cannot call the handler on a
  // window still being put together.
  AudioMixer.OnDevicesChange = [this](mixer::TAudioMixer&) { AudioMixerDevicesChange(); };
  // These callbacks must be in place before FormCreate, whose loading of the language and the skin
  // relies on them to update the captions and the tray icons.
  Skins.OnLoaded = [this] { Tray.UpdateTrayIcons(); };
  Languages.OnTextsChanged = [this] { ApplyMainCaptions(); };
  Languages.OnLanguageChosen = [this] { LanguageChosen(); };
}

TForm1::~TForm1() {
  Line.Unsubscribe(*this);
  Destroying();
}

void TForm1::FormCreate() {
  // Leaving here keeps StartedUp false, so closing does not overwrite the saved settings with
  // those of a window that never had a line.
  if (AudioMixer.DeviceCount() == 0) {
    ui::App().ShowError("Lorvanquil: Error - No Sound Card Detected!");
    ui::App().Terminate();
    return;
  }

  Languages.BuildLanguageMenu();
  Languages.SetLanguage(Trimmed(Settings.LanguageName.Str()));
  Skins.BuildSkinMenus();
  Skins.LoadSkin(Settings.SkinName.Str());

  // The saved numbers must be taken before the assignments below replace them with those of the
  // line really under control.
  Line.LoadChoice(Settings.LineMixer, Settings.LineDestination, Settings.LineConnection,
                  LoadLineIdentity());
  ShowChosenLine(Settings.LineMixer);
  // A saved line that does not exist is replaced in the record too.
  Settings.LineMixer = Line.CurrentLine().Mixer;
  Settings.LineDestination = Line.CurrentLine().Destination;
  Settings.LineConnection = Line.CurrentLine().Connection;

  MarkDefaultTrayAction();

  if (Settings.LaunchAtStartup) {
    // Setting and check mark follow what could be done, not what was asked: a failed enabling
    // turns the setting off without a message, and a failed removal turns it on.
    if (EnableAutostart()) {
      mnLaunch.SetChecked(true);
    } else {
      Settings.LaunchAtStartup = false;
    }
  } else if (!DisableAutostart()) {
    // A value that may not be removed still starts the program; the menu says so.
    mnLaunch.SetChecked(true);
    Settings.LaunchAtStartup = true;
  }

  Tray.SetMode(Settings.IconMode());
  HotKeys.RegisterEnabled();

  SetPosition(Settings.WindowLeft, Settings.WindowTop);

  // Restoring writes the line: first the volume with the balance as read, then the balance.
  if (Settings.RestoreVolume) {
    // Needs the line already under control. With 40 and 20 saved and the line read at 70 and 30,
    // the volume step asks for 40 with 30, and the balance step then for 40 with 20.
    Line.SetVolume(Settings.Volume, LineSource::Restore);
    Line.SetBalance(Settings.Balance, LineSource::Restore);
  }
  // Set last, so that a save requested during the start cannot store half-loaded values.
  StartedUp = true;
}

void TForm1::FormClose(ui::CloseAction&) {
  HotKeys.UnregisterEnabled();
  SaveSettings();
}

void TForm1::Button2Click() {
  Hide();
  // Hiding may be the last thing the user does with the window for a long time, so the state is
  // stored here as well as on closing.
  SaveSettings();
}

// Filled by position: the order must match the fields of TLiveSettings, and a swap of two numbers
// would still compile. Position and levels come from the window and the line, not from Settings,
// which may be older.
TLiveSettings TForm1::LiveSettings() const {
  const TxMixerControls& line = Line.CurrentLine();
  return {Left(),          Top(),         line.Mixer,    line.Destination,
          line.Connection, Line.Volume(), Line.Balance()};
}

// Inside this method the plain name means the method itself, so the call to the free function
// needs its leading colons.
void TForm1::SaveSettings() {
  if (!StartedUp) return;
  ::SaveSettings(LiveSettings(), Line.LineIdentity());
}
