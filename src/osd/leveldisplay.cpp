/*
 * Turns changes of a line into what the on-screen window shows, and hides it again after a few
 * timer ticks. The free functions work out texts and percentages from clamped positions. In
 * TLevelDisplay a change passes Shows, ChooseKind picks volume or balance by comparing the states
 * before and after, and Restart begins the count that HideTick ends. showsProgram_ records whose
 * line is up, so that changes of the line under control do not overwrite a program's.
 */
#include "osd/leveldisplay.h"

#include <algorithm>

#include "sound/lines.h"

namespace {

using sound::MaxBalance;
constexpr int Centre = sound::CentreBalance;

// Rounded to the nearest, halves away from zero.
int Divide(int numerator, int denominator) {
  // Integer division cuts toward zero, so half is added to the magnitude and the sign put back:
  // 200 / 30 gives 215 / 30 = 7, and -200 gives -7. The denominator must be positive.
  const int half = denominator / 2;
  return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

}  // namespace

std::string LevelText(int volume) {
  return std::to_string(std::clamp(volume, 0, sound::MaxVolume)) + "%";
}

ChannelShares SharesAt(int balance) {
  const int held = std::clamp(balance, 0, MaxBalance);
  // The softer channel sounds at (30 - k) / 30 of the louder, as the level arithmetic writes it.
  const int k = held <= Centre ? Centre - held : held - Centre;
  // At balance 20, k is 10 and the softer side gets 2000 / 30, rounded to 67: left 100, right 67.
  // At the centre k is 0 and both get 100; at 0 the right gets 0.
  const int softer = Divide(100 * (Centre - k), Centre);
  return {held <= Centre ? 100 : softer, held >= Centre ? 100 : softer};
}

std::string BalanceText(int balance) {
  const ChannelShares shares = SharesAt(balance);
  return "L " + std::to_string(shares.Left) + " | R " + std::to_string(shares.Right);
}

// Balance 45 gives 1500 / 30 = 50; balance 20 gives -1000 / 30, rounded to -33.
int BalanceOffset(int balance) {
  return Divide((std::clamp(balance, 0, MaxBalance) - Centre) * 100, Centre);
}

ui::OsdContent OsdContentOf(const TxMixerControls& line, const TLineState& state,
                            ui::OsdContent::Kind kind) {
  ui::OsdContent content;
  content.Shows = kind;
  // A connection without a name also falls back to the mixer's, and Detail then stays empty so the
  // name does not appear twice.
  if (line.Connection < 0 || line.ConnectionName.empty()) {
    content.Title = line.MixerName;
  } else {
    content.Title = line.ConnectionName;
    content.Detail = line.MixerName;
  }
  content.Volume = std::clamp(state.Volume, 0, sound::MaxVolume);
  content.Silent = state.Silent();
  content.Balance = BalanceOffset(state.Balance);
  content.Value =
      kind == ui::OsdContent::Kind::Balance ? BalanceText(state.Balance) : LevelText(state.Volume);
  return content;
}

TLevelDisplay::TLevelDisplay(ui::Form& owner, TLineModel& line, const TOsdSettings& settings)
    : Window(owner, "LevelDisplay"),
      Timer(owner, "LevelDisplayTimer", TickInterval),
      line_(line),
      options_(settings),
      last_(line.State()) {
  Window.SetPlace(options_.Place);
  Timer.OnTimer = [this] { HideTick(); };
  // Nothing to count while hidden: the timer wakes no one then.
  Timer.SetEnabled(false);
  // Subscribed last, when the window, the timer and last_ are ready for a change.
  line_.Subscribe(*this);
}

TLevelDisplay::~TLevelDisplay() {
  line_.Unsubscribe(*this);
}

void TLevelDisplay::SetOptions(const TOsdSettings& options) {
  options_ = options;
  Window.SetPlace(options_.Place);
}

bool TLevelDisplay::Shows(LineSource source) const {
  switch (source) {
    case LineSource::HotKey:
    case LineSource::Script:
    case LineSource::Wheel:
    case LineSource::Ramp:
      return options_.ShowForInput;
    case LineSource::Report:
      return options_.ShowForOtherPrograms && line_.ChangedElsewhere();
    default:
      return false;
  }
}

void TLevelDisplay::LineChanged(const TLineState& state, LineSource source) {
  const TLineState before = last_;
  // Kept up to date even when nothing is shown, so the next comparison starts from the latest
  // state.
  last_ = state;
  if (Shows(source) && !line_.LineMissing()) {
    // kind_ was chosen for the program's line; without the reset an unchanged state could show
    // this line's balance because the program's was up.
    if (showsProgram_) kind_ = ui::OsdContent::Kind::Volume;
    showsProgram_ = false;
    ChooseKind(before, state);
    shownFor_ = source;
    Window.Show(OsdContentOf(line_.CurrentLine(), state, kind_));
    Restart();
    return;
  }
  // Refreshes the content without Restart, so such changes do not keep the display up longer.
  if (Window.Visible() && !showsProgram_)
    Window.Show(OsdContentOf(line_.CurrentLine(), state, kind_));
}

void TLevelDisplay::ChooseKind(const TLineState& before, const TLineState& state) {
  // The balance alone moved: the balance is what the user is after.
  const bool balance =
      state.Balance != before.Balance && state.Volume == before.Volume && state.Mute == before.Mute;
  // An unchanged state (a step at an end of the range) keeps what is shown.
  if (balance) {
    kind_ = ui::OsdContent::Kind::Balance;
  } else if (!Window.Visible() || state != before) {
    kind_ = ui::OsdContent::Kind::Volume;
  }
}

void TLevelDisplay::ProgramChanged(const TxMixerControls& line, const TLineState& before,
                                   const TLineState& state, LineSource source) {
  if (!Shows(source)) return;
  if (!showsProgram_) kind_ = ui::OsdContent::Kind::Volume;
  showsProgram_ = true;
  ChooseKind(before, state);
  shownFor_ = source;
  // last_ is left alone here: it holds the state of the line under control, not the program's.
  Window.Show(OsdContentOf(line, state, kind_));
  Restart();
}

void TLevelDisplay::ShowDevice(const std::string& name) {
  if (!Shows(LineSource::HotKey)) return;
  kind_ = ui::OsdContent::Kind::Volume;
  ui::OsdContent content = OsdContentOf(line_.CurrentLine(), last_, kind_);
  content.Title = name;
  // The title already names a device; the line's own mixer name beside it could contradict it.
  content.Detail.clear();
  shownFor_ = LineSource::HotKey;
  Window.Show(content);
  Restart();
}

void TLevelDisplay::Restart() {
  ticks_ = 0;
  // From now: off and on again starts the period afresh.
  Timer.SetEnabled(false);
  Timer.SetEnabled(true);
}

void TLevelDisplay::HideTick() {
  if (++ticks_ < TicksShown) return;
  Timer.SetEnabled(false);
  Window.Hide();
  // Left set, it would keep LineChanged from refreshing what ShowDevice brings up next.
  showsProgram_ = false;
}
