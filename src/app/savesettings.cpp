/*
 * Refreshes Settings from the main form, when there is one, then writes them out.
 */
#include "app/settings.h"
#include "mainwindow/form1.h"

bool SaveSettings() {
  if (Form1) Form1->CopyLiveSettings();
  WriteSettingsFile(Settings);
  return true;
}
