#include "tray/trayicons.h"

#include <cmath>

namespace {

// Volume 0..100 to the picture level 0..14, the nearest with halves to the even neighbour.
int LevelOf(int volume) {
  return static_cast<int>(std::nearbyint(volume * 14.0 / sound::MaxVolume));
}

}  // namespace

int TWheelNotches::Add(int delta) {
  // Different signs: the turn changed direction.
  if ((delta < 0 && rest_ > 0) || (delta > 0 && rest_ < 0)) rest_ = 0;
  const long long total = static_cast<long long>(rest_) + delta;
  const long long notches = total / ui::WheelNotch;  // towards zero: the rest keeps the sign
  rest_ = static_cast<int>(total % ui::WheelNotch);
  return static_cast<int>(notches);
}

bool ShowsOptionsIcon(TrayIconMode mode) {
  return mode == TrayIconMode::Classic || mode == TrayIconMode::SingleOptions;
}

bool ShowsAdjustIcon(TrayIconMode mode) {
  return mode == TrayIconMode::Classic || mode == TrayIconMode::SingleAdjust;
}

TTrayIcons::TTrayIcons(ui::Form& owner, TrayHost& host, TLineModel& line, const TSkinSet& skins,
                       platform::KeyState& keys)
    : OptionsIcon(owner, "OptionsIcon"),
      AdjustIcon(owner, "AdjustIcon"),
      Timer(owner, "Timer", 100),
      host_(host),
      line_(line),
      skins_(skins),
      keys_(keys) {
  AdjustIcon.SetHint("Adjust volume - Left/Right mouse button");
  AdjustIcon.OnMouseDown = [this](ui::MouseButton button) { AdjustIconMouseDown(button); };
  AdjustIcon.OnMouseUp = [this](ui::MouseButton button) { AdjustIconMouseUp(button); };
  AdjustIcon.OnKeyClick = [this](ui::MouseButton button) { AdjustIconKeyClick(button); };
  for (ui::TrayIcon* tray : {&OptionsIcon, &AdjustIcon}) {
    tray->OnWheel = [this](int delta) { TrayWheel(delta); };
    tray->OnMouseLeave = [this] { TrayMouseLeave(); };
  }
  Timer.OnTimer = [this] { RampTick(); };
  // The timer only does something while a ramp runs; until then it need not wake the process.
  Timer.SetResting(true);
  line_.Subscribe(*this);
}

TTrayIcons::~TTrayIcons() {
  line_.Unsubscribe(*this);
}

void TTrayIcons::SetMode(TrayIconMode mode) {
  OptionsIcon.SetActive(false);
  AdjustIcon.SetActive(false);
  OptionsIcon.SetActive(ShowsOptionsIcon(mode));
  AdjustIcon.SetActive(ShowsAdjustIcon(mode));
}

void TTrayIcons::LineChanged(const TLineState&, LineSource source) {
  if (IsRead(source)) UpdateTrayIcons();
}

void TTrayIcons::UpdateTrayIcons() {
  int level = LevelOf(line_.Volume());
  if (line_.Silent()) level += 15;
  const ui::Icon& sign = skins_.Sign(Settings.SwapButtons);
  // With the adjustment icon alone, it is the one that shows the level.
  if (Settings.IconMode() == TrayIconMode::SingleAdjust) {
    AdjustIcon.SetIcon(skins_.Level(level));
    OptionsIcon.SetIcon(sign);
  } else {
    OptionsIcon.SetIcon(skins_.Level(level));
    AdjustIcon.SetIcon(sign);
  }
}

void TTrayIcons::AdjustIconMouseDown(ui::MouseButton button) {
  endedByTick_ = false;
  const bool left = button == ui::MouseButton::Left;
  const TrayIconMode mode = Settings.IconMode();
  if (left && keys_.ShiftDown() && mode != TrayIconMode::Classic) {
    host_.OpenVolumeControl();
    return;
  }
  if (left && keys_.CtrlDown() && mode == TrayIconMode::SingleAdjust) {
    host_.DefaultTrayAction();
    return;
  }
  held_ = button;
  MouseStep = Settings.VolumeStep;
  if (Settings.SwapButtons) MouseStep = -MouseStep;
  if (button == ui::MouseButton::Right) MouseStep = -MouseStep;
  Timer.SetResting(MouseStep == 0);
}

void TTrayIcons::AdjustIconMouseUp(ui::MouseButton) {
  if (endedByTick_) {
    endedByTick_ = false;
    return;
  }
  MouseStep = 0;
  Timer.SetResting(true);
  if (Settings.PlaySound) host_.TestSound();
}

void TTrayIcons::AdjustIconKeyClick(ui::MouseButton button) {
  // A ramp of the mouse's runs: the key adds nothing to it.
  if (MouseStep != 0) return;
  AdjustIconMouseDown(button);
  // Zero when the press opened the window or ran the double-click action instead.
  if (MouseStep != 0) line_.SetVolume(line_.Volume() + MouseStep, LineSource::Ramp);
  AdjustIconMouseUp(button);
}

void TTrayIcons::RampTick() {
  if (MouseStep == 0) return;
  // The shell may never deliver the release: let go off the icon, or a shell that sends the
  // press only at release. Without the button held, the ramp would run to the end.
  if (!keys_.ButtonDown(held_)) {
    AdjustIconMouseUp(held_);
    endedByTick_ = true;
    return;
  }
  // A tick that would pass an end of the range goes to that end and ends the ramp.
  if (line_.Volume() + MouseStep > sound::MaxVolume) {
    line_.SetVolume(sound::MaxVolume, LineSource::Ramp);
    MouseStep = 0;
  }
  if (line_.Volume() + MouseStep < 0) {
    line_.SetVolume(0, LineSource::Ramp);
    MouseStep = 0;
  }
  const int next = line_.Volume() + MouseStep;
  if (next >= 0 && next <= sound::MaxVolume) line_.SetVolume(next, LineSource::Ramp);
  // A cap on the device is an end of the range too: nothing is left to tick for.
  if (MouseStep > 0 && line_.Volume() >= line_.VolumeCap()) MouseStep = 0;
  Timer.SetResting(MouseStep == 0);
}

void TTrayIcons::TrayWheel(int delta) {
  const int notches = Wheel.Add(delta);
  LineControl& line = target_ ? *target_ : static_cast<LineControl&>(line_);
  line.StepVolume(notches, LineSource::Wheel);
}

void TTrayIcons::TrayMouseLeave() {
  Wheel.Forget();
}
