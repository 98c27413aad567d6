// The tray menu's default command, and the commands the tray icons and the hot keys run.
#include "mainwindow/mainwindow.h"

ui::MenuItem* TMainWindow::DefaultTrayItem() {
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

void TMainWindow::MarkDefaultTrayAction() {
  ui::MenuItem* chosen = DefaultTrayItem();
  if (!chosen) return;
  PopupMenu.ForEach([&](ui::MenuItem& item) { item.SetDefault(&item == chosen); });
}

void TMainWindow::DefaultTrayAction() {
  if (ui::MenuItem* item = DefaultTrayItem()) {
    if (item->OnClick) item->OnClick();
  }
}
