#pragma once
// The About box: the program's name and version, who made it, where to find it, and the
// no-warranty notice.

#include "platform/services.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/groupbox.h"
#include "ui/image.h"
#include "ui/label.h"

class TAboutForm : public ui::Form {
 public:
  explicit TAboutForm(platform::Shell& shell);
  ~TAboutForm() override;

  ui::GroupBox GroupBox1;
  ui::Image Image1;
  ui::Label Label1;
  ui::Bevel Bevel1;
  ui::Label Label2;
  ui::Label Label3;
  ui::Label Label4;
  ui::Label Label5;
  ui::Label Label7;
  ui::Label Label6;
  ui::Label Label8;
  ui::Bevel Bevel2;
  ui::Label Label9;
  ui::Button Button1;

  void Button1Click();
  void Label7Click();
  void Label8Click();

 private:
  platform::Shell& shell_;
};
