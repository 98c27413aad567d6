#include "mainwindow/form1.h"

#include "app/settings.h"
#include "ui/application.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(platform::Services& services)
    : ui::Form("Form1"),
      Services(services),
      Button1(*this, "Button1", {180, 296, 74, 25}),
      Button2(*this, "Button2", {259, 296, 74, 25}),
      Label1(*this, "Label1", {8, 8, 324, 13}),
      Label2(*this, "Label2", {8, 232, 35, 13}),
      Label3(*this, "Label3", {259, 232, 39, 13}),
      Bevel1(*this, "Bevel1", {0, 0, 339, 9}),
      Timer(*this, "Timer", 100),
      AudioMixer(this, "AudioMixer", *services.Mixer) {
  // As stored with the form: device 0 once more, after the component opened it itself.
  AudioMixer.SetMixerId(0);

  SetCaption("Lorvanquil");
  SetBorder(ui::BorderStyle::Single);
  SetBorderIcons(true, false);
  SetClientSize(339, 327);

  Button1.SetCaption("Test Sound");
  Button2.SetCaption("Hide");
  Label1.SetCaption("Select volume control to adjust (double click)");
  Label1.SetAutoSize(false);
  Label2.SetCaption("Volume");
  Label3.SetCaption("Balance");
  SetDefaultButton(&Button2);
  SetCancelButton(&Button2);

  OnCreate = [this] { FormCreate(); };
  OnClose = [this](ui::CloseAction& action) { FormClose(action); };
  OnDestroy = [this] { FormDestroy(); };
  Button2.OnClick = [this] { Button2Click(); };
  Timer.OnTimer = [this] { TimerTimer(); };

  Form1 = this;
}

TForm1::~TForm1() {
  Destroying();
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
  if (AudioMixer.DeviceCount() == 0) {
    ui::App().ShowError("Lorvanquil: Error - No Sound Card Detected!");
    ui::App().Terminate();
    return;
  }
  SetPosition(Settings.WindowLeft, Settings.WindowTop);
}

void TForm1::FormClose(ui::CloseAction&) {
  SaveSettings();
}

void TForm1::FormDestroy() {}

void TForm1::Button2Click() {
  Hide();
  SaveSettings();
}

// The tray ramp runs on this tick; with no ramp there is nothing to do.
void TForm1::TimerTimer() {}

void TForm1::CopyLiveSettings() {
  Settings.WindowLeft = Left();
  Settings.WindowTop = Top();
}
