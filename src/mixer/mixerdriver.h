#pragma once
// The mixer operations the program needs, answered by a driver: winmm or Core Audio in the
// product, a simulator in the tests. The records are our own, with the fields the program reads
// named as the multimedia mixer interface names them.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace mixer {

// The names and values are those of the Windows SDK. Where <windows.h> came first they are its
// macros already (same values), so each is declared only when missing; use them unqualified.

// Result codes as the mixer interface gives them: 0 is success.
using MMResult = std::uint32_t;
#ifndef MMSYSERR_NOERROR
inline constexpr MMResult MMSYSERR_NOERROR = 0;
#endif
#ifndef MMSYSERR_ERROR
inline constexpr MMResult MMSYSERR_ERROR = 1;
#endif
#ifndef MMSYSERR_BADDEVICEID
inline constexpr MMResult MMSYSERR_BADDEVICEID = 2;
#endif
#ifndef MMSYSERR_NODRIVER
inline constexpr MMResult MMSYSERR_NODRIVER = 6;
#endif
#ifndef MMSYSERR_INVALHANDLE
inline constexpr MMResult MMSYSERR_INVALHANDLE = 5;
#endif
#ifndef MMSYSERR_INVALPARAM
inline constexpr MMResult MMSYSERR_INVALPARAM = 11;
#endif
#ifndef MIXERR_INVALLINE
inline constexpr MMResult MIXERR_INVALLINE = 1024;
#endif
#ifndef MIXERR_INVALCONTROL
inline constexpr MMResult MIXERR_INVALCONTROL = 1025;
#endif

// An open device as the driver names it; only compared and passed back.
using MixerHandle = std::uintptr_t;

// Notification messages, carrying the device handle and a line or control identifier.
#ifndef MM_MIXM_LINE_CHANGE
inline constexpr std::uint32_t MM_MIXM_LINE_CHANGE = 0x3D0;
#endif
#ifndef MM_MIXM_CONTROL_CHANGE
inline constexpr std::uint32_t MM_MIXM_CONTROL_CHANGE = 0x3D1;
#endif

// Not a Windows message: a driver whose device list changes (devices plugged in or removed, another
// default chosen) tells its sink with this, handle and id 0. The device numbers may all have moved.
inline constexpr std::uint32_t MixerDevicesChanged = 0x7FFF03D2;

#ifndef MIXERCONTROL_CONTROLTYPE_VOLUME
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
#endif
#ifndef MIXERCONTROL_CONTROLTYPE_MUTE
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
#endif
#ifndef MIXERCONTROL_CT_CLASS_MASK
inline constexpr std::uint32_t MIXERCONTROL_CT_CLASS_MASK = 0xF0000000;
#endif
#ifndef MIXERCONTROL_CT_CLASS_LIST
inline constexpr std::uint32_t MIXERCONTROL_CT_CLASS_LIST = 0x70000000;
#endif
#ifndef MIXERCONTROL_CONTROLTYPE_SINGLESELECT
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_SINGLESELECT = 0x70010000;
#endif
#ifndef MIXERCONTROL_CONTROLTYPE_MUX
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
#endif
#ifndef MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT = 0x71010000;
#endif
#ifndef MIXERCONTROL_CONTROLTYPE_MIXER
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;
#endif
#ifndef MIXERCONTROL_CONTROLF_UNIFORM
inline constexpr std::uint32_t MIXERCONTROL_CONTROLF_UNIFORM = 0x1;
#endif
#ifndef MIXERCONTROL_CONTROLF_MULTIPLE
inline constexpr std::uint32_t MIXERCONTROL_CONTROLF_MULTIPLE = 0x2;
#endif
#ifndef MIXERCONTROL_CONTROLF_DISABLED
inline constexpr std::uint32_t MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;
#endif

// Copies text into a fixed character field, cut to fit and NUL-terminated.
template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// A fixed character field up to its first NUL, never past its end (a driver may fill it whole).
template <std::size_t N>
std::string GetText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

struct MixerCaps {
  std::uint16_t wMid = 0;
  std::uint16_t wPid = 0;
  std::uint32_t vDriverVersion = 0;
  // Longer than the 32 characters of winmm, so that a device standing for another can name both.
  char szPname[64] = {};
  std::uint32_t fdwSupport = 0;
  std::uint32_t cDestinations = 0;
};

struct MixerLine {
  std::uint32_t dwDestination = 0;
  std::uint32_t dwSource = 0;
  std::uint32_t dwLineID = 0;
  std::uint32_t fdwLine = 0;
  std::uint32_t dwComponentType = 0;
  std::uint32_t cChannels = 0;
  std::uint32_t cConnections = 0;
  std::uint32_t cControls = 0;
  char szShortName[16] = {};
  char szName[64] = {};
};

struct MixerControl {
  std::uint32_t dwControlID = 0;
  std::uint32_t dwControlType = 0;
  std::uint32_t fdwControl = 0;
  std::uint32_t cMultipleItems = 0;
  char szShortName[16] = {};
  char szName[64] = {};
  std::int32_t lMinimum = 0;
  std::int32_t lMaximum = 0;
  std::uint32_t cSteps = 0;
};

struct MixerListText {
  std::uint32_t dwParam1 = 0;
  std::uint32_t dwParam2 = 0;
  char szName[64] = {};
};

// One request for control values or item texts: cChannels x max(1, cMultipleItems) entries.
struct ControlDetails {
  std::uint32_t dwControlID = 0;
  std::uint32_t cChannels = 0;
  std::uint32_t cMultipleItems = 0;
};

// Who made the change a control-change notification reports, where the driver can tell (Core
// Audio passes an event context with every write; winmm tells nothing).
enum class ChangeOrigin { Unknown, ThisProgram, OtherProgram };

enum class EndpointFlow { Render, Capture };

// One active endpoint as the system lists it.
struct EndpointListing {
  std::string Id;
  EndpointFlow Flow = EndpointFlow::Render;
  // The friendly name already in the ANSI code page; its length is not limited.
  std::string Name;
  bool operator==(const EndpointListing&) const = default;
};

// The endpoints the devices stand for, among which Windows' defaults may be chosen.
struct EndpointChoices {
  // The usable endpoints, in the devices' order.
  std::vector<EndpointListing> Endpoints;
  // Windows' default of each flow now (console role); empty when there is none.
  std::string DefaultOutput;
  std::string DefaultInput;
};

class MixerDriver {
 public:
  // Receives the two notifications (message number, device handle, line or control id) on the
  // user-interface thread.
  using NotifySink =
      std::function<void(std::uint32_t message, MixerHandle handle, std::uint32_t id)>;

  virtual ~MixerDriver() = default;

  virtual std::uint32_t GetNumDevs() = 0;
  // notify: deliver the device's change notifications to the sink while it is open.
  virtual MMResult Open(std::uint32_t device, bool notify, MixerHandle& handle) = 0;
  virtual MMResult Close(MixerHandle handle) = 0;
  virtual MMResult GetDevCaps(std::uint32_t device, MixerCaps& caps) = 0;
  virtual MMResult GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                      MixerLine& line) = 0;
  virtual MMResult GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                 std::uint32_t source, MixerLine& line) = 0;
  // Fills count records for the line.
  virtual MMResult GetLineControls(MixerHandle handle, std::uint32_t lineId, std::uint32_t count,
                                   MixerControl* controls) = 0;
  virtual MMResult GetValues(MixerHandle handle, const ControlDetails& details,
                             std::uint32_t* values) = 0;
  virtual MMResult GetListTexts(MixerHandle handle, const ControlDetails& details,
                                MixerListText* texts) = 0;
  virtual MMResult SetValues(MixerHandle handle, const ControlDetails& details,
                             const std::uint32_t* values) = 0;

  // The names the two default devices are given, in the language in use; a driver without
  // default devices has nothing to name.
  virtual void SetDefaultDeviceNames(const std::string& output, const std::string& input) {
    (void)output;
    (void)input;
  }

  // What the device stands for, the same whatever its number: empty where the driver cannot
  // tell (winmm numbers its devices and nothing more).
  virtual std::string DeviceIdentity(std::uint32_t device) {
    (void)device;
    return {};
  }

  // What a line of the device stands for, the same whatever its number; empty for a line the
  // driver cannot tell apart otherwise (every line of winmm, an endpoint's own line).
  virtual std::string LineIdentity(std::uint32_t device, std::uint32_t destination,
                                   std::int32_t connection) {
    (void)device;
    (void)destination;
    (void)connection;
    return {};
  }

  // The endpoints behind the devices; false where the devices are no endpoints (winmm).
  virtual bool ListEndpoints(EndpointChoices& choices) {
    (void)choices;
    return false;
  }

  // The system woke from sleep (or hibernation): what the driver holds of it may have gone
  // stale. A driver that holds nothing does nothing.
  virtual void SystemResumed() {}

  void SetNotifySink(NotifySink sink) { sink_ = std::move(sink); }

  // While the sink is told of a control change: who made it. Unknown at any other time.
  ChangeOrigin NotifiedOrigin() const { return notifiedOrigin_; }

 protected:
  void Notify(std::uint32_t message, MixerHandle handle, std::uint32_t id,
              ChangeOrigin origin = ChangeOrigin::Unknown) {
    if (!sink_) return;
    // The sink may cause another notification meanwhile; each sees its own origin.
    const ChangeOrigin outer = notifiedOrigin_;
    notifiedOrigin_ = origin;
    sink_(message, handle, id);
    notifiedOrigin_ = outer;
  }

 private:
  NotifySink sink_;
  ChangeOrigin notifiedOrigin_ = ChangeOrigin::Unknown;
};

}  // namespace mixer
