// The tray pictures, the double-click action and the volume ramp of a held mouse button.
#include <cmath>

#include "app/settings.h"
#include "mainwindow/form1.h"

std::int32_t MouseStep = 0;

namespace {

// Volume 0..100 to the picture level 0..14, the nearest with halves to the even neighbour.
int LevelOf(int volume) {
  return static_cast<int>(std::nearbyint(volume * 14 / 100.0));
}

const ui::Icon& IconAt(const std::vector<ui::Icon>& icons, std::size_t index) {
  // A skin always leaves the lists complete; an empty picture stands in otherwise.
  static const ui::Icon none;
  return index < icons.size() ? icons[index] : none;
}

}  // namespace

void TForm1::UpdateTrayIcons() {
  int level = LevelOf(VolumeSlider.Value());
  const bool silent =
      (MuteBox.Tag == 0 && MuteBox.Checked()) || (MuteBox.Tag == 1 && !MuteBox.Checked());
  if (silent) level += 15;
  const std::size_t sign = Settings.SwapButtons ? 1 : 0;
  const auto levelIndex = static_cast<std::size_t>(level);
  if (Settings.TrayMode == 2) {
    Tray2.SetIcon(IconAt(Tray1.Icons, levelIndex));
    Tray1.SetIcon(IconAt(Tray2.Icons, sign));
  } else {
    Tray1.SetIcon(IconAt(Tray1.Icons, levelIndex));
    Tray2.SetIcon(IconAt(Tray2.Icons, sign));
  }
}

ui::MenuItem* TForm1::DefaultTrayItem() {
  switch (Settings.DoubleClickAction) {
    case 0:
      return &pmnOpenVolumeControl;
    case 1:
      return &pmnTestSound;
    case 2:
      return &pmnMuteSelect;
    case 3:
      return &pmnWindowsVolume;
    case 4:
      return &pmnMultimediaControl;
    default:
      return nullptr;
  }
}

void TForm1::MarkDefaultTrayAction() {
  ui::MenuItem* chosen = DefaultTrayItem();
  if (!chosen) return;
  PopupMenu.ForEach([&](ui::MenuItem& item) { item.SetDefault(&item == chosen); });
}

void TForm1::Tray2MouseDown(ui::MouseButton button) {
  const bool left = button == ui::MouseButton::Left;
  if (left && Services.Keys->ShiftDown() && Settings.TrayMode != 1) {
    pmnOpenVolumeControlClick();
    return;
  }
  if (left && Services.Keys->CtrlDown() && Settings.TrayMode == 2) {
    if (ui::MenuItem* item = DefaultTrayItem()) {
      if (item->OnClick) item->OnClick();
    }
    return;
  }
  MouseStep = Settings.VolumeStep;
  if (Settings.SwapButtons) MouseStep = -MouseStep;
  if (button == ui::MouseButton::Right) MouseStep = -MouseStep;
  Timer.SetResting(MouseStep == 0);
}

void TForm1::Tray2MouseUp(ui::MouseButton) {
  MouseStep = 0;
  Timer.SetResting(true);
  if (Settings.PlaySound) PlayTestSound();
}

void TForm1::TimerTimer() {
  if (MouseStep == 0) return;
  if (VolumeSlider.Value() + MouseStep > 100) {
    VolumeSlider.SetValue(100);
    MouseStep = 0;
  }
  if (VolumeSlider.Value() + MouseStep < 0) {
    VolumeSlider.SetValue(0);
    MouseStep = 0;
  }
  const int next = VolumeSlider.Value() + MouseStep;
  if (next >= 0 && next <= 100) VolumeSlider.SetValue(next);
  Timer.SetResting(MouseStep == 0);
}
