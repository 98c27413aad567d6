#pragma once
// The main window: hidden at start, shown on request, closed to end the program.

#include "mixer/audiomixer.h"
#include "platform/services.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/timer.h"

class TForm1 : public ui::Form {
 public:
  explicit TForm1(platform::Services& services);
  ~TForm1() override;

  platform::Services& Services;

  ui::Button Button1;
  ui::Button Button2;
  ui::Label Label1;
  ui::Label Label2;
  ui::Label Label3;
  ui::Bevel Bevel1;
  ui::Timer Timer;
  mixer::TAudioMixer AudioMixer;

  void FormCreate();
  void FormClose(ui::CloseAction& action);
  void FormDestroy();
  void Button2Click();
  void TimerTimer();

  // Puts the window's live values (position, and what later panels own) into Settings.
  void CopyLiveSettings();
};

// The main window of the running program; null before it exists and after it is gone.
extern TForm1* Form1;
