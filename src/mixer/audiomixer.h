#pragma once
// One mixer device at a time as a tree of objects: the device, its destination lines, the
// source lines of each destination and the controls of every line. Lines are named by their
// positions in these lists; a line whose query fails is left out and the later ones move up.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mixer/mixerdriver.h"
#include "mixer/pointerlist.h"
#include "ui/component.h"

namespace mixer {

class TAudioMixer;

// Sender, the device handle the notification carries, the line or control identifier.
using TMixerChange = std::function<void(TAudioMixer& sender, std::int32_t mixerH, std::int32_t id)>;

// A driver's list longer than this is damaged; the program does not go further through it,
// so that a bad count can neither exhaust memory nor keep the program querying for ever.
inline constexpr std::uint32_t MaxListedLines = 1024;
inline constexpr std::uint32_t MaxLineControls = 1024;

class TMixerControls {
 public:
  TMixerControls(TAudioMixer& owner, const MixerLine& line);

  const MixerControl* Get(int index) const {
    return static_cast<const MixerControl*>(ControlList.Get(index));
  }
  int Count() const { return ControlList.Count(); }

  std::vector<MixerControl> ControlBlock;
  TPointerList ControlList;
};

class TMixerConnection {
 public:
  TMixerConnection(TAudioMixer& owner, const MixerLine& line);

  MixerLine LineInfo;
  std::unique_ptr<TMixerControls> LineControls;
};

class TMixerConnections {
 public:
  TMixerConnections(TAudioMixer& owner, const MixerLine& destination);

  TMixerConnection* Get(int index) const {
    return static_cast<TMixerConnection*>(ConnectionList.Get(index));
  }
  int Count() const { return ConnectionList.Count(); }

  TPointerList ConnectionList;
};

class TMixerDestination {
 public:
  TMixerDestination(TAudioMixer& owner, const MixerLine& line);
  ~TMixerDestination();

  MixerLine LineInfo;
  std::unique_ptr<TMixerControls> LineControls;
  std::unique_ptr<TMixerConnections> LineConnections;
};

class TMixerDestinations {
 public:
  // With no mixer the list is empty: the state of no open device.
  explicit TMixerDestinations(TAudioMixer* owner);

  TMixerDestination* Get(int index) const {
    return static_cast<TMixerDestination*>(DestinationList.Get(index));
  }
  int Count() const { return DestinationList.Count(); }

  TPointerList DestinationList;
};

// What ReadLineVolume reports about a line.
struct LineVolume {
  std::int32_t LeftLevel = -1;
  std::int32_t RightLevel = -1;
  std::int32_t MuteValue = -1;
  bool Stereo = false;
  bool VolumeDisabled = true;
  bool MuteDisabled = true;
  bool IsSelect = false;
};

class TAudioMixer : public ui::Component {
 public:
  // Counts the devices once and opens device 0 when there is one.
  TAudioMixer(ui::Form* owner, std::string name, MixerDriver& driver);
  ~TAudioMixer() override;

  std::int32_t DeviceCount() const { return deviceCount_; }
  std::int32_t MixerId() const { return mixerId_; }
  // Closes the open device and opens device id with a fresh object tree, even when id is the
  // open one. An id outside 0..DeviceCount-1 changes nothing.
  void SetMixerId(std::int32_t id);

  MixerHandle Handle() const { return mixerHandle_; }
  const MixerCaps& Caps() const { return mixerCaps_; }
  const std::string& ProductName() const { return productName_; }
  TMixerDestinations* MixerDestinations() const { return mixerDestinations_.get(); }

  // True when the line exists in the open device's tree. Connection -1 is the destination line.
  bool ReadLineVolume(std::int32_t destination, std::int32_t connection, LineVolume& out);
  // leftLevel -1 leaves the volume alone, rightLevel -1 writes leftLevel to both channels,
  // muteValue -1 leaves mute and selection alone.
  bool WriteLineVolume(std::int32_t destination, std::int32_t connection, std::int32_t leftLevel,
                       std::int32_t rightLevel, std::int32_t muteValue);

  // The notifications of the open device, as the driver's hidden window receives them. Returns
  // false for any other message, which gets the default handling.
  bool NotifyWndProc(std::uint32_t message, MixerHandle wParam, std::uint32_t lParam);

  TMixerChange OnLineChange;
  TMixerChange OnControlChange;
  // The driver's device list changed: the devices are counted again and the open one (or the
  // last one, when fewer remain) is opened afresh before this is called. Device numbers may have
  // moved; DeviceIdentity tells what each stands for.
  std::function<void(TAudioMixer& sender)> OnDevicesChange;

  MixerDriver& Driver() const { return driver_; }

 private:
  void CloseMixer();
  void CountDevices();
  void DevicesChanged();

  MixerDriver& driver_;
  std::unique_ptr<TMixerDestinations> mixerDestinations_;
  std::int32_t deviceCount_ = 0;
  MixerHandle mixerHandle_ = 0;
  std::int32_t mixerId_ = -1;
  MixerCaps mixerCaps_{};
  std::string productName_;
};

}  // namespace mixer
