#pragma once

#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/timer.h"
#include "win32/formpeer.h"

namespace win32 {

class ButtonPeer : public ControlPeer {
 public:
  ButtonPeer(ui::Button& button, FormPeer& form);
  void Command(WORD code) override;

 private:
  void ApplyState() override;
  ui::Button& button_;
};

class LabelPeer : public ControlPeer {
 public:
  LabelPeer(ui::Label& label, FormPeer& form);
  void Command(WORD code) override;
  HBRUSH StaticColours(HDC dc) override;
  bool SetOwnCursor() override;

 private:
  RECT Placement() const override;
  bool Underlined() const override { return label_.Link(); }
  ui::Label& label_;
};

class BevelPeer : public ControlPeer {
 public:
  BevelPeer(ui::Bevel& bevel, FormPeer& form);

 private:
  RECT Placement() const override;
};

class TimerPeer : public NativePeer {
 public:
  TimerPeer(ui::Timer& timer, FormPeer& form);
  ~TimerPeer() override;
  void Changed() override;
  HWND Handle() const override { return form_.Handle(); }

 private:
  void Stop();
  void Ticked();
  ui::Timer& timer_;
  FormPeer& form_;
  UINT_PTR id_ = 0;
  unsigned interval_ = 0;
  // When the period grid started (0: not started); a resting timer keeps it.
  ULONGLONG origin_ = 0;
  // The first tick after a rest comes after less than a period; the ones after it do not.
  bool aligning_ = false;
};

}  // namespace win32
