#include "mixer/endpoints.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mixer {

namespace {

constexpr std::uint32_t MaxValue = 65535;

std::uint32_t LevelToValue(float level) {
  // NaN fails both comparisons and reads as silence.
  if (!(level > 0.0f)) return 0;
  if (level >= 1.0f) return MaxValue;
  return static_cast<std::uint32_t>(std::lround(static_cast<double>(level) * MaxValue));
}

float ValueToLevel(std::uint32_t value) {
  return static_cast<float>(static_cast<double>(std::min(value, MaxValue)) / MaxValue);
}

// Balances closer than this count as the same: half a step of a 61-position balance slider, so
// that levels read back with rounding do not turn a volume change into a balance change.
constexpr double BalanceTolerance = 1.0 / 60.0;

// Left against right, -1 (left only) to 1 (right only); 0 when both are silent.
double BalanceOf(std::uint32_t left, std::uint32_t right) {
  const std::uint32_t loudest = std::max(left, right);
  if (loudest == 0) return 0.0;
  return (static_cast<double>(right) - static_cast<double>(left)) / loudest;
}

}  // namespace

Endpoints::Endpoints(std::unique_ptr<EndpointSource> source) : source_(std::move(source)) {
  Refresh();
}

Endpoints::~Endpoints() {
  StopWatchingAll();
}

bool Endpoints::IsUsable(AudioVolume& volume) {
  std::uint32_t channels = 0;
  float level = 0.0f;
  return volume.GetChannelCount(channels) && channels >= 1 && volume.GetMasterLevel(level);
}

bool Endpoints::Refresh() {
  return Read(false);
}

bool Endpoints::Renew() {
  bool answered = false;
  Read(true, &answered);
  return answered;
}

bool Endpoints::Read(bool anew, bool* answered) {
  std::vector<EndpointListing> listed;
  if (!source_ || !source_->List(listed)) return false;
  bool served = true;
  std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
    if (a.Flow != b.Flow) return a.Flow == EndpointFlow::Render;
    return a.Id < b.Id;
  });

  std::vector<std::unique_ptr<Entry>> entries;
  // Kept endpoints whose objects had gone and were taken afresh.
  std::vector<std::string> recovered;
  for (EndpointListing& listing : listed) {
    // The system lists each endpoint once; a repeated id is taken once.
    const bool repeated = std::any_of(entries.begin(), entries.end(),
                                      [&](const auto& e) { return e->Listing.Id == listing.Id; });
    if (listing.Id.empty() || repeated) continue;
    auto kept = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
      return !anew && e && e->Listing.Id == listing.Id && e->Listing.Flow == listing.Flow;
    });
    if (kept != entries_.end()) {
      // An endpoint that left and came back within the settle time, or whose driver was reset,
      // is listed as before but its objects answer nothing: taken afresh, its programs with it.
      if ((*kept)->Endpoint->Recover()) {
        DropSessions(**kept);
        recovered.push_back(listing.Id);
      }
      (*kept)->Listing = std::move(listing);
      entries.push_back(std::move(*kept));
      continue;
    }
    std::unique_ptr<AudioEndpoint> endpoint = source_->Open(listing);
    if (!endpoint || !IsUsable(*endpoint)) {
      // Taken afresh, an endpoint that served answers nothing (the audio service is not back
      // yet): it keeps its line and its objects, and the system is to be asked again.
      auto old = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return anew && e && e->Listing.Id == listing.Id && e->Listing.Flow == listing.Flow;
      });
      if (old != entries_.end()) {
        served = false;
        (*old)->Listing = std::move(listing);
        entries.push_back(std::move(*old));
      }
      continue;
    }
    auto entry = std::make_unique<Entry>();
    entry->Listing = std::move(listing);
    entry->Endpoint = std::move(endpoint);
    entries.push_back(std::move(entry));
  }

  Snapshot snapshot;
  for (const auto& entry : entries) {
    snapshot.Endpoints.push_back(entry->Listing);
    Describe(*entry->Endpoint, entry->LineShape);
    std::vector<SessionListing> sessions;
    std::vector<std::uint32_t> channels{entry->LineShape.Channels};
    ReadPrograms(*entry, sessions, channels);
    snapshot.Sessions.push_back(std::move(sessions));
    snapshot.Channels.push_back(std::move(channels));
  }
  snapshot.DefaultOutput = source_->DefaultId(EndpointFlow::Render);
  snapshot.DefaultInput = source_->DefaultId(EndpointFlow::Capture);

  // Endpoints that left, their watches ended.
  std::vector<std::unique_ptr<Entry>> gone;
  for (auto& entry : entries_) {
    if (entry) gone.push_back(std::move(entry));
  }
  entries_ = std::move(entries);
  const bool changed = !(snapshot == snapshot_);
  snapshot_ = std::move(snapshot);
  for (auto& entry : gone) {
    for (SessionEntry& session : entry->Sessions) {
      if (session.Watched) session.Volume->StopWatching();
    }
    entry->Sessions.clear();
    if (entry->Watched) entry->Endpoint->StopWatching();
  }
  gone.clear();
  SyncWatches();
  if (answered) *answered = served;

  if (changed) {
    TellDevicesChanged();
    return true;
  }
  // Objects taken afresh may hold other values than the sink last read.
  if (anew) {
    recovered.clear();
    for (const auto& entry : entries_) recovered.push_back(entry->Listing.Id);
  }
  TellChanged(recovered);
  return false;
}

void Endpoints::TellChanged(const std::vector<std::string>& ids) {
  // The sink may read the list again while it is told: each endpoint is looked up anew.
  for (const std::string& id : ids) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]->Listing.Id != id) continue;
      EndpointChanged(i);
      break;
    }
  }
}

void Endpoints::DropSessions(Entry& entry) {
  for (SessionEntry& session : entry.Sessions) {
    if (session.Watched) session.Volume->StopWatching();
  }
  entry.Sessions.clear();
}

bool Endpoints::Recovered(Entry& entry) {
  if (!entry.Endpoint->Recover()) return false;
  RenewSessions(entry);
  return true;
}

bool Endpoints::Refresh(const News& news) {
  if (news.Devices) return Refresh();
  std::vector<std::size_t> named;
  for (const std::string& id : news.Sessions) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& entry) { return entry->Listing.Id == id; });
    // News of an endpoint not listed (yet): the list may know more.
    if (id.empty() || it == entries_.end()) return Refresh();
    const auto index = static_cast<std::size_t>(it - entries_.begin());
    if (std::find(named.begin(), named.end(), index) == named.end()) named.push_back(index);
  }
  bool changed = false;
  for (const std::size_t index : named) {
    Entry& entry = *entries_[index];
    std::vector<SessionListing> sessions;
    // The endpoint's own line keeps its description; only its programs are read.
    std::vector<std::uint32_t> channels{entry.LineShape.Channels};
    ReadPrograms(entry, sessions, channels);
    if (sessions != snapshot_.Sessions[index] || channels != snapshot_.Channels[index]) {
      changed = true;
      snapshot_.Sessions[index] = std::move(sessions);
      snapshot_.Channels[index] = std::move(channels);
    }
  }
  SyncWatches();
  if (!changed) return false;
  TellDevicesChanged();
  return true;
}

void Endpoints::TellDevicesChanged() {
  if (listener_) listener_->EndpointDevicesChanged();
}

bool Endpoints::IsWatched(const Entry* entry) const {
  return entry && watched_ && Resolve(*watched_) == entry;
}

void Endpoints::Watch(const std::string& device) {
  if (device.empty()) {
    watched_.reset();
  } else {
    watched_ = device;
  }
  SyncWatches();
}

void Endpoints::ReadPrograms(Entry& entry, std::vector<SessionListing>& sessions,
                             std::vector<std::uint32_t>& channels) {
  ListSessions(entry);
  for (SessionEntry& session : entry.Sessions) {
    sessions.push_back(session.Listing);
    Describe(*session.Volume, session.LineShape);
    channels.push_back(session.LineShape.Channels);
  }
}

void Endpoints::RenewSessions(Entry& entry) {
  for (SessionEntry& session : entry.Sessions) {
    std::unique_ptr<AudioVolume> fresh = entry.Endpoint->OpenSession(session.Listing);
    // One that cannot be had now fails until the list is read again.
    if (!fresh) continue;
    if (session.Watched) session.Volume->StopWatching();
    session.Volume = std::move(fresh);
    session.Watched = entry.Watched && session.Volume->StartWatching();
  }
  // The programs and the channels may have changed with the objects.
  RefreshSoon();
}

void Endpoints::ListSessions(Entry& entry) {
  std::vector<SessionListing> listed;
  if (entry.Listing.Flow != EndpointFlow::Render) return;
  // A list that cannot be read now keeps the programs last read.
  if (!entry.Endpoint->ListSessions(listed)) return;
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
  std::vector<SessionEntry> sessions;
  for (SessionListing& listing : listed) {
    if (sessions.size() >= MaxSessions) break;
    if (listing.Id.empty() || (!sessions.empty() && sessions.back().Listing.Id == listing.Id)) {
      continue;
    }
    auto kept = std::find_if(entry.Sessions.begin(), entry.Sessions.end(),
                             [&](const auto& e) { return e.Volume && e.Listing.Id == listing.Id; });
    if (kept != entry.Sessions.end()) {
      kept->Listing = std::move(listing);
      sessions.push_back(std::move(*kept));
      continue;
    }
    std::unique_ptr<AudioVolume> volume = entry.Endpoint->OpenSession(listing);
    if (!volume || !IsUsable(*volume)) continue;
    sessions.push_back(SessionEntry{std::move(listing), std::move(volume), false, {}});
  }
  // Programs that ended take their watches along.
  for (SessionEntry& session : entry.Sessions) {
    if (session.Volume && session.Watched) session.Volume->StopWatching();
  }
  entry.Sessions = std::move(sessions);
}

Endpoints::Entry* Endpoints::FindEntry(const std::string& id) const {
  for (const auto& entry : entries_) {
    if (entry->Listing.Id == id) return entry.get();
  }
  return nullptr;
}

Endpoints::Entry* Endpoints::Resolve(const std::string& identity) const {
  if (identity == DefaultOutputIdentity || identity == DefaultInputIdentity) {
    const bool output = identity == DefaultOutputIdentity;
    const std::string& id = output ? snapshot_.DefaultOutput : snapshot_.DefaultInput;
    Entry* entry = id.empty() ? nullptr : FindEntry(id);
    const EndpointFlow flow = output ? EndpointFlow::Render : EndpointFlow::Capture;
    return entry && entry->Listing.Flow == flow ? entry : nullptr;
  }
  return FindEntry(identity);
}

bool Endpoints::StartWatch(Entry& entry) {
  if (entry.Watched) return true;
  if (!entry.Endpoint->StartWatching()) return false;
  entry.Watched = true;
  return true;
}

void Endpoints::SyncWatches() {
  for (const auto& entry : entries_) {
    if (IsWatched(entry.get())) {
      StartWatch(*entry);
    } else if (entry->Watched) {
      entry->Watched = false;
      entry->Endpoint->StopWatching();
    }
    // A program's changes are told on its endpoint's device.
    for (SessionEntry& session : entry->Sessions) {
      if (entry->Watched && !session.Watched) {
        session.Watched = session.Volume->StartWatching();
      } else if (!entry->Watched && session.Watched) {
        session.Watched = false;
        session.Volume->StopWatching();
      }
    }
  }
}

void Endpoints::StopWatchingAll() {
  for (const auto& entry : entries_) {
    for (SessionEntry& session : entry->Sessions) {
      if (!session.Watched) continue;
      session.Watched = false;
      session.Volume->StopWatching();
    }
    if (!entry->Watched) continue;
    entry->Watched = false;
    entry->Endpoint->StopWatching();
  }
  watched_.reset();
}

Endpoints::MuteState Endpoints::ReadMute(AudioVolume& volume) {
  bool muted = false;
  if (!volume.GetMute(muted)) return MuteState::Unknown;
  return muted ? MuteState::On : MuteState::Off;
}

void Endpoints::EndpointChanged(std::size_t endpointIndex, ChangeOrigin origin) {
  if (endpointIndex >= entries_.size() || !entries_[endpointIndex]->Watched) return;
  if (listener_ && IsWatched(entries_[endpointIndex].get()))
    listener_->EndpointValuesChanged(origin);
}

std::string Endpoints::DeviceName(std::uint32_t device) const {
  if (device >= DeviceCount()) return {};
  if (device >= FirstEndpointDevice) return entries_[device - FirstEndpointDevice]->Listing.Name;
  const bool output = device == DefaultOutputDevice;
  std::string name = output ? defaultOutputName_ : defaultInputName_;
  const Entry* target = Resolve(output ? DefaultOutputIdentity : DefaultInputIdentity);
  if (target && !target->Listing.Name.empty()) name += " - " + target->Listing.Name;
  return name;
}

std::string Endpoints::EndpointBehind(const std::string& device) const {
  const Entry* entry = Resolve(device);
  return entry ? entry->Listing.Id : device;
}

std::vector<SessionListing> Endpoints::Programs(const std::string& device) const {
  std::vector<SessionListing> programs;
  if (const Entry* entry = Resolve(device)) {
    for (const SessionEntry& session : entry->Sessions) programs.push_back(session.Listing);
  }
  return programs;
}

std::optional<std::uint32_t> Endpoints::Channels(const EndpointLine& line) const {
  const Entry* entry = Resolve(line.Device);
  if (!entry) {
    const bool isDefault =
        line.Device == DefaultOutputIdentity || line.Device == DefaultInputIdentity;
    if (isDefault && line.Program.empty()) return 1u;
    return std::nullopt;
  }
  if (line.Program.empty()) return entry->LineShape.Channels;
  for (const SessionEntry& session : entry->Sessions) {
    if (session.Listing.Id == line.Program) return session.LineShape.Channels;
  }
  return std::nullopt;
}

std::string Endpoints::DeviceIdentity(std::uint32_t device) const {
  if (device == DefaultOutputDevice) return DefaultOutputIdentity;
  if (device == DefaultInputDevice) return DefaultInputIdentity;
  if (device >= DeviceCount()) return {};
  return entries_[device - FirstEndpointDevice]->Listing.Id;
}

bool Endpoints::ListEndpoints(EndpointChoices& choices) {
  choices.Endpoints.clear();
  for (const auto& entry : entries_) choices.Endpoints.push_back(entry->Listing);
  // Asked now rather than taken from the last reading: a switch just made shows at once.
  choices.DefaultOutput = source_->DefaultId(EndpointFlow::Render);
  choices.DefaultInput = source_->DefaultId(EndpointFlow::Capture);
  return true;
}

void Endpoints::SetDefaultDeviceNames(const std::string& output, const std::string& input) {
  defaultOutputName_ = output;
  defaultInputName_ = input;
}

bool Endpoints::ReadChannels(AudioVolume& volume, std::uint32_t& channels) {
  std::uint32_t count = 0;
  if (!volume.GetChannelCount(count)) return false;
  // As the line describes it: no channels leave the master level.
  channels = std::clamp<std::uint32_t>(count, 1, MaxChannels);
  return true;
}

void Endpoints::Describe(AudioVolume& volume, Shape& shape) {
  std::uint32_t channels = 0;
  if (ReadChannels(volume, channels) || (volume.Reopen() && ReadChannels(volume, channels))) {
    shape.Channels = channels;
  }
  shape.Changed = false;
}

// A line whose format changed (another speaker setup, a program that opened its stream again)
// may answer a channel count other than its description, or no longer answer at all through the
// objects it has: they are taken afresh, and a line found changed asks for the list to be read
// again, which describes it anew. Until then it answers in the shape it was described with.
bool Endpoints::Count(Request& request) {
  Shape& shape = *request.LineShape;
  request.Channels = shape.Channels;
  bool counted = ReadChannels(*request.Volume, request.Channels);
  if (!counted || (request.Channels != shape.Channels && !shape.Changed)) {
    if (TakeAfresh(request)) counted = ReadChannels(*request.Volume, request.Channels);
  }
  if (counted && request.Channels != shape.Channels && !shape.Changed) {
    shape.Changed = true;
    RefreshSoon();
  }
  return counted;
}

bool Endpoints::TakeAfresh(Request& request) {
  if (request.Reopened) return false;
  request.Reopened = true;
  Entry& entry = *request.Owner;
  if (Recovered(entry)) {
    request.Volume = request.Session == NoSession ? entry.Endpoint.get()
                                                  : entry.Sessions[request.Session].Volume.get();
    return true;
  }
  return request.Volume->Reopen();
}

bool Endpoints::Reopen(Request& request, std::uint32_t channels) {
  if (!TakeAfresh(request)) return false;
  return Count(request) || channels == 1;
}

EndpointAnswer Endpoints::FindRequest(const EndpointLine& line, bool mute, std::uint32_t channels,
                                      Request& request) {
  Entry* entry = Resolve(line.Device);
  if (!entry) return EndpointAnswer::NoDevice;
  request.Owner = entry;
  request.Mute = mute;
  if (line.Program.empty()) {
    request.Volume = entry->Endpoint.get();
    request.LineShape = &entry->LineShape;
  } else {
    const auto session =
        std::find_if(entry->Sessions.begin(), entry->Sessions.end(),
                     [&](const SessionEntry& s) { return s.Listing.Id == line.Program; });
    if (session == entry->Sessions.end()) return EndpointAnswer::NoLine;
    request.Session = static_cast<std::size_t>(session - entry->Sessions.begin());
    request.Volume = session->Volume.get();
    request.LineShape = &session->LineShape;
  }
  if (channels == 0) return EndpointAnswer::BadRequest;
  return CheckChannels(request, channels);
}

EndpointAnswer Endpoints::CheckChannels(Request& request, std::uint32_t channels) {
  const bool counted = Count(request);
  if (channels > 1) {
    if (!counted) return EndpointAnswer::Failed;
    const std::uint32_t described = std::max(request.Channels, request.LineShape->Channels);
    if (channels > described) return EndpointAnswer::BadRequest;
  }
  return EndpointAnswer::Done;
}

EndpointAnswer Endpoints::ReadVolume(const EndpointLine& line, std::uint32_t channels,
                                     std::uint32_t* values) {
  Request request;
  const EndpointAnswer found = FindRequest(line, false, channels, request);
  return (found != EndpointAnswer::Done ? found : Get(request, channels, values));
}

EndpointAnswer Endpoints::ReadMute(const EndpointLine& line, bool& muted) {
  Request request;
  std::uint32_t value = 0;
  EndpointAnswer result = FindRequest(line, true, 1, request);
  if (result == EndpointAnswer::Done) result = Get(request, 1, &value);
  if (result == EndpointAnswer::Done) muted = value != 0;
  return (result);
}

EndpointAnswer Endpoints::WriteVolume(const EndpointLine& line, std::uint32_t channels,
                                      const std::uint32_t* values) {
  Request request;
  const EndpointAnswer found = FindRequest(line, false, channels, request);
  return (found != EndpointAnswer::Done ? found : Set(request, channels, values));
}

EndpointAnswer Endpoints::WriteMute(const EndpointLine& line, bool muted) {
  Request request;
  const std::uint32_t value = muted ? 1 : 0;
  const EndpointAnswer found = FindRequest(line, true, 1, request);
  return (found != EndpointAnswer::Done ? found : Set(request, 1, &value));
}

EndpointAnswer Endpoints::Get(Request& request, std::uint32_t channels, std::uint32_t* values) {
  EndpointAnswer result = ReadValues(request, channels, values);
  // Objects that stopped answering are taken afresh once, and asked again.
  if (result == EndpointAnswer::Failed && Reopen(request, channels)) {
    result = ReadValues(request, channels, values);
  }
  return result;
}

EndpointAnswer Endpoints::ReadValues(const Request& request, std::uint32_t channels,
                                     std::uint32_t* values) {
  AudioVolume& volume = *request.Volume;
  if (request.Mute) {
    bool muted = false;
    if (!volume.GetMute(muted)) return EndpointAnswer::Failed;
    std::fill_n(values, channels, muted ? 1u : 0u);
    return EndpointAnswer::Done;
  }
  float level = 0.0f;
  // A line of one channel is its master level, however many it was described with.
  if (channels == 1 || request.Channels == 1) {
    if (!volume.GetMasterLevel(level)) return EndpointAnswer::Failed;
    std::fill_n(values, channels, LevelToValue(level));
    return EndpointAnswer::Done;
  }
  // Channels the line no longer has read as its master level.
  std::uint32_t master = MaxValue + 1;
  for (std::uint32_t channel = 0; channel < channels; ++channel) {
    if (channel < request.Channels) {
      if (!volume.GetChannelLevel(channel, level)) return EndpointAnswer::Failed;
      values[channel] = LevelToValue(level);
      continue;
    }
    if (master > MaxValue) {
      if (!volume.GetMasterLevel(level)) return EndpointAnswer::Failed;
      master = LevelToValue(level);
    }
    values[channel] = master;
  }
  return EndpointAnswer::Done;
}

// Each call the endpoint carries out is a change the system reports back, so a write makes as few
// as it can: none when nothing changes, the master level alone when only the volume moves (every
// channel keeps its share, so the trims of surround speakers stay), the front pair alone when the
// balance moves.
EndpointAnswer Endpoints::SetVolume(AudioVolume& endpoint, std::uint32_t channels,
                                    const std::uint32_t* values) {
  float level = 0.0f;
  if (!endpoint.GetMasterLevel(level)) return EndpointAnswer::Failed;
  const std::uint32_t master = LevelToValue(level);
  if (channels == 1) {
    if (values[0] == master) return EndpointAnswer::Done;
    return endpoint.SetMasterLevel(ValueToLevel(values[0])) ? EndpointAnswer::Done
                                                            : EndpointAnswer::Failed;
  }
  // Channels past the first two follow the master level; what the caller asks for them is
  // not looked at.
  std::uint32_t current[2] = {};
  for (std::uint32_t channel = 0; channel < 2; ++channel) {
    if (!endpoint.GetChannelLevel(channel, level)) return EndpointAnswer::Failed;
    current[channel] = LevelToValue(level);
  }
  const std::uint32_t left = std::min(values[0], MaxValue);
  const std::uint32_t right = std::min(values[1], MaxValue);
  const std::uint32_t loudest = std::max(left, right);
  const std::uint32_t front = std::max(current[0], current[1]);
  const bool sameBalance =
      loudest == 0 || front == 0 ||
      std::abs(BalanceOf(left, right) - BalanceOf(current[0], current[1])) <= BalanceTolerance;
  // The master level is the loudest channel's, which on a surround endpoint may be another
  // speaker than the front pair: it moves by the share the front pair moves by.
  double target = -1.0;
  if (sameBalance && front > 0) {
    target = static_cast<double>(master) * loudest / front;
  } else if (sameBalance && master == 0) {
    target = loudest;
  }
  if (target >= 0.0 && target <= MaxValue + 0.5) {
    const auto value = static_cast<std::uint32_t>(std::lround(target));
    if (value == master) return EndpointAnswer::Done;
    return endpoint.SetMasterLevel(ValueToLevel(value)) ? EndpointAnswer::Done
                                                        : EndpointAnswer::Failed;
  }
  const std::uint32_t wanted[2] = {left, right};
  for (std::uint32_t channel = 0; channel < 2; ++channel) {
    if (wanted[channel] == current[channel]) continue;
    if (!endpoint.SetChannelLevel(channel, ValueToLevel(wanted[channel])))
      return EndpointAnswer::Failed;
  }
  return EndpointAnswer::Done;
}

EndpointAnswer Endpoints::Set(Request& request, std::uint32_t channels,
                              const std::uint32_t* values) {
  EndpointAnswer result = WriteValues(request, channels, values);
  // Each write compares with what is there, so asking again after a part went through is safe.
  if (result == EndpointAnswer::Failed && Reopen(request, channels)) {
    result = WriteValues(request, channels, values);
  }
  return result;
}

EndpointAnswer Endpoints::WriteValues(const Request& request, std::uint32_t channels,
                                      const std::uint32_t* values) {
  AudioVolume& volume = *request.Volume;
  if (request.Mute) {
    const bool muted = values[0] != 0;
    const MuteState now = ReadMute(volume);
    if (now == (muted ? MuteState::On : MuteState::Off)) return EndpointAnswer::Done;
    return volume.SetMute(muted) ? EndpointAnswer::Done : EndpointAnswer::Failed;
  }
  if (channels > 1 && request.Channels == 1) {
    // A line now of one channel: the louder side is its level.
    const std::uint32_t level = std::max(values[0], values[1]);
    return SetVolume(volume, 1, &level);
  }
  return SetVolume(volume, channels, values);
}

}  // namespace mixer
