// The tray menu's default command, and the commands the tray icons and the hot keys run.
#include "mainwindow/form1.h"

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

void TForm1::OpenVolumeControl() {
  pmnOpenVolumeControlClick();
}

void TForm1::TestSound() {
  pmnTestSoundClick();
}

void TForm1::WindowsVolume() {
  pmnWindowsVolumeClick();
}

void TForm1::MultimediaControl() {
  pmnMultimediaControlClick();
}

void TForm1::DefaultTrayAction() {
  if (ui::MenuItem* item = DefaultTrayItem()) {
    if (item->OnClick) item->OnClick();
  }
}
