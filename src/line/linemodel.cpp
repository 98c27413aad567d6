#include "line/linemodel.h"

#include <algorithm>

#include "base/diaglog.h"
#include "line/levels.h"
#include "settings/settings.h"

namespace {

// The ranges of the panel's positions.
constexpr int MaxVolume = 100;
constexpr int MaxBalance = 60;

}  // namespace

TLineModel::TLineModel(mixer::TAudioMixer& mixer) : mixer_(mixer) {
  // Any control of the open device that changes re-reads the line under control.
  mixer_.OnControlChange = [this](mixer::TAudioMixer& sender, std::int32_t, std::int32_t) {
    Read(LineSource::Report, sender.Driver().NotifiedOrigin());
  };
}

TLineModel::~TLineModel() {
  mixer_.OnControlChange = nullptr;
}

void TLineModel::Subscribe(LineObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
    observers_.push_back(&observer);
}

void TLineModel::Unsubscribe(LineObserver& observer) {
  const auto found = std::find(observers_.begin(), observers_.end(), &observer);
  if (found == observers_.end()) return;
  if (telling_ > 0) {
    *found = nullptr;
  } else {
    observers_.erase(found);
  }
}

void TLineModel::Tell(LineSource source) {
  ++telling_;
  // By index: a subscriber may subscribe another meanwhile.
  for (std::size_t i = 0; i < observers_.size(); ++i) {
    if (observers_[i]) observers_[i]->LineChanged(state_, source);
  }
  if (--telling_ == 0) std::erase(observers_, nullptr);
}

void TLineModel::SetVolume(int volume, LineSource source) {
  const int next = std::clamp(volume, 0, MaxVolume);
  if (reading_ || next == state_.Volume) return;
  state_.Volume = next;
  Write();
  Tell(source);
}

void TLineModel::StepVolume(int steps, LineSource source) {
  if (steps == 0) return;
  // Wide enough for any step a settings file can hold, times any number of steps.
  const long long next =
      static_cast<long long>(state_.Volume) + static_cast<long long>(steps) * Settings.VolumeStep;
  SetVolume(static_cast<int>(std::clamp(next, 0LL, static_cast<long long>(MaxVolume))), source);
}

void TLineModel::SetBalance(int balance, LineSource source) {
  const int next = std::clamp(balance, 0, MaxBalance);
  if (reading_ || next == state_.Balance) return;
  state_.Balance = next;
  Write();
  Tell(source);
}

void TLineModel::SetMute(bool mute, LineSource source) {
  if (reading_ || mute == state_.Mute) return;
  state_.Mute = mute;
  Write();
  Tell(source);
}

void TLineModel::ToggleMute(LineSource source) {
  if (reading_) return;
  state_.Mute = !state_.Mute;
  Write();
  Write();
  Tell(source);
}

void TLineModel::Write() {
  writing_ = true;
  const ChannelLevels levels = PositionsToLevels(state_.Volume, state_.Balance);
  if (mixer_.MixerId() != current_.Mixer) mixer_.SetMixerId(current_.Mixer);
  mixer_.WriteLineVolume(current_.Destination, current_.Connection, levels.Left, levels.Right,
                         state_.Mute ? 1 : 0);
  writing_ = false;
}

void TLineModel::Read(LineSource source) {
  Read(source, mixer::ChangeOrigin::Unknown);
}

void TLineModel::Read(LineSource source, mixer::ChangeOrigin origin) {
  if (writing_) return;
  reading_ = true;
  const TLineState before = state_;
  if (mixer_.MixerId() != current_.Mixer) mixer_.SetMixerId(current_.Mixer);
  mixer::LineVolume line;
  mixer_.ReadLineVolume(current_.Destination, current_.Connection, line);
  lineMissing_ = line.LeftLevel == -1 && line.MuteValue == -1;

  state_.VolumeEnabled = !line.VolumeDisabled;
  state_.BalanceEnabled = line.Stereo;
  state_.MuteEnabled = !line.MuteDisabled;
  state_.IsSelect = line.IsSelect;
  // Levels outside 0..65535 (a damaged driver's) end at the ends of the ranges.
  const SliderPositions positions = LevelsToPositions(line.LeftLevel, line.RightLevel);
  state_.Volume = std::clamp(positions.Volume, 0, MaxVolume);
  if (positions.HasBalance) state_.Balance = std::clamp(positions.Balance, 0, MaxBalance);
  // A line without any switch shows as switched on.
  state_.Mute = line.MuteValue != 0;
  // Decided before the subscribers are told, so that they can ask. Where the driver cannot say
  // who made the change, a read that finds the values held is the echo of a write.
  if (source == LineSource::Report) {
    changedElsewhere_ = origin == mixer::ChangeOrigin::Unknown
                            ? state_.Volume != before.Volume || state_.Balance != before.Balance ||
                                  state_.Mute != before.Mute
                            : origin == mixer::ChangeOrigin::OtherProgram;
  }
  Tell(source);
  reading_ = false;
}

void TLineModel::Control(const TxMixerControls& line) {
  current_ = line;
  Read(LineSource::Choice);
}

bool TLineModel::IsValidLine(std::int32_t mixerIndex, std::int32_t destination,
                             std::int32_t connection) {
  if (mixerIndex < 0 || destination < 0 || connection < -1) return false;
  if (mixerIndex > mixer_.DeviceCount() - 1) return false;
  const std::int32_t old = mixer_.MixerId();
  mixer_.SetMixerId(mixerIndex);
  if (destination > mixer_.MixerDestinations()->Count() - 1) {
    mixer_.SetMixerId(old);
    return false;
  }
  const std::int32_t count = mixer_.MixerDestinations()->Get(destination)->LineConnections->Count();
  mixer_.SetMixerId(old);
  return connection <= count - 1;
}

void TLineModel::LoadChoice(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                            const std::optional<TLineIdentity>& file) {
  choice_ = ChoiceAtStart(mixer, destination, connection, file, mixer_.Driver());
  diag::Log([&] {
    return choice_.ByIdentity()
               ? "line: device \"" + choice_.Device + "\" (" + choice_.DeviceName + "), line " +
                     std::to_string(choice_.Destination) + ", " + std::to_string(choice_.Connection)
               : std::string("line: by number");
  });
}

TResolvedLine TLineModel::ResolveChoice(std::int32_t recordMixer) {
  TResolvedLine line = ::ResolveChoice(choice_, recordMixer, mixer_.Driver());
  if (!IsValidLine(line.Mixer, line.Destination, line.Connection)) {
    line.Mixer = 0;
    line.Destination = 0;
    line.Connection = -1;
  }
  choiceAbsent_ = line.Absent;
  lineAbsent_ = line.LineAbsent;
  // The name shown while the device is absent is the one it had when last seen.
  if (!line.Absent && choice_.ByIdentity())
    choice_.DeviceName = DeviceName(mixer_.Driver(), line.Mixer);
  diag::Log([&] {
    return "line under control: " + std::to_string(line.Mixer) + ", " +
           std::to_string(line.Destination) + ", " + std::to_string(line.Connection) +
           (line.Absent       ? " (chosen device absent)"
            : line.LineAbsent ? " (chosen program not playing)"
                              : "");
  });
  return line;
}

void TLineModel::KeepProgramName() {
  if (!choiceAbsent_ && !lineAbsent_ && !choice_.Line.empty())
    choice_.LineName = current_.ConnectionName;
}

void TLineModel::Choose(std::int32_t mixerIndex, std::int32_t destination, std::int32_t connection,
                        const std::string& lineName) {
  mixer::MixerDriver& driver = mixer_.Driver();
  choice_.Device = driver.DeviceIdentity(static_cast<std::uint32_t>(mixerIndex));
  choice_.DeviceName = DeviceName(driver, mixerIndex);
  choice_.Destination = destination;
  choice_.Connection = connection;
  choice_.Line = destination < 0
                     ? std::string()
                     : driver.LineIdentity(static_cast<std::uint32_t>(mixerIndex),
                                           static_cast<std::uint32_t>(destination), connection);
  choice_.LineName = lineName;
  choiceAbsent_ = false;
  lineAbsent_ = false;
}

std::optional<TLineIdentity> TLineModel::LineIdentity() const {
  if (!choice_.ByIdentity()) return std::nullopt;
  TLineIdentity identity;
  identity.Device = choice_.Device;
  identity.DeviceName = choice_.DeviceName;
  identity.Destination = choice_.Destination;
  identity.Connection = choice_.Connection;
  identity.Program = choice_.Line;
  identity.ProgramName = choice_.LineName;
  return identity;
}

std::string TLineModel::LineNote() const {
  if (choiceAbsent_) return choice_.DeviceName + ": " + notes_.NotConnected;
  if (lineAbsent_) return choice_.LineName + ": " + notes_.NotPlaying;
  if (choice_.ByIdentity() && lineMissing_) return notes_.NoDevice;
  return {};
}
