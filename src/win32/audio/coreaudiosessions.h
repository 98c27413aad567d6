#pragma once
// The programs' sessions of one render endpoint: listed by program, followed while listed, and
// opened as one volume per program, which follows the program's sessions as they come and go.
// The processes of the listed programs are watched: one that ends has the list read again.

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mixer/endpoints.h"
#include "mixer/programprocesses.h"
#include "win32/audio/comref.h"
#include "win32/audio/coreaudionotify.h"
#include "win32/audio/coreaudioprograms.h"
#include "win32/audio/coreaudiosessionvolume.h"

namespace win32 {

class SessionCreatedSink;
class SessionListSink;

class CoreAudioSessions {
 public:
  explicit CoreAudioSessions(std::shared_ptr<CoreAudioNotifyTarget> target)
      : target_(std::move(target)) {}
  ~CoreAudioSessions() { End(); }

  CoreAudioSessions(const CoreAudioSessions&) = delete;
  CoreAudioSessions& operator=(const CoreAudioSessions&) = delete;

  // Starts on the device's session manager; without one, nothing is listed.
  void Open(IMMDevice& device);
  // Lets go of the manager, of every session followed and of every process watched.
  void End();

  // See mixer::AudioEndpoint::ListSessions and OpenSession.
  bool List(std::vector<mixer::SessionListing>& sessions);
  std::unique_ptr<mixer::AudioVolume> OpenProgram(const mixer::SessionListing& listing);

  // The watched program volume opened here under this watch; null if none.
  CoreAudioSessionVolume* Watched(WPARAM watch) const;

 private:
  // One program's sessions on the endpoint, as last read.
  struct Program {
    mixer::SessionListing Listing;
    bool Named = false;
    std::vector<ComRef<IAudioSessionControl2>> Sessions;
  };
  // A listed session whose end or new name is followed.
  struct Followed {
    ComRef<IAudioSessionControl2> Session;
    IUnknown* Identity;
    SessionListSink* Sink;
  };

  // Adds a session that still plays to its program's; false when it is left out (expired, or
  // its process ended).
  bool Add(std::vector<Program>& programs, ComRef<IAudioSessionControl2> session);
  // Keeps the sessions told of since the last reading.
  void TakeTold();
  // Follows the events of the sessions listed now, and no longer those of the others.
  void Follow(const std::vector<Program>& programs);
  const Program* FindProgram(const std::string& id) const;

  const std::shared_ptr<CoreAudioNotifyTarget> target_;
  // The endpoint's id, which the news of its sessions names.
  std::string endpoint_;
  // Declared before what uses it: every wait has ended before it goes.
  SystemProcesses system_{target_};
  mixer::ProgramProcesses processes_{system_};
  ComRef<IAudioSessionManager2> manager_;
  SessionCreatedSink* created_ = nullptr;
  std::vector<Program> programs_;
  std::vector<Followed> followed_;
  // Sessions told of that no enumeration has listed yet.
  std::vector<ComRef<IAudioSessionControl2>> told_;
  const std::shared_ptr<SessionVolumes> volumes_ = std::make_shared<SessionVolumes>();
};

}  // namespace win32
