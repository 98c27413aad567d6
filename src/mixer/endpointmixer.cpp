/*
 * Presents the system's audio endpoints as mixer devices of one destination, with the programs
 * playing through them as source lines. Read rebuilds entries_ and snapshot_ together; handles,
 * watches and identities are then resolved against them, since an Entry pointer holds only until
 * the next reading. Requests by handle and by EndpointLine meet in a Request, which FindRequest
 * fills and Get or Set carries out, taking the objects afresh at most once. The sink and the
 * listener may call back while they are told, so each reading is complete before they hear of it.
 */
#include "mixer/endpointmixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace mixer {

namespace {

constexpr std::uint32_t MaxValue = 65535;

// Rounds to the nearest step: 0.5 times 65535 is 32767.5 and becomes 32768. Levels of 1 and above
// stop at the top.
std::uint32_t LevelToValue(float level) {
  // NaN fails both comparisons and reads as silence.
  if (!(level > 0.0f)) return 0;
  if (level >= 1.0f) return MaxValue;
  return static_cast<std::uint32_t>(std::lround(static_cast<double>(level) * MaxValue));
}

// Values over the top count as the top. Every value from 0 to 65535 comes back unchanged through
// LevelToValue, which lets a write compare steps instead of floats.
float ValueToLevel(std::uint32_t value) {
  return static_cast<float>(static_cast<double>(std::min(value, MaxValue)) / MaxValue);
}

MixerControl MakeControl(std::uint32_t id, std::uint32_t type, std::uint32_t flags,
                         std::uint32_t maximum, const char* name) {
  MixerControl control;
  control.dwControlID = id;
  control.dwControlType = type;
  control.fdwControl = flags;
  control.lMinimum = 0;
  control.lMaximum = static_cast<std::int32_t>(maximum);
  // Only the volume has steps; the mute control, with its maximum of 1, gets 0.
  control.cSteps = maximum == MaxValue ? MaxValue : 0;
  SetText(control.szShortName, name);
  SetText(control.szName, name);
  return control;
}

// Balances closer than this count as the same: half a step of a 61-position balance slider, so
// that levels read back with rounding do not turn a volume change into a balance change.
constexpr double BalanceTolerance = 1.0 / 60.0;

// Left against right, -1 (left only) to 1 (right only); 0 when both are silent.
double BalanceOf(std::uint32_t left, std::uint32_t right) {
  const std::uint32_t loudest = std::max(left, right);
  if (loudest == 0) return 0.0;
  // Converted before subtracting, as the unsigned difference would wrap when the left is louder.
  // 40000 against 20000 gives -0.5.
  return (static_cast<double>(right) - static_cast<double>(left)) / loudest;
}

}  // namespace

EndpointMixerDriver::EndpointMixerDriver(std::unique_ptr<EndpointSource> source)
    : source_(std::move(source)) {
  Refresh();
}

EndpointMixerDriver::~EndpointMixerDriver() {
  StopWatchingAll();
}

// An object is taken into the list only when it answers both a channel count of at least one and a
// master level. It is asked once, when opened; kept objects are not tested again.
bool EndpointMixerDriver::IsUsable(AudioVolume& volume) {
  std::uint32_t channels = 0;
  float level = 0.0f;
  return volume.GetChannelCount(channels) && channels >= 1 && volume.GetMasterLevel(level);
}

// Keeps the objects already held for endpoints still listed, and returns whether the list changed.
bool EndpointMixerDriver::Refresh() {
  return Read(false);
}

// Opens every endpoint again, even those that are listed as before.
void EndpointMixerDriver::Renew() {
  Read(true);
}

// Builds the new list beside the old one, swaps it in, moves handles and watches over, and only
// then tells. When the system's list cannot be had it returns before anything is touched, and the
// last reading stays in force. True means that the list changed.
bool EndpointMixerDriver::Read(bool anew) {
  std::vector<EndpointListing> listed;
  if (!source_ || !source_->List(listed)) return false;
  // Outputs before inputs and each group by id: device numbers follow from this order, so they do
  // not depend on the order in which the system happens to list.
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
    // Entries already moved into the new list leave null pointers in entries_, hence the test of
    // e. An id that now has another flow is opened as a new endpoint.
    auto kept = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
      return !anew && e && e->Listing.Id == listing.Id && e->Listing.Flow == listing.Flow;
    });
    if (kept != entries_.end()) {
      // An endpoint that left and came back within the settle time, or whose driver was reset,
      // is listed as before but its objects answer nothing: taken afresh, its programs with it.
      if ((*kept)->Endpoint->Recover()) {
        // The programs' objects go with the endpoint's old ones; ReadPrograms below opens them
        // again.
        DropSessions(**kept);
        // The id is copied here, before the listing is moved away.
        recovered.push_back(listing.Id);
      }
      (*kept)->Listing = std::move(listing);
      entries.push_back(std::move(*kept));
      continue;
    }
    std::unique_ptr<AudioEndpoint> endpoint = source_->Open(listing);
    if (!endpoint || !IsUsable(*endpoint)) continue;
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
    // The endpoint's own count comes first and its programs' follow, so program j is at j + 1: a
    // stereo endpoint with one mono and one stereo program gives 2, 1, 2.
    std::vector<std::uint32_t> channels{entry->LineShape.Channels};
    ReadPrograms(*entry, sessions, channels);
    snapshot.Sessions.push_back(std::move(sessions));
    snapshot.Channels.push_back(std::move(channels));
  }
  // The defaults are part of the snapshot, so a new default alone counts as a change of the list.
  snapshot.DefaultOutput = source_->DefaultId(EndpointFlow::Render);
  snapshot.DefaultInput = source_->DefaultId(EndpointFlow::Capture);

  // Endpoints that left: no handle may point at them once they are gone.
  std::vector<std::unique_ptr<Entry>> gone;
  // What was not moved into the new list has left, or is being replaced by Renew.
  for (auto& entry : entries_) {
    if (entry) gone.push_back(std::move(entry));
  }
  entries_ = std::move(entries);
  // Compared before the new snapshot is moved into the old one's place.
  const bool changed = !(snapshot == snapshot_);
  snapshot_ = std::move(snapshot);
  // Needs the new entries_ and the new snapshot_, as a default device is resolved through both.
  // Doing it before gone is cleared keeps every Target off an entry about to be destroyed.
  for (auto& [handle, device] : open_) device.Target = Resolve(device.Identity);
  for (auto& entry : gone) {
    for (SessionEntry& session : entry->Sessions) {
      if (session.Watched) session.Volume->StopWatching();
    }
    entry->Sessions.clear();
    if (entry->Watched) entry->Endpoint->StopWatching();
  }
  gone.clear();
  // Entries just opened are not watched yet; those that a handle or Watch wants are started here,
  // before anyone is told.
  SyncWatches();

  // A changed list goes out as one piece of news, without separate news of the endpoints that were
  // recovered.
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

void EndpointMixerDriver::TellChanged(const std::vector<std::string>& ids) {
  // The sink may read the list again while it is told: each endpoint is looked up anew.
  for (const std::string& id : ids) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]->Listing.Id != id) continue;
      EndpointChanged(i);
      // The call may have replaced entries_, so the inner loop ends here and the next id starts a
      // new search.
      break;
    }
  }
}

// Watches are stopped while their objects still exist. The entry's own watch is not touched, so
// SyncWatches starts those of the programs opened later.
void EndpointMixerDriver::DropSessions(Entry& entry) {
  for (SessionEntry& session : entry.Sessions) {
    if (session.Watched) session.Volume->StopWatching();
  }
  entry.Sessions.clear();
}

// Lets the endpoint replace objects that have gone, and brings its programs along when it did.
// After true, a pointer taken earlier from a session's Volume may be stale and has to be fetched
// again by its index.
bool EndpointMixerDriver::Recovered(Entry& entry) {
  if (!entry.Endpoint->Recover()) return false;
  RenewSessions(entry);
  return true;
}

// Reads only the programs of the endpoints named in the news. News of the devices, an empty id or
// an id not listed leads to the full reading instead. Nobody is told until all named endpoints are
// read, so the collected indices hold throughout the loop.
bool EndpointMixerDriver::Refresh(const News& news) {
  if (news.Devices) return Refresh();
  std::vector<std::size_t> named;
  for (const std::string& id : news.Sessions) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& entry) { return entry->Listing.Id == id; });
    // News of an endpoint not listed (yet): the list may know more.
    if (id.empty() || it == entries_.end()) return Refresh();
    const auto index = static_cast<std::size_t>(it - entries_.begin());
    // Several pieces of news about one endpoint cost one reading.
    if (std::find(named.begin(), named.end(), index) == named.end()) named.push_back(index);
  }
  bool changed = false;
  for (const std::size_t index : named) {
    Entry& entry = *entries_[index];
    std::vector<SessionListing> sessions;
    // The endpoint's own line keeps its description; only its programs are read.
    std::vector<std::uint32_t> channels{entry.LineShape.Channels};
    ReadPrograms(entry, sessions, channels);
    // A program whose channel count changed counts as a change too, even with the same programs
    // listed.
    if (sessions != snapshot_.Sessions[index] || channels != snapshot_.Channels[index]) {
      changed = true;
      snapshot_.Sessions[index] = std::move(sessions);
      snapshot_.Channels[index] = std::move(channels);
    }
  }
  // Programs just opened on a watched endpoint get their watches before the sink hears of them.
  SyncWatches();
  if (!changed) return false;
  TellDevicesChanged();
  return true;
}

// The same news goes to both sides: the sink of the mixer messages first, then the listener of the
// endpoint lines.
void EndpointMixerDriver::TellDevicesChanged() {
  Notify(MixerDevicesChanged, 0, 0);
  if (listener_) listener_->EndpointDevicesChanged();
}

// Watch keeps an identity and not an entry, so a watched default device follows the default to
// another endpoint. The null check matters because Resolve gives null for a device that is away,
// which would otherwise equal a null entry.
bool EndpointMixerDriver::IsWatched(const Entry* entry) const {
  return entry && watched_ && Resolve(*watched_) == entry;
}

// One device at a time: a new identity replaces the last and an empty one ends the watch. An
// identity without an endpoint is kept, and the watch starts when a later reading finds one.
void EndpointMixerDriver::Watch(const std::string& device) {
  if (device.empty()) {
    watched_.reset();
  } else {
    watched_ = device;
  }
  SyncWatches();
}

// Appends to both lists, so the caller puts the endpoint's own channel count in first. New
// programs are not watched yet; SyncWatches has to follow.
void EndpointMixerDriver::ReadPrograms(Entry& entry, std::vector<SessionListing>& sessions,
                                       std::vector<std::uint32_t>& channels) {
  ListSessions(entry);
  for (SessionEntry& session : entry.Sessions) {
    sessions.push_back(session.Listing);
    Describe(*session.Volume, session.LineShape);
    channels.push_back(session.LineShape.Channels);
  }
}

// Replaces the programs' objects in place. The number and order of the sessions stay the same,
// which callers holding a session index rely on while they carry on with their request.
void EndpointMixerDriver::RenewSessions(Entry& entry) {
  for (SessionEntry& session : entry.Sessions) {
    std::unique_ptr<AudioVolume> fresh = entry.Endpoint->OpenSession(session.Listing);
    // One that cannot be had now fails until the list is read again.
    if (!fresh) continue;
    if (session.Watched) session.Volume->StopWatching();
    session.Volume = std::move(fresh);
    // A watch that could not be started leaves Watched false, so the next SyncWatches tries again.
    session.Watched = entry.Watched && session.Volume->StartWatching();
  }
  // The programs and the channels may have changed with the objects.
  RefreshSoon();
}

// Brings the entry's programs in line with the system's, keeping the object, watch and description
// of each one still listed. Inputs have no programs here.
void EndpointMixerDriver::ListSessions(Entry& entry) {
  std::vector<SessionListing> listed;
  if (entry.Listing.Flow != EndpointFlow::Render) return;
  // A list that cannot be read now keeps the programs last read.
  if (!entry.Endpoint->ListSessions(listed)) return;
  // Sorting puts equal ids side by side, so comparing with the last one taken is enough to drop
  // repeats, and it keeps the programs' positions independent of the system's order.
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
  std::vector<SessionEntry> sessions;
  for (SessionListing& listing : listed) {
    // Past the limit, the programs last in the order of ids are left out; one held until now loses
    // its watch below like one that ended.
    if (sessions.size() >= MaxSessions) break;
    if (listing.Id.empty() || (!sessions.empty() && sessions.back().Listing.Id == listing.Id)) {
      continue;
    }
    // A session already moved to the new list has no Volume left and is passed over.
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
    // Sessions without a Volume were moved to the new list, and their watches go on.
    if (session.Volume && session.Watched) session.Volume->StopWatching();
  }
  entry.Sessions = std::move(sessions);
}

EndpointMixerDriver::Entry* EndpointMixerDriver::FindEntry(const std::string& id) const {
  for (const auto& entry : entries_) {
    if (entry->Listing.Id == id) return entry.get();
  }
  return nullptr;
}

// The two default identities stand for whatever the last reading found as default, every other one
// for the endpoint of that id. Null means that there is no such endpoint now: no default is set,
// it is not in the list, or it belongs to the other flow. The pointer holds until the next
// reading.
EndpointMixerDriver::Entry* EndpointMixerDriver::Resolve(const std::string& identity) const {
  if (identity == DefaultOutputIdentity || identity == DefaultInputIdentity) {
    const bool output = identity == DefaultOutputIdentity;
    const std::string& id = output ? snapshot_.DefaultOutput : snapshot_.DefaultInput;
    Entry* entry = id.empty() ? nullptr : FindEntry(id);
    const EndpointFlow flow = output ? EndpointFlow::Render : EndpointFlow::Capture;
    return entry && entry->Listing.Flow == flow ? entry : nullptr;
  }
  return FindEntry(identity);
}

// Does nothing on an entry already watched, so Open and SyncWatches can both call it.
bool EndpointMixerDriver::StartWatch(Entry& entry) {
  if (entry.Watched) return true;
  if (!entry.Endpoint->StartWatching()) return false;
  entry.Watched = true;
  // The starting point for EndpointChanged, which tells a mute from a volume change by comparing
  // with it.
  entry.LastMute = ReadMute(*entry.Endpoint);
  return true;
}

// Brings the watches in line with what is wanted now: an endpoint is watched while Watch names it
// or a handle opened with notify points at it. It has to run after each change to entries_, open_
// or watched_. A watch that fails to start stays unset and is tried at the next run.
void EndpointMixerDriver::SyncWatches() {
  for (const auto& entry : entries_) {
    const bool wanted =
        IsWatched(entry.get()) || std::any_of(open_.begin(), open_.end(), [&](const auto& open) {
          return open.second.Notify && open.second.Target == entry.get();
        });
    if (wanted) {
      StartWatch(*entry);
    } else if (entry->Watched) {
      // Cleared before the call, so that a change told while the watch is being stopped is ignored
      // by EndpointChanged.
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

// Besides stopping the watches it clears what asked for them, the handles' Notify and watched_, so
// a later SyncWatches does not start them again.
void EndpointMixerDriver::StopWatchingAll() {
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
  for (auto& [handle, device] : open_) device.Notify = false;
  watched_.reset();
}

const EndpointMixerDriver::OpenDevice* EndpointMixerDriver::Find(MixerHandle handle) const {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

// A mute that cannot be read is Unknown, which is neither on nor off, so callers do not mistake a
// failure for a change.
EndpointMixerDriver::MuteState EndpointMixerDriver::ReadMute(AudioVolume& volume) {
  bool muted = false;
  if (!volume.GetMute(muted)) return MuteState::Unknown;
  return muted ? MuteState::On : MuteState::Off;
}

// The news does not say what changed, so the mute is compared with the one last seen: from off to
// on is told as the mute control, the same mute as the volume control. When both moved, the mute
// is what is told. A mute that cannot be read keeps the last one for the next comparison and is
// told as volume.
void EndpointMixerDriver::EndpointChanged(std::size_t endpointIndex, ChangeOrigin origin) {
  if (endpointIndex >= entries_.size() || !entries_[endpointIndex]->Watched) return;
  Entry* entry = entries_[endpointIndex].get();
  const MuteState before = entry->LastMute;
  const MuteState now = ReadMute(*entry->Endpoint);
  if (now != MuteState::Unknown) entry->LastMute = now;
  const bool muteChanged =
      before != MuteState::Unknown && now != MuteState::Unknown && now != before;
  const std::uint32_t id = muteChanged ? MuteControlId : VolumeControlId;

  std::vector<MixerHandle> targets;
  for (const auto& [handle, device] : open_) {
    if (device.Target == entry && device.Notify) targets.push_back(handle);
  }
  // The sink may close or open handles, or read the list again, while it is told.
  for (const MixerHandle handle : targets) {
    const auto it = open_.find(handle);
    // A handle closed by an earlier recipient is gone from open_, and one that a new reading moved
    // to another endpoint no longer points at this entry; both are left out.
    if (it == open_.end() || !it->second.Notify || it->second.Target != entry) continue;
    Notify(MM_MIXM_CONTROL_CHANGE, handle, id, origin);
  }
  // Looked up anew: the sink may have read the list meanwhile.
  if (listener_ && endpointIndex < entries_.size() && entries_[endpointIndex].get() == entry &&
      IsWatched(entry)) {
    listener_->EndpointValuesChanged(origin);
  }
}

std::uint32_t EndpointMixerDriver::GetNumDevs() {
  return DeviceCount();
}

// Numbers below FirstEndpointDevice are the two defaults, and the entries follow in their order. A
// default shows its own name and, after a dash, that of the endpoint behind it, or its own name
// alone while there is none.
std::string EndpointMixerDriver::DeviceName(std::uint32_t device) const {
  if (device >= DeviceCount()) return {};
  if (device >= FirstEndpointDevice) return entries_[device - FirstEndpointDevice]->Listing.Name;
  const bool output = device == DefaultOutputDevice;
  std::string name = output ? defaultOutputName_ : defaultInputName_;
  const Entry* target = Resolve(output ? DefaultOutputIdentity : DefaultInputIdentity);
  if (target && !target->Listing.Name.empty()) name += " - " + target->Listing.Name;
  return name;
}

// A default device lists the programs of the endpoint behind it. They come in the order of
// Sessions, so a position here is also the source number of the program's line.
std::vector<SessionListing> EndpointMixerDriver::Programs(const std::string& device) const {
  std::vector<SessionListing> programs;
  if (const Entry* entry = Resolve(device)) {
    for (const SessionEntry& session : entry->Sessions) programs.push_back(session.Listing);
  }
  return programs;
}

// Answers from the last description without asking the system. A default device with no endpoint
// behind it still has its own line of one channel; reading or writing that line then answers
// NoDevice.
std::optional<std::uint32_t> EndpointMixerDriver::Channels(const EndpointLine& line) const {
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

std::string EndpointMixerDriver::DeviceIdentity(std::uint32_t device) {
  if (device == DefaultOutputDevice) return DefaultOutputIdentity;
  if (device == DefaultInputDevice) return DefaultInputIdentity;
  if (device >= GetNumDevs()) return {};
  return entries_[device - FirstEndpointDevice]->Listing.Id;
}

bool EndpointMixerDriver::ListEndpoints(EndpointChoices& choices) {
  choices.Endpoints.clear();
  // Only endpoints that answered when they were opened are offered.
  for (const auto& entry : entries_) choices.Endpoints.push_back(entry->Listing);
  // Asked now rather than taken from the last reading: a switch just made shows at once.
  choices.DefaultOutput = source_->DefaultId(EndpointFlow::Render);
  choices.DefaultInput = source_->DefaultId(EndpointFlow::Capture);
  return true;
}

std::string EndpointMixerDriver::LineIdentity(std::uint32_t device, std::uint32_t destination,
                                              std::int32_t connection) {
  if (device >= GetNumDevs() || destination != 0 || connection < 0) return {};
  const Entry* entry = Resolve(DeviceIdentity(device));
  if (!entry || static_cast<std::size_t>(connection) >= entry->Sessions.size()) return {};
  return entry->Sessions[static_cast<std::size_t>(connection)].Listing.Id;
}

MMResult EndpointMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  if (device >= GetNumDevs()) return MMSYSERR_BADDEVICEID;
  const std::string identity = DeviceIdentity(device);
  Entry* target = Resolve(identity);
  // The watch comes before the handle, so a failure leaves no handle behind. A default device with
  // no endpoint can be opened all the same and is watched once one arrives.
  if (notify && target && !StartWatch(*target)) return MMSYSERR_ERROR;
  // The flow of a default device follows from its number, because only the defaults can be without
  // a target. Kept with the handle, it lets the line be described while the endpoint is away.
  const EndpointFlow flow = device == DefaultOutputDevice  ? EndpointFlow::Render
                            : device == DefaultInputDevice ? EndpointFlow::Capture
                                                           : target->Listing.Flow;
  handle = nextHandle_++;
  open_[handle] = OpenDevice{identity, flow, notify, target};
  // StartWatch covered the endpoint alone; its programs' watches are started here.
  if (notify) SyncWatches();
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::Close(MixerHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) return MMSYSERR_INVALHANDLE;
  const bool notify = it->second.Notify;
  open_.erase(it);
  if (notify) SyncWatches();
  return MMSYSERR_NOERROR;
}

void EndpointMixerDriver::SetDefaultDeviceNames(const std::string& output,
                                                const std::string& input) {
  defaultOutputName_ = output;
  defaultInputName_ = input;
}

MMResult EndpointMixerDriver::GetDevCaps(std::uint32_t device, MixerCaps& caps) {
  if (device >= GetNumDevs()) return MMSYSERR_BADDEVICEID;
  caps = MixerCaps{};
  // The system's audio engine, whoever made the hardware.
  caps.wMid = 1;
  caps.cDestinations = 1;
  SetText(caps.szPname, DeviceName(device));
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                                 MixerLine& line) {
  const OpenDevice* device = Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (destination != 0) return MIXERR_INVALLINE;
  // A default device without an endpoint keeps its line, which then answers no values, so the
  // line stays chosen and shows as missing until an endpoint arrives.
  std::uint32_t channels = 1;
  if (Entry* target = device->Target) {
    // Asked a second time only when the endpoint took its objects afresh; otherwise the first
    // failure stands.
    if (!target->Endpoint->GetChannelCount(channels) &&
        !(Recovered(*target) && target->Endpoint->GetChannelCount(channels))) {
      return MMSYSERR_ERROR;
    }
  } else if (device->Identity != DefaultOutputIdentity &&
             device->Identity != DefaultInputIdentity) {
    // Any other endpoint that has left has no line to describe, although its handle stays valid
    // until it is closed.
    return MMSYSERR_NODRIVER;
  }
  const bool render = device->Flow == EndpointFlow::Render;
  const char* name = render ? "Master Volume" : "Recording Volume";
  line = MixerLine{};
  line.dwLineID = DestinationLineId;
  line.dwComponentType = render ? ComponentTypeSpeakers : ComponentTypeWaveIn;
  // A line of no channels would leave callers nothing to ask for; the master level remains.
  line.cChannels = std::clamp<std::uint32_t>(channels, 1, MaxChannels);
  line.cConnections =
      device->Target ? static_cast<std::uint32_t>(device->Target->Sessions.size()) : 0;
  line.cControls = 2;
  SetText(line.szShortName, name);
  SetText(line.szName, name);
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                            std::uint32_t source, MixerLine& line) {
  const OpenDevice* device = Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (!device->Target) return MMSYSERR_NODRIVER;
  const auto& sessions = device->Target->Sessions;
  if (destination != 0 || source >= sessions.size()) return MIXERR_INVALLINE;
  std::uint32_t channels = 0;
  // Recovered puts new objects into the same sessions, so the Volume is fetched again by its index
  // for the second try.
  if (!sessions[source].Volume->GetChannelCount(channels) &&
      !(Recovered(*device->Target) && sessions[source].Volume->GetChannelCount(channels))) {
    return MMSYSERR_ERROR;
  }
  const SessionEntry& session = sessions[source];
  line = MixerLine{};
  line.dwDestination = 0;
  line.dwSource = source;
  // The line id is the program's position and so holds only while the list stays as it is.
  line.dwLineID = source;
  line.fdwLine = SourceLineFlags;
  line.dwComponentType = ComponentTypeProgram;
  line.cChannels = std::clamp<std::uint32_t>(channels, 1, MaxChannels);
  line.cControls = 2;
  SetText(line.szShortName, session.Listing.Name);
  SetText(line.szName, session.Listing.Name);
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                              std::uint32_t count, MixerControl* controls) {
  const OpenDevice* device = Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  std::uint32_t volumeId = VolumeControlId;
  if (lineId != DestinationLineId) {
    if (!device->Target || lineId >= device->Target->Sessions.size()) return MIXERR_INVALLINE;
    volumeId = SessionControlBase + 2 * lineId;
  }
  if (count != 2 || !controls) return MMSYSERR_INVALPARAM;
  // Volume per channel, so that the balance can be set.
  controls[0] = MakeControl(volumeId, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, MaxValue, "Volume");
  controls[1] = MakeControl(volumeId + 1, MIXERCONTROL_CONTROLTYPE_MUTE,
                            MIXERCONTROL_CONTROLF_UNIFORM, 1, "Mute");
  return MMSYSERR_NOERROR;
}

// Splits a control id into its line and its kind. SessionControlBase + 5 is odd, so it is a mute,
// and 5 / 2 makes it that of program 2. An id below the base belongs to the endpoint's own line;
// one past the last program gives false.
bool EndpointMixerDriver::Control(Entry& entry, std::uint32_t controlId, Request& request) {
  request.Owner = &entry;
  request.Mute = controlId % 2 == 1;
  if (controlId < SessionControlBase) {
    request.Volume = entry.Endpoint.get();
    request.LineShape = &entry.LineShape;
    return true;
  }
  const std::size_t session = (controlId - SessionControlBase) / 2;
  if (session >= entry.Sessions.size()) return false;
  request.Session = session;
  request.Volume = entry.Sessions[session].Volume.get();
  request.LineShape = &entry.Sessions[session].LineShape;
  return true;
}

// A count of 0 becomes 1 and one over MaxChannels becomes MaxChannels. On failure channels is left
// as it was, which lets Count start from the description.
bool EndpointMixerDriver::ReadChannels(AudioVolume& volume, std::uint32_t& channels) {
  std::uint32_t count = 0;
  if (!volume.GetChannelCount(count)) return false;
  // As the line describes it: no channels leave the master level.
  channels = std::clamp<std::uint32_t>(count, 1, MaxChannels);
  return true;
}

// Records the channels that later requests are measured against. When they cannot be read even
// after the object is reopened, the earlier count stays. Clearing Changed allows the next
// difference to ask for a new reading.
void EndpointMixerDriver::Describe(AudioVolume& volume, Shape& shape) {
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
bool EndpointMixerDriver::Count(Request& request) {
  Shape& shape = *request.LineShape;
  request.Channels = shape.Channels;
  bool counted = ReadChannels(*request.Volume, request.Channels);
  // A line described with 2 channels that now answers 1 is first asked again through fresh
  // objects, in case the old ones are out of date. While Changed is set a difference is already
  // known, and only a failed count leads here.
  if (!counted || (request.Channels != shape.Channels && !shape.Changed)) {
    if (TakeAfresh(request)) counted = ReadChannels(*request.Volume, request.Channels);
  }
  // The reading is asked for once per change; Changed stays set until Describe runs again.
  if (counted && request.Channels != shape.Channels && !shape.Changed) {
    shape.Changed = true;
    RefreshSoon();
  }
  return counted;
}

bool EndpointMixerDriver::TakeAfresh(Request& request) {
  // One renewal per request: Count, Get and Set all come through here, and the second to ask gets
  // false, which ends the retries.
  if (request.Reopened) return false;
  request.Reopened = true;
  Entry& entry = *request.Owner;
  if (Recovered(entry)) {
    // Recovering may have replaced the program's object, so the old pointer is dropped and the new
    // one found through the session's index.
    request.Volume = request.Session == NoSession ? entry.Endpoint.get()
                                                  : entry.Sessions[request.Session].Volume.get();
    return true;
  }
  return request.Volume->Reopen();
}

bool EndpointMixerDriver::Reopen(Request& request, std::uint32_t channels) {
  if (!TakeAfresh(request)) return false;
  // A single value needs only the mute or the master level, so it goes on without a channel count;
  // several values cannot.
  return Count(request) || channels == 1;
}

// The order of the checks decides which error a caller sees when several apply: handle, endpoint,
// control, counts, and a missing buffer last.
MMResult EndpointMixerDriver::FindRequest(MixerHandle handle, const ControlDetails& details,
                                          bool hasValues, Request& request) {
  const OpenDevice* device = Find(handle);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (!device->Target) return MMSYSERR_NODRIVER;
  if (!Control(*device->Target, details.dwControlID, request)) return MIXERR_INVALCONTROL;
  if (details.cMultipleItems != 0 || details.cChannels == 0) return MMSYSERR_INVALPARAM;
  const MMResult checked = CheckChannels(request, details.cChannels);
  if (checked != MMSYSERR_NOERROR) return checked;
  return hasValues ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

// The same for a line named by identity, without a handle: the program is looked up by its id at
// each call, so its position may have changed in between.
MMResult EndpointMixerDriver::FindRequest(const EndpointLine& line, bool mute,
                                          std::uint32_t channels, Request& request) {
  Entry* entry = Resolve(line.Device);
  if (!entry) return MMSYSERR_NODRIVER;
  request.Owner = entry;
  request.Mute = mute;
  if (line.Program.empty()) {
    request.Volume = entry->Endpoint.get();
    request.LineShape = &entry->LineShape;
  } else {
    const auto session =
        std::find_if(entry->Sessions.begin(), entry->Sessions.end(),
                     [&](const SessionEntry& s) { return s.Listing.Id == line.Program; });
    if (session == entry->Sessions.end()) return MIXERR_INVALCONTROL;
    // TakeAfresh needs the index to find the program's object again.
    request.Session = static_cast<std::size_t>(session - entry->Sessions.begin());
    request.Volume = session->Volume.get();
    request.LineShape = &session->LineShape;
  }
  if (channels == 0) return MMSYSERR_INVALPARAM;
  return CheckChannels(request, channels);
}

// One channel passes even when the count cannot be read, since the master level may still answer.
MMResult EndpointMixerDriver::CheckChannels(Request& request, std::uint32_t channels) {
  const bool counted = Count(request);
  if (channels > 1) {
    if (!counted) return MMSYSERR_ERROR;
    // The larger of the present and the described count is allowed, so a caller who saw 2 channels
    // may go on asking for 2 after the line has dropped to 1, until it is described anew. Asking
    // for 3 is refused.
    const std::uint32_t described = std::max(request.Channels, request.LineShape->Channels);
    if (channels > described) return MMSYSERR_INVALPARAM;
  }
  return MMSYSERR_NOERROR;
}

namespace {

// Folds the mixer's results into the answers of the endpoint lines; a result without a case of its
// own counts as a failure.
EndpointAnswer AnswerOf(MMResult result) {
  switch (result) {
    case MMSYSERR_NOERROR:
      return EndpointAnswer::Done;
    case MMSYSERR_NODRIVER:
      return EndpointAnswer::NoDevice;
    case MIXERR_INVALCONTROL:
      return EndpointAnswer::NoLine;
    case MMSYSERR_INVALPARAM:
      return EndpointAnswer::BadRequest;
    default:
      return EndpointAnswer::Failed;
  }
}

}  // namespace

// values must have room for as many entries as channels says.
EndpointAnswer EndpointMixerDriver::ReadVolume(const EndpointLine& line, std::uint32_t channels,
                                               std::uint32_t* values) {
  Request request;
  const MMResult found = FindRequest(line, false, channels, request);
  return AnswerOf(found != MMSYSERR_NOERROR ? found : Get(request, channels, values));
}

// muted is written only when the answer is Done; otherwise it keeps the caller's value.
EndpointAnswer EndpointMixerDriver::ReadMute(const EndpointLine& line, bool& muted) {
  Request request;
  std::uint32_t value = 0;
  MMResult result = FindRequest(line, true, 1, request);
  if (result == MMSYSERR_NOERROR) result = Get(request, 1, &value);
  if (result == MMSYSERR_NOERROR) muted = value != 0;
  return AnswerOf(result);
}

EndpointAnswer EndpointMixerDriver::WriteVolume(const EndpointLine& line, std::uint32_t channels,
                                                const std::uint32_t* values) {
  Request request;
  const MMResult found = FindRequest(line, false, channels, request);
  return AnswerOf(found != MMSYSERR_NOERROR ? found : Set(request, channels, values));
}

EndpointAnswer EndpointMixerDriver::WriteMute(const EndpointLine& line, bool muted) {
  Request request;
  const std::uint32_t value = muted ? 1 : 0;
  const MMResult found = FindRequest(line, true, 1, request);
  return AnswerOf(found != MMSYSERR_NOERROR ? found : Set(request, 1, &value));
}

MMResult EndpointMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                        std::uint32_t* values) {
  Request request;
  const MMResult check = FindRequest(handle, details, values != nullptr, request);
  if (check != MMSYSERR_NOERROR) return check;
  return Get(request, details.cChannels, values);
}

MMResult EndpointMixerDriver::Get(Request& request, std::uint32_t channels, std::uint32_t* values) {
  MMResult result = ReadValues(request, channels, values);
  // Objects that stopped answering are taken afresh once, and asked again.
  if (result == MMSYSERR_ERROR && Reopen(request, channels)) {
    result = ReadValues(request, channels, values);
  }
  return result;
}

MMResult EndpointMixerDriver::ReadValues(const Request& request, std::uint32_t channels,
                                         std::uint32_t* values) {
  AudioVolume& volume = *request.Volume;
  if (request.Mute) {
    bool muted = false;
    if (!volume.GetMute(muted)) return MMSYSERR_ERROR;
    // There is one mute for the whole line, repeated for each channel asked for.
    std::fill_n(values, channels, muted ? 1u : 0u);
    return MMSYSERR_NOERROR;
  }
  float level = 0.0f;
  // A line of one channel is its master level, however many it was described with.
  if (channels == 1 || request.Channels == 1) {
    if (!volume.GetMasterLevel(level)) return MMSYSERR_ERROR;
    std::fill_n(values, channels, LevelToValue(level));
    return MMSYSERR_NOERROR;
  }
  // Channels the line no longer has read as its master level.
  std::uint32_t master = MaxValue + 1;
  for (std::uint32_t channel = 0; channel < channels; ++channel) {
    if (channel < request.Channels) {
      if (!volume.GetChannelLevel(channel, level)) return MMSYSERR_ERROR;
      values[channel] = LevelToValue(level);
      continue;
    }
    // MaxValue + 1 marks the master level as not read yet, so it is asked for at most once. Four
    // channels asked of a line that now has two give their own levels for the first two and the
    // master level for the others.
    if (master > MaxValue) {
      if (!volume.GetMasterLevel(level)) return MMSYSERR_ERROR;
      master = LevelToValue(level);
    }
    values[channel] = master;
  }
  return MMSYSERR_NOERROR;
}

// No control here is a list, so a valid handle always gets the same refusal.
MMResult EndpointMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails&,
                                           MixerListText*) {
  return Find(handle) ? MIXERR_INVALCONTROL : MMSYSERR_INVALHANDLE;
}

// Each call the endpoint carries out is a change the system reports back, so a write makes as few
// as it can: none when nothing changes, the master level alone when only the volume moves (every
// channel keeps its share, so the trims of surround speakers stay), the front pair alone when the
// balance moves.
MMResult EndpointMixerDriver::SetVolume(AudioVolume& endpoint, std::uint32_t channels,
                                        const std::uint32_t* values) {
  float level = 0.0f;
  if (!endpoint.GetMasterLevel(level)) return MMSYSERR_ERROR;
  const std::uint32_t master = LevelToValue(level);
  if (channels == 1) {
    if (values[0] == master) return MMSYSERR_NOERROR;
    return endpoint.SetMasterLevel(ValueToLevel(values[0])) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }
  // Channels past the first two follow the master level; what the caller asks for them is
  // not looked at.
  std::uint32_t current[2] = {};
  for (std::uint32_t channel = 0; channel < 2; ++channel) {
    if (!endpoint.GetChannelLevel(channel, level)) return MMSYSERR_ERROR;
    current[channel] = LevelToValue(level);
  }
  const std::uint32_t left = std::min(values[0], MaxValue);
  const std::uint32_t right = std::min(values[1], MaxValue);
  const std::uint32_t loudest = std::max(left, right);
  const std::uint32_t front = std::max(current[0], current[1]);
  // A silent pair has no balance to compare, so silence on either side counts as unchanged:
  // turning down to 0 and up again goes by the volume alone.
  const bool sameBalance =
      loudest == 0 || front == 0 ||
      std::abs(BalanceOf(left, right) - BalanceOf(current[0], current[1])) <= BalanceTolerance;
  // The master level is the loudest channel's, which on a surround endpoint may be another
  // speaker than the front pair: it moves by the share the front pair moves by.
  double target = -1.0;
  // With the front pair at 40000 and 20000 and a master of 60000, asking for 20000 and 10000 keeps
  // the balance of -0.5. The target is 60000 times 20000 / 40000, or 30000, which brings every
  // channel to half.
  if (sameBalance && front > 0) {
    target = static_cast<double>(master) * loudest / front;
  } else if (sameBalance && master == 0) {
    // All channels are silent, so there is no share to scale by and the master takes the louder
    // value itself. With a silent front pair under a master above 0, target stays at -1 and the
    // pair is set channel by channel.
    target = loudest;
  }
  // A target over the top cannot be reached through the master: 60000 times 40000 / 30000 is
  // 80000, so the front pair is set directly.
  if (target >= 0.0 && target <= MaxValue + 0.5) {
    const auto value = static_cast<std::uint32_t>(std::lround(target));
    if (value == master) return MMSYSERR_NOERROR;
    return endpoint.SetMasterLevel(ValueToLevel(value)) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }
  const std::uint32_t wanted[2] = {left, right};
  for (std::uint32_t channel = 0; channel < 2; ++channel) {
    // From 40000 and 20000 to 20000 each, only the left channel is written.
    if (wanted[channel] == current[channel]) continue;
    if (!endpoint.SetChannelLevel(channel, ValueToLevel(wanted[channel]))) return MMSYSERR_ERROR;
  }
  return MMSYSERR_NOERROR;
}

MMResult EndpointMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                        const std::uint32_t* values) {
  Request request;
  const MMResult check = FindRequest(handle, details, values != nullptr, request);
  if (check != MMSYSERR_NOERROR) return check;
  return Set(request, details.cChannels, values);
}

MMResult EndpointMixerDriver::Set(Request& request, std::uint32_t channels,
                                  const std::uint32_t* values) {
  MMResult result = WriteValues(request, channels, values);
  // Each write compares with what is there, so asking again after a part went through is safe.
  if (result == MMSYSERR_ERROR && Reopen(request, channels)) {
    result = WriteValues(request, channels, values);
  }
  return result;
}

MMResult EndpointMixerDriver::WriteValues(const Request& request, std::uint32_t channels,
                                          const std::uint32_t* values) {
  AudioVolume& volume = *request.Volume;
  if (request.Mute) {
    const bool muted = values[0] != 0;
    // An unreadable mute matches neither state, so the write is tried anyway.
    const MuteState now = ReadMute(volume);
    if (now == (muted ? MuteState::On : MuteState::Off)) return MMSYSERR_NOERROR;
    return volume.SetMute(muted) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }
  // Comes up when the caller still goes by a description of several channels, which CheckChannels
  // allows: 50000 and 20000 then set the level to 50000.
  if (channels > 1 && request.Channels == 1) {
    // A line now of one channel: the louder side is its level.
    const std::uint32_t level = std::max(values[0], values[1]);
    return SetVolume(volume, 1, &level);
  }
  return SetVolume(volume, channels, values);
}

}  // namespace mixer
