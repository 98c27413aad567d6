#pragma once
// The volume, balance and mute panel of the main window, with the tray menu's Mute/Select item:
// a view of the line under control. The user's moves go to the line; what the line tells is shown
// and never sent back.

#include <string>

#include "line/linemodel.h"
#include "ui/checkbox.h"
#include "ui/menu.h"
#include "ui/slider.h"

// What a screen reader says of the sliders' positions, in the language in use: the level as the
// title gives it ("60%"), and the balance as the channels' shares ("Left 100, Right 67") or
// "Centre".
std::string VolumeInWords(int volume);
std::string BalanceInWords(int balance);

class TLinePanel : public LineObserver {
 public:
  // The controls are the window's; subscribes to line for as long as it lives.
  TLinePanel(TLineModel& line, ui::Slider& volume, ui::Slider& balance, ui::CheckBox& mute,
             ui::MenuItem& muteItem);
  ~TLinePanel();
  TLinePanel(const TLinePanel&) = delete;
  TLinePanel& operator=(const TLinePanel&) = delete;

  // Positions and the box follow every change; what the line offers, the captions and the menu
  // item's check mark follow a read.
  void LineChanged(const TLineState& state, LineSource source) override;

  void VolumeSliderChange();
  void BalanceSliderChange();
  void MuteBoxClick();

 private:
  TLineModel& line_;
  ui::Slider& volume_;
  ui::Slider& balance_;
  ui::CheckBox& mute_;
  ui::MenuItem& muteItem_;
  // The controls are being set to what the line told: their change events are not the user's.
  bool showing_ = false;
};
