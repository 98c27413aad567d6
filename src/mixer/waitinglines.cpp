#include "mixer/waitinglines.h"

#include <utility>

#include "ui/trayicon.h"

namespace mixer {

WaitingLines::WaitingLines(std::unique_ptr<sound::Lines> standIn, Attempt attempt)
    : current_(std::move(standIn)),
      attempt_(std::move(attempt)),
      retries_(std::make_unique<ui::TrayRetries>()) {
  Follow(*current_);
}

// news_ is declared after current_ and so destroyed before it; without this step the lines could
// still tell an observer whose news_ is gone.
WaitingLines::~WaitingLines() {
  current_->Unsubscribe(*this);
}

void WaitingLines::Follow(sound::Lines& lines) {
  lines.SubscribeValues(*this);
  for (const sound::DeviceStep step : sound::DeviceSteps) lines.SubscribeDevices(*this, step);
}

void WaitingLines::LinesChanged(const sound::News& news) {
  news_.Tell(news);
}

void WaitingLines::Start() {
  if (!waiting_ && !arrived_) ScheduleNext();
}

void WaitingLines::ScheduleNext() {
  // Start comes here too, so the first attempt also waits for a delay. A delay of 0 ends the
  // round: nothing is armed and the lines serving stay.
  const unsigned delay = retries_->Refused();
  waiting_ = delay != 0;
  if (waiting_) Arm(delay);
}

bool WaitingLines::Try() {
  Outcome outcome = attempt_ ? attempt_() : Outcome{};
  // Null lines with Later set return false, which asks again; without Later, or with an empty
  // attempt_, the answer is true and the asking ends.
  if (!outcome.Lines) return !outcome.Later;
  arrived_ = true;
  current_->Unsubscribe(*this);
  // Set before the lines serve, so an observer that lists anew on TellDevices gets the texts.
  if (texts_) outcome.Lines->SetTexts(*texts_);
  current_ = std::move(outcome.Lines);
  Follow(*current_);
  // Told last: observers that call back from here already reach the new lines.
  news_.TellDevices();
  return true;
}

void WaitingLines::Tick() {
  if (!waiting_ || arrived_) return;
  // The timer was asked for once and has fired; ScheduleNext sets this again if another Tick is to
  // come.
  waiting_ = false;
  if (!Try()) ScheduleNext();
}

void WaitingLines::SystemResumed() {
  current_->SystemResumed();
  if (arrived_) return;
  // Cancels the pending Tick, which would otherwise come on top of the attempt made here.
  if (waiting_) Arm(0);
  waiting_ = false;
  if (Try()) return;
  retries_->Reset();
  ScheduleNext();
}

int WaitingLines::DeviceCount() {
  return current_->DeviceCount();
}

bool WaitingLines::IdentifiesDevices() {
  return current_->IdentifiesDevices();
}

std::vector<sound::ListedDevice> WaitingLines::List() {
  return current_->List();
}

std::vector<sound::ListedLine> WaitingLines::ProgramLines(const sound::LineId& line) {
  return current_->ProgramLines(line);
}

std::vector<sound::ListedLine> WaitingLines::AllProgramLines() {
  return current_->AllProgramLines();
}

std::optional<sound::ListedLine> WaitingLines::Find(const sound::LineId& line) {
  return current_->Find(line);
}

sound::LineId WaitingLines::IdAtRecord(std::int32_t mixer, std::int32_t destination,
                                       std::int32_t connection) {
  return current_->IdAtRecord(mixer, destination, connection);
}

std::string WaitingLines::DeviceName(const sound::LineId& line) {
  return current_->DeviceName(line);
}

void WaitingLines::SetTexts(const sound::ListingTexts& texts) {
  texts_ = texts;
  current_->SetTexts(texts);
}

bool WaitingLines::Read(const sound::LineId& line, sound::LineState& state) {
  return current_->Read(line, state);
}

void WaitingLines::Write(const sound::LineId& line, const sound::LineState& state) {
  current_->Write(line, state);
}

std::string WaitingLines::DeviceBehind(const sound::LineId& line) {
  return current_->DeviceBehind(line);
}

void WaitingLines::Watch(const sound::LineId& line) {
  current_->Watch(line);
}

void WaitingLines::SubscribeValues(sound::LinesObserver& observer) {
  news_.SubscribeValues(observer);
}

void WaitingLines::SubscribeDevices(sound::LinesObserver& observer, sound::DeviceStep step) {
  news_.SubscribeDevices(observer, step);
}

void WaitingLines::Unsubscribe(sound::LinesObserver& observer) {
  news_.Unsubscribe(observer);
}

bool WaitingLines::CanSwitchDevices() {
  return current_->CanSwitchDevices();
}

std::vector<sound::DeviceEntry> WaitingLines::Devices(sound::Flow flow) {
  return current_->Devices(flow);
}

std::optional<sound::DeviceEntry> WaitingLines::NextDevice(sound::Flow flow) {
  return current_->NextDevice(flow);
}

sound::SwitchOutcome WaitingLines::MakeDefault(const std::string& id, sound::Flow flow) {
  return current_->MakeDefault(id, flow);
}

}  // namespace mixer
