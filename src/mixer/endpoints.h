#pragma once
// The system's audio endpoints as the program keeps them: devices numbered with device 0 standing
// for the default output and device 1 for the default input, whichever endpoints those are at the
// moment; then every usable render endpoint, then every usable capture endpoint, each flow in the
// order of the endpoints' ids, so the numbers stay put while the set of endpoints does. Each has
// its own line, a per-channel volume and a mute, and a render endpoint a line for each program
// playing through it. Lines are reached by identity. The system is reached through EndpointSource
// and AudioEndpoint, so all this runs (and is tested) without it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mixer/mixerdriver.h"

namespace mixer {

// A volume as the system keeps it: an endpoint's, or one program's on an endpoint. Every
// operation answers whether the system carried it out.
class AudioVolume {
 public:
  virtual ~AudioVolume() = default;

  virtual bool GetChannelCount(std::uint32_t& count) = 0;
  // Levels are scalars, 0.0 (silent) to 1.0 (full). The master level is the loudest channel's;
  // setting it scales every channel alike.
  virtual bool GetMasterLevel(float& level) = 0;
  virtual bool SetMasterLevel(float level) = 0;
  virtual bool GetChannelLevel(std::uint32_t channel, float& level) = 0;
  virtual bool SetChannelLevel(std::uint32_t channel, float level) = 0;
  virtual bool GetMute(bool& muted) = 0;
  virtual bool SetMute(bool muted) = 0;
  // While watched, the volume arranges for EndpointChanged (of its endpoint) to be called on the
  // user-interface thread after its level or mute changed.
  virtual bool StartWatching() = 0;
  virtual void StopWatching() = 0;
  // Takes the system's objects behind the volume afresh, as after a change of its format (another
  // speaker setup, a program that opened its stream again), keeping the watch; false when they
  // cannot be had, and then the old ones stay.
  virtual bool Reopen() { return false; }
};

// One program's sound on a render endpoint: every session of that program there, taken as one.
struct SessionListing {
  // Which program: the full path of its executable in lower case, or SystemSoundsId.
  std::string Id;
  // The session's display name, else the executable's file name without ".exe"; ANSI, any length.
  std::string Name;
  bool operator==(const SessionListing&) const = default;
};

inline constexpr const char* SystemSoundsId = "system sounds";

// One audio endpoint: its own volume, and the programs playing through it.
class AudioEndpoint : public AudioVolume {
 public:
  // The programs with a session on the endpoint, each once, in any order; expired sessions and
  // those of programs that have ended are left out. False when they cannot be read (a capture
  // endpoint has none to read). Session events of the endpoint (one created, one expired or
  // renamed) are told through the source's list-changed path, so that Refresh reads them again.
  virtual bool ListSessions(std::vector<SessionListing>& sessions) {
    sessions.clear();
    return false;
  }
  // The volume of the program's sessions (written to each, read from the first); null when none
  // of them can be reached.
  virtual std::unique_ptr<AudioVolume> OpenSession(const SessionListing& session) {
    (void)session;
    return nullptr;
  }
  // When the endpoint's objects answer that they are gone (its device invalidated by a driver
  // reset or a removal, the audio service restarted), lets go of them and takes the endpoint
  // afresh from the system, keeping the watch: true when new objects were taken. The programs'
  // volumes opened from the old ones are gone with them. False, changing nothing, while the old
  // objects still serve or no new ones can be had.
  virtual bool Recover() { return false; }
};

// The system's list of endpoints.
class EndpointSource {
 public:
  virtual ~EndpointSource() = default;
  // The active endpoints, in any order; false when the list could not be read at all.
  virtual bool List(std::vector<EndpointListing>& endpoints) = 0;
  // The id of the endpoint the system uses for the flow by default; empty when there is none.
  virtual std::string DefaultId(EndpointFlow flow) = 0;
  // The volume of a listed endpoint; null when it cannot be reached.
  virtual std::unique_ptr<AudioEndpoint> Open(const EndpointListing& endpoint) = 0;
};

// A line of the endpoints by what it stands for: an endpoint's own (no program), or one program's
// sound on it. Device is an endpoint's id or the identity of a default device.
struct EndpointLine {
  std::string Device;
  std::string Program;
  bool operator==(const EndpointLine&) const = default;
};

// What the system made of a request for a line's values.
enum class EndpointAnswer {
  Done,
  // The system failed or refused it.
  Failed,
  // The device is not there (now): an endpoint that left, a default with no endpoint.
  NoDevice,
  // The device has no such program's line.
  NoLine,
  // More channels than the line has, or none.
  BadRequest,
};

// Told, on the user-interface thread, of the news of the endpoints.
class EndpointListener {
 public:
  // The watched device's volume or mute, or a program's on it, changed.
  virtual void EndpointValuesChanged(ChangeOrigin origin) = 0;
  // The endpoints, the defaults or the programs on them changed.
  virtual void EndpointDevicesChanged() = 0;

 protected:
  ~EndpointListener() = default;
};

class Endpoints {
 public:
  // The largest value of a channel's level.
  static constexpr std::uint32_t MaxValue = 65535;
  // More programs than this on one endpoint are not believed.
  static constexpr std::size_t MaxSessions = 256;
  // Channels beyond this are neither shown nor controlled, whatever an endpoint claims.
  static constexpr std::uint32_t MaxChannels = 32;

  static constexpr std::uint32_t DefaultOutputDevice = 0;
  static constexpr std::uint32_t DefaultInputDevice = 1;
  static constexpr std::uint32_t FirstEndpointDevice = 2;
  // The identities of the two default devices; an endpoint's is its id, which never looks so.
  static constexpr const char* DefaultOutputIdentity = "default output";
  static constexpr const char* DefaultInputIdentity = "default input";
  static constexpr const char* DefaultOutputName = "Default output";
  static constexpr const char* DefaultInputName = "Default input";

  // Reads the system's list now.
  explicit Endpoints(std::unique_ptr<EndpointSource> source);
  virtual ~Endpoints();

  Endpoints(const Endpoints&) = delete;
  Endpoints& operator=(const Endpoints&) = delete;

  // Whether the endpoints would keep this endpoint or program: it answers a channel count of at
  // least one and a master level.
  static bool IsUsable(AudioVolume& volume);

  // Reads the system's list again. Endpoints still there keep their objects and watches; a
  // default device follows the new default; the lines of an endpoint that left answer NoDevice.
  // When what the devices stand for changed (an endpoint came or went or was renamed, another
  // default was chosen, programs started or ended), the listener is told and the answer is true.
  // A list that cannot be read changes nothing.
  bool Refresh();

  // What asks for a reading: news of the devices (an endpoint came, went or changed, another
  // default) reads the whole list; news of programs that started, ended or were renamed on
  // endpoints reads only those endpoints' programs.
  struct News {
    bool Devices = false;
    // The endpoints' ids, each once.
    std::vector<std::string> Sessions;
  };
  // Reads what the news calls for; an endpoint that is not listed (or has no id) reads the
  // whole list. True when the listener was told, as for Refresh.
  bool Refresh(const News& news);
  // Every endpoint taken afresh from the system and the list read as Refresh reads it (after
  // sleep: objects held from before may no longer be served). When the devices are the same, the
  // watched device's values are told as changed, so that what changed meanwhile is read. An
  // endpoint that served and cannot be opened anew keeps its line and its old objects. True when
  // the system answered: the list was read and every endpoint that served was opened anew.
  bool Renew();

  // Renews at once; the system's own endpoints wait for the device news of the wake-up to settle.
  virtual void SystemResumed() { Renew(); }

  // The usable endpoints, in device order (device FirstEndpointDevice + index).
  std::size_t EndpointCount() const { return entries_.size(); }
  AudioEndpoint& Endpoint(std::size_t index) const { return *entries_[index]->Endpoint; }

  // Called on the user-interface thread when a watched endpoint, or a watched program's volume on
  // it, reported a change: tells the listener when it is the watched device's, passing on who made
  // the change.
  void EndpointChanged(std::size_t endpointIndex, ChangeOrigin origin = ChangeOrigin::Unknown);

  // The devices by number: the two defaults, then the endpoints.
  std::uint32_t DeviceCount() const {
    return FirstEndpointDevice + static_cast<std::uint32_t>(entries_.size());
  }
  // The name the user sees; a default device names the endpoint it stands for.
  std::string DeviceName(std::uint32_t device) const;
  // The identity of the endpoint the device identity names now (a default device's follows the
  // default); the identity itself when no endpoint answers to it.
  std::string EndpointBehind(const std::string& device) const;
  // The programs playing through the endpoint the device identity names now, in list order.
  std::vector<SessionListing> Programs(const std::string& device) const;
  // The channels of the line as the list was last read (1 to MaxChannels); none when the line is
  // not there. A default device without an endpoint keeps a line of one channel that answers
  // no values, so that it stays chosen until an endpoint arrives.
  std::optional<std::uint32_t> Channels(const EndpointLine& line) const;
  // A line's values, per channel 0..65535, and its mute. A request names up to the line's
  // channels; a line's objects that stopped answering are taken afresh once and asked again.
  EndpointAnswer ReadVolume(const EndpointLine& line, std::uint32_t channels,
                            std::uint32_t* values);
  EndpointAnswer ReadMute(const EndpointLine& line, bool& muted);
  EndpointAnswer WriteVolume(const EndpointLine& line, std::uint32_t channels,
                             const std::uint32_t* values);
  EndpointAnswer WriteMute(const EndpointLine& line, bool muted);
  // The device (by identity; empty: none) whose changes are told to the listener; a default
  // device's follow the default.
  void Watch(const std::string& device);
  void SetListener(EndpointListener* listener) { listener_ = listener; }

  // What the device stands for: an endpoint's id, or the identity of a default; empty for none.
  std::string DeviceIdentity(std::uint32_t device) const;
  // The names the two default devices are given, in the language in use.
  void SetDefaultDeviceNames(const std::string& output, const std::string& input);
  // The endpoints behind the devices, and Windows' defaults asked now.
  bool ListEndpoints(EndpointChoices& choices);

 protected:
  // Ends every watch; a derived driver calls it before taking away what the watches report to.
  void StopWatchingAll();
  EndpointSource& Source() const { return *source_; }
  // A line's channels no longer match its description: the system's endpoints arrange for Refresh
  // on the user-interface thread soon, never within the request under way (its caller holds the
  // description). Refresh then describes the line anew.
  virtual void RefreshSoon() {}

 private:
  std::string defaultOutputName_ = DefaultOutputName;
  std::string defaultInputName_ = DefaultInputName;
  static constexpr std::size_t NoSession = static_cast<std::size_t>(-1);
  enum class MuteState { Unknown, Off, On };
  // A line's channels as the list was last read, which is how the program last saw the line.
  struct Shape {
    std::uint32_t Channels = 1;
    // Found otherwise since; a reading of the list was asked for.
    bool Changed = false;
  };
  struct SessionEntry {
    SessionListing Listing;
    std::unique_ptr<AudioVolume> Volume;
    bool Watched = false;
    Shape LineShape;
  };
  struct Entry {
    EndpointListing Listing;
    std::unique_ptr<AudioEndpoint> Endpoint;
    bool Watched = false;
    Shape LineShape;
    // The programs playing through a render endpoint, in the order of their ids.
    std::vector<SessionEntry> Sessions;
  };
  // What the devices stood for at the last reading, to tell whether a new one changed anything.
  struct Snapshot {
    std::vector<EndpointListing> Endpoints;
    std::vector<std::vector<SessionListing>> Sessions;
    // Each endpoint's channels, then its programs'.
    std::vector<std::vector<std::uint32_t>> Channels;
    std::string DefaultOutput;
    std::string DefaultInput;
    bool operator==(const Snapshot&) const = default;
  };

  Entry* Resolve(const std::string& identity) const;
  Entry* FindEntry(const std::string& id) const;
  // Starts the watch of the watched device and ends the others. An endpoint whose watch cannot
  // start is left unwatched.
  void SyncWatches();
  bool StartWatch(Entry& entry);
  // Refresh, or Renew when anew; answered, when given, tells whether the system answered as Renew
  // says. True when the listener was told of the devices.
  bool Read(bool anew, bool* answered = nullptr);
  // The sessions of a render endpoint read again, those still there kept.
  void ListSessions(Entry& entry);
  // The programs of the entry read again and described; what they are now, for the snapshot.
  void ReadPrograms(Entry& entry, std::vector<SessionListing>& sessions,
                    std::vector<std::uint32_t>& channels);
  // The programs' volumes of an endpoint that was taken afresh opened anew, each on its line.
  void RenewSessions(Entry& entry);
  // The endpoint taken afresh when its objects are gone (AudioEndpoint::Recover), its programs
  // with it.
  bool Recovered(Entry& entry);
  // Ends the watches of the endpoint's programs and forgets them, so they are opened anew.
  static void DropSessions(Entry& entry);
  // Tells the listener of a change of each endpoint named that is watched.
  void TellChanged(const std::vector<std::string>& ids);
  // The line a value request names, and what is known of it so far.
  struct Request {
    Entry* Owner = nullptr;
    // The program's line on the endpoint, or NoSession for the endpoint's own.
    std::size_t Session = NoSession;
    AudioVolume* Volume = nullptr;
    Shape* LineShape = nullptr;
    bool Mute = false;
    // The line's channels now, 1 to MaxChannels.
    std::uint32_t Channels = 1;
    bool Reopened = false;
  };
  // The line by identity, checked as every request is.
  EndpointAnswer FindRequest(const EndpointLine& line, bool mute, std::uint32_t channels,
                             Request& request);
  // The channels asked for against the line's.
  EndpointAnswer CheckChannels(Request& request, std::uint32_t channels);
  EndpointAnswer Get(Request& request, std::uint32_t channels, std::uint32_t* values);
  EndpointAnswer Set(Request& request, std::uint32_t channels, const std::uint32_t* values);
  // Whether the entry is the watched device's endpoint.
  bool IsWatched(const Entry* entry) const;
  void TellDevicesChanged();
  // The line's channels now (see Count in the source); false when they cannot be read.
  bool Count(Request& request);
  // The line's objects taken afresh, once per request, and counted again.
  bool Reopen(Request& request, std::uint32_t channels);
  // The line's objects taken afresh (from the system when they are gone), once per request.
  bool TakeAfresh(Request& request);
  static bool ReadChannels(AudioVolume& volume, std::uint32_t& channels);
  // The channels read again as the list is read; a volume that does not tell is opened afresh.
  static void Describe(AudioVolume& volume, Shape& shape);
  static EndpointAnswer ReadValues(const Request& request, std::uint32_t channels,
                                   std::uint32_t* values);
  static EndpointAnswer WriteValues(const Request& request, std::uint32_t channels,
                                    const std::uint32_t* values);
  static MuteState ReadMute(AudioVolume& volume);
  static EndpointAnswer SetVolume(AudioVolume& volume, std::uint32_t channels,
                                  const std::uint32_t* values);

  std::unique_ptr<EndpointSource> source_;
  std::vector<std::unique_ptr<Entry>> entries_;
  Snapshot snapshot_;
  std::optional<std::string> watched_;
  EndpointListener* listener_ = nullptr;
};

}  // namespace mixer
