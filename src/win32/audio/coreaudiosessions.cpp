/*
 * Groups the audio sessions of one endpoint by program and opens one volume over the sessions of a
 * program. Open registers a sink for new sessions; List then merges what that sink kept with what
 * the enumerator gives, sorts it by program through Add, and passes the outcome to Follow, to
 * programs_ and to the open volumes. The sinks only keep sessions or post to target_; the reading
 * itself is done in List. Open volumes are found through volumes_, which they share with this
 * class. End takes back the registrations before it lets go of the manager.
 */
#include "win32/audio/coreaudiosessions.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <new>
#include <utility>

#include "base/diaglog.h"
#include "win32/audio/coreaudioprograms.h"
#include "win32/audio/coreaudiosessionsinks.h"
#include "win32/audio/coreaudiotext.h"

namespace win32 {

namespace {

// More sessions than this on one endpoint are not believed.
constexpr UINT MaxSessionsPerEndpoint = 512;

// The object's identity by COM's rules: its IUnknown.
IUnknown* Identity(IUnknown* object) {
  ComRef<IUnknown> unknown;
  // Interface pointers of one object may differ, but its IUnknown is one and the same, so only
  // that can be compared. Where the query fails the given pointer serves instead, and null stays
  // null.
  if (!object || FAILED(object->QueryInterface(__uuidof(IUnknown), unknown.PutVoid()))) {
    return object;
  }
  return unknown.Get();  // the object stays alive through the caller's own reference
}

}  // namespace

void CoreAudioSessions::Open(IMMDevice& device) {
  // The news of the sessions names the endpoint, so that only its programs are read again.
  LPWSTR id = nullptr;
  if (SUCCEEDED(device.GetId(&id)) && id) {
    endpoint_ = Utf8(id);
    CoTaskMemFree(id);
  }
  if (FAILED(device.Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr,
                             manager_.PutVoid())) ||
      !manager_) {
    manager_.Reset();
    diag::Log([] { return std::string("Core Audio: an endpoint without a session manager"); });
    return;
  }
  // If the sink cannot be made or registered, created_ stays null and List still works from the
  // enumerator alone.
  auto* created = new (std::nothrow) SessionCreatedSink(target_, endpoint_);
  if (!created) return;
  const HRESULT registered = manager_->RegisterSessionNotification(created);
  if (FAILED(registered)) {
    diag::Log([&] {
      return "Core Audio: no session notifications, " +
             diag::Hex(static_cast<unsigned long>(registered));
    });
    created->Release();
    return;
  }
  created_ = created;
  // The system holds back notifications of new sessions until the existing ones were counted.
  ComRef<IAudioSessionEnumerator> enumerator;
  int count = 0;
  if (SUCCEEDED(manager_->GetSessionEnumerator(enumerator.Put())) && enumerator) {
    // The number is dropped, as List counts again with an enumerator of its own; the asking is
    // what matters here.
    enumerator->GetCount(&count);
  }
}

void CoreAudioSessions::End() {
  told_.clear();
  if (created_) {
    // Ended first, so that a session told of before the unregistering is done is not kept. The
    // destructor may run End a second time, which is why created_ is nulled below.
    created_->End();
    manager_->UnregisterSessionNotification(created_);
    std::exchange(created_, nullptr)->Release();
  }
  // With an empty list every followed session counts as gone, so all their sinks are unregistered.
  Follow({});
  programs_.clear();
  processes_.Clear();
  manager_.Reset();
}

// On false the caller's list is empty, while programs_ and the followed sessions stay as last
// read.
bool CoreAudioSessions::List(std::vector<mixer::SessionListing>& sessions) {
  sessions.clear();
  if (!manager_) return false;
  // A session told of after this point waits in the sink for the next reading, which its own post
  // asks for.
  TakeTold();
  ComRef<IAudioSessionEnumerator> enumerator;
  if (FAILED(manager_->GetSessionEnumerator(enumerator.Put())) || !enumerator) return false;
  int count = 0;
  if (FAILED(enumerator->GetCount(&count))) return false;
  count = std::clamp(count, 0, static_cast<int>(MaxSessionsPerEndpoint));
  std::vector<Program> programs;
  std::vector<SessionIdentity> listed;
  // Add looks up processes between this call and EndReading, so the told sessions too must be gone
  // through before EndReading.
  processes_.StartReading();
  for (int i = 0; i < count; ++i) {
    ComRef<IAudioSessionControl> control;
    if (FAILED(enumerator->GetSession(i, control.Put())) || !control) continue;
    ComRef<IAudioSessionControl2> session;
    if (FAILED(control->QueryInterface(__uuidof(IAudioSessionControl2), session.PutVoid())) ||
        !session) {
      continue;
    }
    // Noted before Add, which may refuse the session: one that is listed but expired must still
    // leave told_.
    listed.push_back(IdentifySession(*session.Get()));
    Add(programs, std::move(session));
  }
  // A session told of that the enumerator lists now is counted once, as listed; the others
  // are added as long as they play.
  std::erase_if(told_, [&](ComRef<IAudioSessionControl2>& session) {
    const SessionIdentity identity = IdentifySession(*session.Get());
    const bool isListed = std::any_of(listed.begin(), listed.end(), [&](const auto& other) {
      return SameSession(identity, other);
    });
    // Add gets a reference of its own, because the entry stays in told_ while the session plays
    // unlisted. One that Add refuses is dropped.
    return isListed || !Add(programs, Share(session.Get()));
  });
  // Processes no session names now are no longer watched.
  processes_.EndReading();
  Follow(programs);
  programs_ = std::move(programs);
  for (const Program& program : programs_) sessions.push_back(program.Listing);
  // The open program volumes take their programs' sessions as listed now.
  const std::vector<ComRef<IAudioSessionControl2>> none;
  const std::vector<CoreAudioSessionVolume*> open = volumes_->Open;
  for (CoreAudioSessionVolume* volume : open) {
    const Program* program = FindProgram(volume->Program());
    // The volume of a program that is gone stays open with no members, and takes sessions again
    // once a later reading finds the program.
    volume->Follow(program ? program->Sessions : none);
  }
  return true;
}

bool CoreAudioSessions::Add(std::vector<Program>& programs, ComRef<IAudioSessionControl2> session) {
  AudioSessionState state = AudioSessionStateExpired;
  // A session that cannot tell its state is treated as expired.
  if (FAILED(session->GetState(&state)) || state == AudioSessionStateExpired) return false;
  std::string id;
  std::string programName;
  // Other sessions answer S_FALSE, which is a success code too, so only S_OK may count as yes.
  if (session->IsSystemSoundsSession() == S_OK) {
    id = mixer::SystemSoundsId;
    programName = "System Sounds";  // only where Windows gives it no name of its own
  } else {
    DWORD processId = 0;
    if (FAILED(session->GetProcessId(&processId))) return false;
    using State = mixer::ProgramProcesses::Process::State;
    mixer::ProgramProcesses::Process process = processes_.Find(processId);
    if (process.Now == State::Ended) return false;
    if (process.Now == State::Running) {
      id = std::move(process.ProgramId);
      programName = std::move(process.Name);
    } else {
      // An elevated or protected process: a line of its own, named by its sessions if they can.
      id = UnnamedProgramId(processId);
      programName = UnnamedProgramName(processId);
    }
  }
  std::string name = DisplayName(*session.Get());
  // Sessions with equal ids share one line, whichever processes they come from.
  auto program = std::find_if(programs.begin(), programs.end(),
                              [&](const Program& p) { return p.Listing.Id == id; });
  if (program == programs.end()) {
    programs.push_back(Program{{id, std::move(programName)}, false, {}});
    program = std::prev(programs.end());
  }
  // The first session with a name of its own names the program.
  if (!program->Named && !name.empty()) {
    program->Listing.Name = std::move(name);
    program->Named = true;
  }
  program->Sessions.push_back(std::move(session));
  return true;
}

void CoreAudioSessions::TakeTold() {
  if (!created_) return;
  for (IAudioSessionControl* control : created_->Take()) {
    // Wrapped before anything can skip the session, so the sink's reference is released on every
    // path.
    ComRef<IAudioSessionControl> taken;
    *taken.Put() = control;  // the reference the sink took for it
    ComRef<IAudioSessionControl2> session;
    if (FAILED(control->QueryInterface(__uuidof(IAudioSessionControl2), session.PutVoid())) ||
        !session) {
      continue;
    }
    const SessionIdentity identity = IdentifySession(*session.Get());
    const bool known = std::any_of(told_.begin(), told_.end(), [&](const auto& other) {
      return SameSession(identity, IdentifySession(*other.Get()));
    });
    // Told twice, a session is kept once. One beyond the limit is dropped here and appears only
    // when the enumerator lists it.
    if (!known && told_.size() < MaxSessionsPerEndpoint) told_.push_back(std::move(session));
  }
}

std::unique_ptr<mixer::AudioVolume> CoreAudioSessions::OpenProgram(
    const mixer::SessionListing& listing) {
  const Program* program = FindProgram(listing.Id);
  if (!program) {
    // Not in the last reading: a program that started since.
    std::vector<mixer::SessionListing> listed;
    List(listed);
    // List replaced programs_, so the program must be looked up anew.
    program = FindProgram(listing.Id);
  }
  if (!program) return nullptr;
  std::vector<CoreAudioSessionVolume::Member> members;
  for (const auto& session : program->Sessions) {
    CoreAudioSessionVolume::Member member;
    // Sessions without a simple volume are left out; only when none can be reached is there no
    // volume.
    if (CoreAudioSessionVolume::Member::Reach(*session.Get(), member)) {
      members.push_back(std::move(member));
    }
  }
  if (members.empty()) return nullptr;
  return std::make_unique<CoreAudioSessionVolume>(listing.Id, std::move(members), target_,
                                                  volumes_);
}

// A volume enters this list in StartWatching and leaves it in StopWatching, so a late post for a
// closed one finds null.
CoreAudioSessionVolume* CoreAudioSessions::Watched(WPARAM watch) const {
  for (const auto& [number, volume] : volumes_->Watched) {
    if (number == watch) return volume;
  }
  return nullptr;
}

// Entries still listed move from followed_ to the new list with their sinks, so their registration
// goes on unbroken. What remains in followed_ afterwards is gone and gets unregistered.
void CoreAudioSessions::Follow(const std::vector<Program>& programs) {
  std::vector<Followed> followed;
  for (const Program& program : programs) {
    for (const auto& session : program.Sessions) {
      IUnknown* identity = Identity(session.Get());
      const auto same = [&](const Followed& f) { return f.Identity == identity; };
      if (std::any_of(followed.begin(), followed.end(), same)) continue;
      const auto kept = std::find_if(followed_.begin(), followed_.end(), same);
      if (kept != followed_.end()) {
        followed.push_back(std::move(*kept));
        followed_.erase(kept);
        continue;
      }
      auto* sink = new (std::nothrow) SessionListSink(target_, endpoint_);
      if (!sink) continue;
      // The session stays listed without being followed, and the next reading tries again, since
      // it is not in followed_.
      if (FAILED(session->RegisterAudioSessionNotification(sink))) {
        sink->Release();
        continue;
      }
      // The bare identity pointer is good for comparing as long as Session keeps the object alive,
      // so the two are stored together.
      followed.push_back(Followed{Share(session.Get()), identity, sink});
    }
  }
  for (Followed& gone : followed_) {
    // Ended before the unregistering, so that a call still coming in posts nothing.
    gone.Sink->End();
    gone.Session->UnregisterAudioSessionNotification(gone.Sink);
    gone.Sink->Release();
  }
  followed_ = std::move(followed);
}

// The pointer leads into programs_ and is good only until the next List or End.
const CoreAudioSessions::Program* CoreAudioSessions::FindProgram(const std::string& id) const {
  for (const Program& program : programs_) {
    if (program.Listing.Id == id) return &program;
  }
  return nullptr;
}

}  // namespace win32
