#pragma once
// The on-screen level display: when the line under control changes by a hot key, the wheel or the
// held-button ramp (and, if asked for, by another program or Windows), the line's name, level,
// switch and balance appear for a moment over whatever the user looks at.

#include <string>

#include "line/linemodel.h"
#include "ui/form.h"
#include "ui/osdwindow.h"
#include "ui/timer.h"

// When and where the display appears. The main window passes these in; the options file will keep
// them.
struct TOsdSettings {
  // Changes by a hot key, the wheel over a tray icon or the held-button ramp.
  bool ShowForInput = true;
  // Changes that another program or Windows made.
  bool ShowForOtherPrograms = false;
  ui::OsdPlace Place = ui::OsdPlace::BottomCentre;
  bool operator==(const TOsdSettings&) const = default;
};

// The level as the title shows it: "50%".
std::string LevelText(int volume);
// The two channels' shares of the louder one, in percent, at a balance position (0..60, 30 the
// centre).
struct ChannelShares {
  int Left = 100;
  int Right = 100;
  bool operator==(const ChannelShares&) const = default;
};
ChannelShares SharesAt(int balance);
// The balance position as those shares: "L 100 | R 67".
std::string BalanceText(int balance);
// The balance position as -100 (all left) .. 100 (all right).
int BalanceOffset(int balance);
// What the display shows of state on line. A device's own line (connection -1) is named by the
// device; any other line (a source, a program) by its own name, with the device beside it.
ui::OsdContent OsdContentOf(const TxMixerControls& line, const TLineState& state,
                            ui::OsdContent::Kind kind);

class TLevelDisplay : public LineObserver {
 public:
  // The window and the timer are components of owner, the main window. Subscribes to line for as
  // long as it lives.
  TLevelDisplay(ui::Form& owner, TLineModel& line, const TOsdSettings& settings = {});
  ~TLevelDisplay();
  TLevelDisplay(const TLevelDisplay&) = delete;
  TLevelDisplay& operator=(const TLevelDisplay&) = delete;

  ui::OsdWindow Window;
  // Counts the time since the last change that showed the display; stopped while it is hidden.
  ui::Timer Timer;
  static constexpr unsigned TickInterval = 500;  // milliseconds
  // The display hides after this many ticks without a change that shows it: about 1.5 s.
  static constexpr int TicksShown = 3;

  const TOsdSettings& Options() const { return options_; }
  void SetOptions(const TOsdSettings& options);

  // Whether a change from source appears, as the options stand. A report counts only when
  // another program or Windows made the change, never when it is this program's write read back.
  bool Shows(LineSource source) const;
  // What showed the display last, while it is shown.
  LineSource ShownFor() const { return shownFor_; }

  // A change that shows it brings the display up, or updates it in place and counts the time
  // anew; any other change while it is shown updates what it shows.
  void LineChanged(const TLineState& state, LineSource source) override;
  // A program's line (not the one under control) changed from before to state by source: shown,
  // named by the program, as a change of the line under control would be. Until the line under
  // control shows itself again, its changes leave the program's shown.
  void ProgramChanged(const TxMixerControls& line, const TLineState& before,
                      const TLineState& state, LineSource source);
  void HideTick();
  // Names the device a hot key just made Windows' default, with the line's level beside it,
  // where changes by a hot key show.
  void ShowDevice(const std::string& name);

 private:
  void Restart();
  // The kind to show for a change from before to state.
  void ChooseKind(const TLineState& before, const TLineState& state);

  TLineModel& line_;
  TOsdSettings options_;
  // The state last told, to see whether the volume or the balance moved.
  TLineState last_;
  ui::OsdContent::Kind kind_ = ui::OsdContent::Kind::Volume;
  LineSource shownFor_ = LineSource::HotKey;
  int ticks_ = 0;
  // A program's line is shown, not the line under control.
  bool showsProgram_ = false;
};
