/*
 * Builds the main window, joins its controls and menus to their commands, and carries it through
 * start, hiding, saving and closing. The constructor only composes the parts and stores handlers;
 * StartUp, run through OnCreate, then loads the language, the skin and the chosen line and
 * switches on the tray icons and hot keys. Afterwards, news of the line and of the devices reaches
 * the window through two follower objects, which pass it to its own methods. StartedUp guards
 * saving: until StartUp has run to its end, SaveSettings does nothing.
 */
#include "mainwindow/mainwindow.h"

#include "base/trim.h"
#include "i18n/langstrings.h"
#include "mainwindow/treepictures.h"
#include "script/request.h"
#include "skins/defaultskin.h"
#include "ui/application.h"

namespace {

// The image list holds the tree's pictures first, then the built-in skin's.
constexpr int FirstSkinImage = ImageMarked + 1;

}  // namespace

// Members are built in the order the header declares them, whatever the order written here. Line
// comes before Panel, Tray and Display, which are handed it. Tray is handed Skins before Skins is
// built, so Tray's constructor may keep the reference but must not use the object yet.
TMainWindow::TMainWindow(platform::Services& services, sound::Lines& lines)
    : ui::Form("MainWindow"),
      Services(services),
      Lines(lines),
      TreeView(*this, "TreeView", {8, 24, 324, 201}),
      TestSoundButton(*this, "TestSoundButton", {180, 296, 74, 25}),
      HideButton(*this, "HideButton", {259, 296, 74, 25}),
      VolumeSlider(*this, "VolumeSlider", {8, 248, 246, 40}, 0, sound::MaxVolume, 0),
      BalanceSlider(*this, "BalanceSlider", {260, 248, 72, 41}, 0, sound::MaxBalance,
                    sound::CentreBalance),
      MuteBox(*this, "MuteBox", {8, 296, 73, 17}),
      LinesLabel(*this, "LinesLabel", {8, 8, 324, 13}),
      VolumeLabel(*this, "VolumeLabel", {8, 232, 35, 13}),
      BalanceLabel(*this, "BalanceLabel", {259, 232, 39, 13}),
      TopBevel(*this, "TopBevel", {0, 0, 339, 9}),
      ImageList(*this, "ImageList"),
      MainMenu(this, "MainMenu"),
      mnOptions(MainMenu, nullptr, "mnOptions", "Options"),
      mnPreferences(MainMenu, &mnOptions, "mnPreferences", "Preferences..."),
      mnPreferencesSeparator(MainMenu, &mnOptions, "mnPreferencesSeparator", "-"),
      mnLanguage(MainMenu, &mnOptions, "mnLanguage", "Language"),
      mnLanguageSeparator(MainMenu, &mnOptions, "mnLanguageSeparator", "-"),
      mnLaunch(MainMenu, &mnOptions, "mnLaunch", "Launch at Startup"),
      mnLaunchSeparator(MainMenu, &mnOptions, "mnLaunchSeparator", "-"),
      mnWindowsVolume(MainMenu, &mnOptions, "mnWindowsVolume", "Windows Volume Control"),
      mnMultimediaControl(MainMenu, &mnOptions, "mnMultimediaControl", "Multimedia Control Panel"),
      mnControlsSeparator(MainMenu, &mnOptions, "mnControlsSeparator", "-"),
      mnHide(MainMenu, &mnOptions, "mnHide", "Hide"),
      mnHideSeparator(MainMenu, &mnOptions, "mnHideSeparator", "-"),
      mnExit(MainMenu, &mnOptions, "mnExit", "Exit"),
      mnSkins(MainMenu, nullptr, "mnSkins", "Skins"),
      mnDefault(MainMenu, &mnSkins, "mnDefault", "Default"),
      mnHelp(MainMenu, nullptr, "mnHelp", "Help"),
      mnAbout(MainMenu, &mnHelp, "mnAbout", "About Lorvanquil..."),
      PopupMenu(this, "PopupMenu"),
      pmnOpenVolumeControl(PopupMenu, nullptr, "pmnOpenVolumeControl", "Open Volume Control"),
      pmnTestSound(PopupMenu, nullptr, "pmnTestSound", "Test Sound"),
      pmnMuteSelect(PopupMenu, nullptr, "pmnMuteSelect", "Mute"),
      pmnMuteSeparator(PopupMenu, nullptr, "pmnMuteSeparator", "-"),
      pmnOutputDevice(PopupMenu, nullptr, "pmnOutputDevice", "Output device"),
      pmnInputDevice(PopupMenu, nullptr, "pmnInputDevice", "Input device"),
      pmnDevicesSeparator(PopupMenu, nullptr, "pmnDevicesSeparator", "-"),
      pmnWindowsVolume(PopupMenu, nullptr, "pmnWindowsVolume", "Windows Volume Control"),
      pmnMultimediaControl(PopupMenu, nullptr, "pmnMultimediaControl", "Multimedia Control Panel"),
      pmnControlsSeparator(PopupMenu, nullptr, "pmnControlsSeparator", "-"),
      pmnExit(PopupMenu, nullptr, "pmnExit", "Exit"),
      RefreshMenu(this, "RefreshMenu"),
      pmnRefresh(RefreshMenu, nullptr, "pmnRefresh", "Refresh"),
      Line(lines),
      Panel(Line, VolumeSlider, BalanceSlider, MuteBox, pmnMuteSelect),
      Tray(*this, *this, Line, Skins, *services.Keys),
      Display(*this, Line, TOsdSettings()),
      Skins(*services.Skins, ImageList, FirstSkinImage, mnSkins),
      Languages(*services.Languages, mnLanguage),
      HotKeys(*services.HotKeys, *this, *this, Line),
      Front(Line, lines, services.Foreground),
      Remembered(Line, lines, Options.ProgramLevels),
      Autostart(*services.Registry, *services.Location) {
  // The constructor's body runs after Panel, Tray and Display are built, which keeps the window
  // last in the order of subscribers the header gives.
  Line.Subscribe(lineFollower_);
  // The window's parts of the news of the devices; the steps' order is the seam's.
  Lines.SubscribeDevices(deviceFollower_, sound::DeviceStep::Tree);
  // The same follower is subscribed for two steps; DevicesChanged tells them apart by news.Step.
  Lines.SubscribeDevices(deviceFollower_, sound::DeviceStep::ProgramOptions);
  Lines.SubscribeDevices(HotKeys, sound::DeviceStep::DeviceHotKeys);

  SetCaption("Lorvanquil");
  SetBorder(ui::BorderStyle::Single);
  SetBorderIcons(true, false);
  SetClientSize(339, 327);
  // Made where the settings put it, rather than moved there at the end of the start.
  SetPosition(Settings.WindowLeft, Settings.WindowTop);

  TreeView.Images = &ImageList;
  TreeView.ContextMenu = &RefreshMenu;
  TreeView.Indent = 19;
  TreeView.ShowRoot = false;
  TreeView.ReadOnly = true;
  TreeView.RightClickSelect = true;
  TreeView.HideSelection = false;
  // ImageMarked has to stay the last of these, because FirstSkinImage is reckoned as the number
  // after it.
  for (TreeImage image : {ImageRoot, ImageDevice, ImageDestination, ImageLine, ImageMarked})
    ImageList.Add([image](int size) { return DrawTreePicture(image, size); });
  // The built-in skin: the two signs, then levels 0 to 14, then the same levels silent.
  for (bool swapped : {false, true})
    ImageList.Add([swapped](int size) { return DrawSignPicture(swapped, size); });
  // Counted from the first sign as 0, level 3 is picture 2 + 3 = 5 and its silent form is 2 + 15 +
  // 3 = 20. A picture added or moved here shifts the numbers of those after it.
  for (bool muted : {false, true}) {
    for (int level = 0; level <= 14; ++level)
      ImageList.Add([level, muted](int size) { return DrawLevelPicture(level, muted, size); });
  }

  TestSoundButton.SetCaption("Test Sound");
  HideButton.SetCaption("Hide");
  MuteBox.SetCaption("Mute");
  LinesLabel.SetCaption("Select volume control to adjust (double click)");
  LinesLabel.SetAutoSize(false);
  VolumeLabel.SetCaption("Volume");
  BalanceLabel.SetCaption("Balance");
  VolumeSlider.SetCaption("Volume");
  BalanceSlider.SetCaption("Balance");
  // Hide is both the default and the cancel button, so either one hides the window and saves the
  // settings instead of ending the program.
  SetDefaultButton(&HideButton);
  SetCancelButton(&HideButton);

  mnPreferences.SetShortCut(ui::ShortCutCtrl | 'P');
  mnHide.SetShortCut(ui::ShortCutCtrl | 'H');
  // Holds only until StartUp calls MarkDefaultTrayAction.
  pmnOpenVolumeControl.SetDefault(true);

  // Front is built after HotKeys and Tray, so they are given it here and not in their
  // constructors.
  HotKeys.SetTarget(&Front);
  Tray.SetWheelTarget(&Front);
  // Only the state after the change is remembered, while the display is given both states.
  Front.OnProgramChanged = [this](const sound::ListedLine& line, const TLineState& before,
                                  const TLineState& after, LineSource source) {
    Remembered.Remember(line, after);
    Display.ProgramChanged(line, before, after, source);
  };

  // These handlers are only stored here. StartUp relies on the ones set further down, so its work
  // must not move into the constructor ahead of them.
  OnCreate = [this] { StartUp(); };
  OnClose = [this](ui::CloseAction& action) { WindowClosing(action); };
  OnHotKey = [this](std::uintptr_t id) { HotKeys.WMHotKey(id); };
  OnResumed = [this] { SystemResumed(); };
  OnRequest = [this](std::uintptr_t tag, std::string_view data) -> std::optional<ui::Form::Reply> {
    // The tag is checked before the bytes are read, so data sent under another tag never reaches
    // ScriptRequest.
    if (tag != script::RequestTag) return std::nullopt;
    return ui::Form::Reply{script::ReplyTag, ScriptRequest(data)};
  };
  TestSoundButton.OnClick = [this] { TestSound(); };
  HideButton.OnClick = [this] { HideWindow(); };
  TreeView.OnDblClick = [this] { ChooseSelectedLine(); };
  TreeView.OnKeyUp = [this](int key) { TreeKeyUp(key); };
  mnLaunch.OnClick = [this] { ToggleAutostart(); };
  mnPreferences.OnClick = [this] { OpenPreferences(); };
  mnAbout.OnClick = [this] { OpenAbout(); };
  mnWindowsVolume.OnClick = [this] { WindowsVolume(); };
  mnMultimediaControl.OnClick = [this] { MultimediaControl(); };
  mnHide.OnClick = [this] { HideWindow(); };
  mnExit.OnClick = [this] { ExitProgram(); };
  pmnOpenVolumeControl.OnClick = [this] { OpenVolumeControl(); };
  pmnTestSound.OnClick = [this] { TestSound(); };
  pmnMuteSelect.OnClick = [this] { ToggleMute(); };
  pmnWindowsVolume.OnClick = [this] { WindowsVolume(); };
  pmnMultimediaControl.OnClick = [this] { MultimediaControl(); };
  pmnExit.OnClick = [this] { ExitProgram(); };
  pmnRefresh.OnClick = [this] { RefreshLines(); };
  PopupMenu.OnPopup = [this] { BuildDeviceMenus(); };
  Tray.OptionsIcon.Menu = &PopupMenu;
  // Set before StartUp loads the first skin, so that this load too brings the tray icons up to
  // date.
  Skins.OnLoaded = [this] { Tray.UpdateTrayIcons(); };
  Languages.OnTextsChanged = [this] { ApplyMainCaptions(); };
  Languages.OnLanguageChosen = [this] { LanguageChosen(); };
}

// Lines is only a reference and Line is destroyed after lineFollower_, so both would be left
// holding observers that no longer exist. The subscriptions therefore end here, while all members
// are still alive.
TMainWindow::~TMainWindow() {
  Lines.Unsubscribe(HotKeys);
  Lines.Unsubscribe(deviceFollower_);
  Line.Unsubscribe(lineFollower_);
  Destroying();
}

// The order matters: the choice is loaded before ShowChosenLine looks for it, and the line is
// under control before its numbers are recorded and its levels restored. StartedUp comes last.
void TMainWindow::StartUp() {
  // First the language, in which even the error below is told.
  Languages.BuildLanguageMenu();
  Languages.SetLanguage(Trimmed(Settings.LanguageName.Str()));
  // Leaving here keeps StartedUp false, so closing after this error saves nothing over the user's
  // settings.
  if (Lines.DeviceCount() == 0) {
    ui::App().ShowError(LangStrings[TextId::NoSoundCard]);
    ui::App().Terminate();
    return;
  }

  Skins.BuildSkinMenus();
  Skins.LoadSkin(Settings.SkinName.Str());

  Line.LoadChoice(Settings.LineMixer, Settings.LineDestination, Settings.LineConnection,
                  Options.Line);
  ApplyDisplayOptions();
  // Programs playing already get their remembered levels before the chosen line is read.
  ApplyProgramOptions();
  Remembered.LinesListed();
  ShowChosenLine(Settings.LineMixer);
  // A saved line that does not exist is replaced in the record too.
  Settings.LineMixer = Line.CurrentLine().Mixer;
  Settings.LineDestination = Line.CurrentLine().Destination;
  Settings.LineConnection = Line.CurrentLine().Connection;

  MarkDefaultTrayAction();
  BuildDeviceMenus();

  if (Settings.LaunchAtStartup) {
    // Switched off in Windows, the entry stays off and the menu says so; the settings keep the
    // user's choice here, which the menu's command brings back.
    if (Autostart.Enable(false)) {
      mnLaunch.SetChecked(Autostart.InForce());
    } else {
      // Enable failed, so the choice is dropped from the settings. A later start from them takes
      // the Disable branch below and does not try to enable again.
      Settings.LaunchAtStartup = false;
    }
  } else if (!Autostart.Disable()) {
    // A value that may not be removed still starts the program; the menu says so.
    mnLaunch.SetChecked(true);
    // The record follows the check mark, unlike the case above, where the menu may show off while
    // the settings keep the user's choice.
    Settings.LaunchAtStartup = true;
  }

  // Comes after the skin is loaded and the line is read, since the tray icons depend on both.
  Tray.SetMode(Settings.IconMode());
  // WindowClosing undoes this with UnregisterEnabled.
  HotKeys.RegisterEnabled();

  SetPosition(Settings.WindowLeft, Settings.WindowTop);

  // Restoring writes the line: first the volume with the balance as read, then the balance.
  if (Settings.RestoreVolume) {
    // The Restore source travels with the change, so those told of it can tell it from a change
    // the user makes.
    Line.SetVolume(Settings.Volume, LineSource::Restore);
    Line.SetBalance(Settings.Balance, LineSource::Restore);
  }
  StartedUp = true;
}

// The action is left as it came, so the form's own way of closing stands. After a start that ended
// early this still runs, and SaveSettings then returns at once.
void TMainWindow::WindowClosing(ui::CloseAction&) {
  HotKeys.UnregisterEnabled();
  SaveSettings();
}

// The program goes on running while hidden, so the position and levels are saved now and do not
// wait for the window to close.
void TMainWindow::HideWindow() {
  Hide();
  SaveSettings();
}

// The values are matched to the fields by position: left, top, device, destination, connection,
// volume, balance. Two numbers swapped here could compile unnoticed. Volume and balance are taken
// from the line model, not from the sliders.
TLiveSettings TMainWindow::LiveSettings() const {
  const TxMixerControls& line = Line.CurrentLine();
  return {Left(),          Top(),         line.Mixer,    line.Destination,
          line.Connection, Line.Volume(), Line.Balance()};
}

void TMainWindow::SaveSettings() {
  if (!StartedUp) return;
  ::SaveSettings(LiveSettings(), Line.LineIdentity());
}

// Translates the options' place into the display's own type. A value outside the three cases keeps
// the bottom centre set at the start, so a new place needs a case here to take effect.
void TMainWindow::ApplyDisplayOptions() {
  ui::OsdPlace place = ui::OsdPlace::BottomCentre;
  switch (Options.Display.Place) {
    case DisplayPlace::BottomCentre:
      break;
    case DisplayPlace::TopCentre:
      place = ui::OsdPlace::TopCentre;
      break;
    case DisplayPlace::BesideTray:
      place = ui::OsdPlace::BesideTray;
      break;
  }
  Display.SetOptions({Options.Display.ShowForInput, Options.Display.ShowForOtherPrograms, place});
}

// Asked afresh on each call and not stored, because the answer can change when another driver
// takes over while the program runs.
bool TMainWindow::ProgramsOffered() {
  return Lines.IdentifiesDevices();
}

// The options themselves are left alone; only their effect is held back. With
// RememberProgramLevels on and a driver that does not identify devices, Remembered is switched
// off; once the driver can, the next call switches it on without the user choosing again.
void TMainWindow::ApplyProgramOptions() {
  const bool offered = ProgramsOffered();
  Front.Enabled = offered && Options.FrontProgram;
  Remembered.SetEnabled(offered && Options.RememberProgramLevels);
}

void TMainWindow::SystemResumed() {
  // The driver reads the devices again; what changed comes back as device news.
  Lines.SystemResumed();
}

// Called once for each step the window subscribed to, so each case does its own part only. A
// further step needs both a SubscribeDevices call in the constructor and a case here; without the
// case it falls to the default and is ignored.
void TMainWindow::DevicesChanged(const sound::News& news) {
  switch (news.Step) {
    case sound::DeviceStep::Tree:
      TreeFollowsDevices();
      break;
    case sound::DeviceStep::ProgramOptions:
      // A driver that came late (Core Audio after winmm) offers the program options from now on.
      ApplyProgramOptions();
      break;
    default:
      break;
  }
}
