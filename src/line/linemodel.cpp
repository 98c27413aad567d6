#include "line/linemodel.h"

#include <algorithm>

#include "base/diaglog.h"
#include "settings/settings.h"

using sound::MaxBalance;
using sound::MaxVolume;

TLineModel::TLineModel(sound::Lines& lines) : lines_(lines) {
  lines_.SubscribeValues(*this);
  lines_.SubscribeDevices(*this, sound::DeviceStep::ResolveChoice);
  lines_.SubscribeDevices(*this, sound::DeviceStep::LineUnderControl);
}

TLineModel::~TLineModel() {
  lines_.Unsubscribe(*this);
}

void TLineModel::LinesChanged(const sound::News& news) {
  if (news.What == sound::News::Kind::Values) {
    // Any control of the watched device that changes re-reads the line under control.
    Read(LineSource::Report, news.Origin);
  } else if (news.Step == sound::DeviceStep::ResolveChoice) {
    // The number counts only for a choice without identity. The result waits in resolved_ for the
    // LineUnderControl step, so this step has to come first.
    ResolveChoice(current_.Mixer);
  } else if (news.Step == sound::DeviceStep::LineUnderControl) {
    Control(resolved_.Line);
    KeepProgramName();
  }
}

void TLineModel::Subscribe(LineObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
    observers_.push_back(&observer);
}

void TLineModel::Unsubscribe(LineObserver& observer) {
  const auto found = std::find(observers_.begin(), observers_.end(), &observer);
  if (found == observers_.end()) return;
  // Erasing while Tell loops would shift the slots and make it pass over a subscriber, so the slot
  // is emptied and the outermost Tell removes it.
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

int TLineModel::VolumeCap() const {
  return std::clamp(lines_.VolumeCap(current_.Id), 0, MaxVolume);
}

void TLineModel::SetVolume(int volume, LineSource source) {
  // A cap on the device stops every change at it, the ramp's too.
  const int next = std::clamp(volume, 0, VolumeCap());
  // A subscriber that moves its control to a value just read may call back here; reading_ drops
  // that call, so the value is not written again.
  if (reading_ || next == state_.Volume) return;
  state_.Volume = next;
  Write();
  Tell(source);
}

void TLineModel::StepVolume(int steps, LineSource source) {
  if (steps == 0) return;
  SetVolume(SteppedVolume(state_.Volume, steps), source);
}

int SteppedVolume(int volume, int steps) {
  // Counted in long long so that a large step count cannot overflow before the clamp. With a
  // VolumeStep of 50, three steps down from 100 give -50, which becomes 0.
  const long long next =
      static_cast<long long>(volume) + static_cast<long long>(steps) * Settings.VolumeStep;
  return static_cast<int>(std::clamp(next, 0LL, static_cast<long long>(MaxVolume)));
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
  // A report arriving during the write would read the line back and tell the subscribers an extra
  // time; writing_ makes Read return at once.
  writing_ = true;
  lines_.Write(current_.Id, state_);
  writing_ = false;
}

void TLineModel::Read(LineSource source) {
  Read(source, sound::ChangeOrigin::Unknown);
}

void TLineModel::Read(LineSource source, sound::ChangeOrigin origin) {
  if (writing_) return;
  reading_ = true;
  const TLineState before = state_;
  lineMissing_ = !lines_.Read(current_.Id, state_);
  // Decided before the subscribers are told, so that they can ask. Where the driver cannot say
  // who made the change, a read that finds the values held is the echo of a write.
  if (source == LineSource::Report) {
    changedElsewhere_ = origin == sound::ChangeOrigin::Unknown
                            ? state_.Volume != before.Volume || state_.Balance != before.Balance ||
                                  state_.Mute != before.Mute
                            : origin == sound::ChangeOrigin::OtherProgram;
  }
  Tell(source);
  reading_ = false;
}

void TLineModel::Control(const TxMixerControls& line) {
  current_ = line;
  // The watch and the read both go by current_, so it is set first. Watching starts before the
  // read to leave no gap in which a change goes unnoticed.
  lines_.Watch(current_.Id);
  Read(LineSource::Choice);
}

void TLineModel::LoadChoice(std::int32_t mixer, std::int32_t destination, std::int32_t connection,
                            const std::optional<TLineIdentity>& file) {
  choice_ = ChoiceAtStart(mixer, destination, connection, file, lines_);
  diag::Log([&] {
    return choice_.ByIdentity()
               ? "line: device \"" + choice_.Device + "\" (" + choice_.DeviceName + "), line " +
                     std::to_string(choice_.Destination) + ", " + std::to_string(choice_.Connection)
               : std::string("line: by number");
  });
}

const TResolvedLine& TLineModel::ResolveChoice(std::int32_t recordMixer) {
  // The :: reaches the free function, which the member of the same name hides. choice_ goes on
  // naming an absent device, so a later call finds it once it is back.
  resolved_ = ::ResolveChoice(choice_, recordMixer, lines_);
  const sound::ListedLine& line = resolved_.Line;
  // The name shown while the device is absent is the one it had when last seen.
  if (!resolved_.Absent && choice_.ByIdentity()) choice_.DeviceName = lines_.DeviceName(line.Id);
  diag::Log([&] {
    return "line under control: " + std::to_string(line.Mixer) + ", " +
           std::to_string(line.Destination) + ", " + std::to_string(line.Connection) +
           (resolved_.Absent       ? " (chosen device absent)"
            : resolved_.LineAbsent ? " (chosen program not playing)"
                                   : "");
  });
  return resolved_;
}

void TLineModel::KeepProgramName() {
  if (!resolved_.Absent && !resolved_.LineAbsent && !choice_.Line.empty())
    choice_.LineName = current_.ConnectionName;
}

void TLineModel::Choose(const sound::ListedLine& line) {
  choice_.Device = line.Id.Device;
  choice_.DeviceName = lines_.DeviceName(line.Id);
  choice_.Destination = line.Destination;
  choice_.Connection = line.Connection;
  choice_.Line = line.Destination < 0 ? std::string() : line.Id.Program;
  choice_.LineName = line.ConnectionName;
  // The picked line comes from the list, so what was noted about the earlier choice no longer
  // holds. Watching and reading the new line is left to Control.
  resolved_.Absent = false;
  resolved_.LineAbsent = false;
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
  if (resolved_.Absent) return choice_.DeviceName + ": " + notes_.NotConnected;
  if (resolved_.LineAbsent) return choice_.LineName + ": " + notes_.NotPlaying;
  // A line that was found can still fail to read, which lineMissing_ records. For a choice by
  // number the note stays empty.
  if (choice_.ByIdentity() && lineMissing_) return notes_.NoDevice;
  return {};
}
