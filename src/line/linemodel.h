#pragma once
// The line under control and everything that reads or writes it. Every input changes the line
// here and names itself as the source of the change; the line's own reports arrive here too. The
// subscribers (the panel, the tray icons, the title and hint) are told each new state with its
// source. The values live here: a slider only shows them.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "line/currentline.h"
#include "line/linechoice.h"
#include "settings/lineidentity.h"
#include "sound/lines.h"

// Who made a change.
enum class LineSource {
  Panel,        // the user on the window's sliders or box
  Ramp,         // a mouse button held on the adjustment icon
  Wheel,        // the mouse wheel over a tray icon
  HotKey,       // a global hot key
  Menu,         // the tray menu's Mute/Select
  Restore,      // the saved volume and balance, at start
  Report,       // the line reported a change: another program, Windows, or the echo of a write
  Choice,       // a line was put under control and read afresh
  Texts,        // read again for the captions of a newly chosen language
  Script,       // a command of the console companion
  QuietScript,  // the same, asked to show no level display
};

// The state was read from the line, so it is what the line reports. Otherwise a change was asked
// for and written, and the line's report follows.
constexpr bool IsRead(LineSource source) {
  return source == LineSource::Report || source == LineSource::Choice ||
         source == LineSource::Texts;
}

// The line's state in the panel's positions.
using TLineState = sound::LineState;

class LineObserver {
 public:
  virtual void LineChanged(const TLineState& state, LineSource source) = 0;

 protected:
  ~LineObserver() = default;
};

// The volume steps times (negative: down) the volume hot keys' step from volume, held within the
// range; wide enough for any step a settings file can hold, times any number of steps.
int SteppedVolume(int volume, int steps);

// A line the hot keys and the wheel change: the line under control, or the program's in front.
class LineControl {
 public:
  // steps times the volume hot keys' step; negative is down.
  virtual void StepVolume(int steps, LineSource source) = 0;
  virtual void MoveBalance(int delta, LineSource source) = 0;
  virtual void CentreBalance(LineSource source) = 0;
  virtual void ToggleMute(LineSource source) = 0;

 protected:
  ~LineControl() = default;
};

class TLineModel : public LineControl, private sound::LinesObserver {
 public:
  // Reads and writes the line through lines, whose value news of the line's device it takes, and
  // finds the chosen line again (and puts it under control) when the devices change.
  explicit TLineModel(sound::Lines& lines);
  ~TLineModel();
  TLineModel(const TLineModel&) = delete;
  TLineModel& operator=(const TLineModel&) = delete;

  // Subscribers are told in the order they subscribed; one may leave while being told.
  void Subscribe(LineObserver& observer);
  void Unsubscribe(LineObserver& observer);

  const TLineState& State() const { return state_; }
  // The highest volume the line under control may have (a cap on its device).
  int VolumeCap() const;
  int Volume() const { return state_.Volume; }
  int Balance() const { return state_.Balance; }
  bool Silent() const { return state_.Silent(); }

  // Changes. Each is held within its range and writes the levels and the switch in one write
  // when the value really changes, then tells the subscribers; an unchanged value writes nothing.
  // A change asked for while the line is being read is dropped: a read never writes back.
  void SetVolume(int volume, LineSource source);
  // The volume hot keys' step, steps times (negative: down): VolumeStep each, in one write.
  void StepVolume(int steps, LineSource source) override;
  void SetBalance(int balance, LineSource source);
  void SetMute(bool mute, LineSource source);
  // Writes the switched state twice, as the tray menu's command always has.
  void ToggleMute(LineSource source) override;
  // The balance moved by delta, or to the centre.
  void MoveBalance(int delta, LineSource source) override { SetBalance(Balance() + delta, source); }
  void CentreBalance(LineSource source) override { SetBalance(sound::CentreBalance, source); }

  // Reads the line under control and tells the subscribers. Writes nothing; dropped while a
  // write runs (a report arriving during a write).
  void Read(LineSource source);

  // The last Report read shows a change that another program or Windows made, not this program's
  // own write read back: as the driver tells it, or, where it cannot tell, because the values
  // read differ from those the model held (an echo reads back what was written).
  bool ChangedElsewhere() const { return changedElsewhere_; }

  // The line under control, by identity, with where the record numbers it and the names the tree
  // gives it.
  const TxMixerControls& CurrentLine() const { return current_; }
  // Puts line under control, its device watched, and reads it.
  void Control(const TxMixerControls& line);
  // The line found again at the last news of the devices, put under control after the other
  // parts followed the news.
  const TResolvedLine& Resolved() const { return resolved_; }
  // The line answered no level and no switch at its last reading.
  bool LineMissing() const { return lineMissing_; }

  // The line the user chose, by identity where the driver can tell.
  const TLineChoice& Choice() const { return choice_; }
  // While the chosen device is absent the default output stands in.
  bool ChoiceAbsent() const { return resolved_.Absent; }
  // The chosen program is not playing: its device's master line stands in.
  bool LineAbsent() const { return resolved_.LineAbsent; }
  // The choice the settings give at start (ChoiceAtStart).
  void LoadChoice(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                  const std::optional<TLineIdentity>& file);
  // Where the choice is among the devices listed now, held to a line that exists (else the
  // first device's master line). recordMixer is the device number of a choice without identity.
  const TResolvedLine& ResolveChoice(std::int32_t recordMixer);
  // After a resolved line was put under control: a chosen program that is there keeps the name
  // its line has now.
  void KeepProgramName();
  // The user chose this line, as the tree lists it.
  void Choose(const sound::ListedLine& line);
  // What the identity file is to hold; nothing under a driver that cannot tell.
  std::optional<TLineIdentity> LineIdentity() const;
  // Said in the hint when the line under control is not what the user chose, or has no device.
  std::string LineNote() const;
  // The words of those notes, in the language in use.
  struct NoteTexts {
    std::string NotConnected = "not connected";
    std::string NotPlaying = "not playing";
    std::string NoDevice = "no device";
  };
  void SetNoteTexts(NoteTexts texts) { notes_ = std::move(texts); }

 private:
  NoteTexts notes_;
  void Write();
  void Tell(LineSource source);
  // A read for a change the driver says origin made.
  void Read(LineSource source, sound::ChangeOrigin origin);
  // Value news reads the line; news of the devices finds the choice again and, once the other
  // parts followed, puts it under control.
  void LinesChanged(const sound::News& news) override;

  sound::Lines& lines_;
  TResolvedLine resolved_;
  TLineState state_;
  TxMixerControls current_;
  bool lineMissing_ = false;
  TLineChoice choice_;
  // Re-entrance guards: a read does not write back, and a report during a write is dropped.
  bool reading_ = false;
  bool writing_ = false;
  bool changedElsewhere_ = false;
  std::vector<LineObserver*> observers_;
  // Depth of Tell: a subscriber leaving meanwhile is blanked, and removed afterwards.
  int telling_ = 0;
};
