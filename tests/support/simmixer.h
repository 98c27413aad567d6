#pragma once
// Virtual sound cards described as data, answering the mixer operations the way winmm does:
// controls hold one value per channel (one for a uniform control) per item, a one-channel
// request reads or sets every channel at once, and every change queues a notification for each
// handle opened with notification, delivered when the test pumps them.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "mixer/mixerdriver.h"

namespace sim {

// The mixer names unqualified: in the Windows build some are the SDK's macros.
using namespace mixer;

struct Control {
  mixer::MixerControl Info;
  // Channels x max(1, items) values: item-major, as the mixer interface lays them out.
  std::vector<std::uint32_t> Values;
  // For list controls: channels x items texts, dwParam1 naming the source line.
  std::vector<mixer::MixerListText> Texts;
  bool FailValues = false;
  bool FailTexts = false;
  bool FailSet = false;
};

struct Line {
  mixer::MixerLine Info;
  std::vector<Control> Controls;
  bool FailInfo = false;
  bool FailControls = false;
};

struct Destination : Line {
  std::vector<Line> Sources;
};

struct Device {
  mixer::MixerCaps Caps;
  std::vector<Destination> Destinations;
  // How many of the next open attempts fail: with notification, and without.
  int FailNotifyOpens = 0;
  int FailPlainOpens = 0;
};

// Builders for the data.
Control Volume(std::uint32_t id, std::uint32_t channels, std::uint32_t level,
               std::uint32_t flags = 0);
Control Mute(std::uint32_t id, bool muted, std::uint32_t flags = MIXERCONTROL_CONTROLF_UNIFORM);
// A multiplexer or mixer list over the given source line ids; selected: one flag per item.
Control List(std::uint32_t id, std::uint32_t type, const std::vector<std::uint32_t>& sourceLineIds,
             const std::vector<std::uint32_t>& selected, std::uint32_t channels = 1,
             std::uint32_t flags = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE);
Line MakeLine(std::uint32_t lineId, const std::string& name, std::uint32_t channels,
              std::vector<Control> controls);

// A classic PC codec: playback (wave, synthesizer, CD, line-in, microphone), recording with a
// multiplexer over its sources, whose sources have no mute of their own, and a third
// destination with its own name.
Device ClassicCodec(const std::string& name = "Sim Codec 97");
// A device of one stereo destination with volume and mute.
Device SimpleDevice(const std::string& name, std::uint32_t level = 32768);

struct Notification {
  std::uint32_t Message;
  mixer::MixerHandle Handle;
  std::uint32_t Id;
};

class SimMixerDriver : public mixer::MixerDriver {
 public:
  std::vector<Device> Devices;

  std::uint32_t GetNumDevs() override { return static_cast<std::uint32_t>(Devices.size()); }
  mixer::MMResult Open(std::uint32_t device, bool notify, mixer::MixerHandle& handle) override;
  mixer::MMResult Close(mixer::MixerHandle handle) override;
  mixer::MMResult GetDevCaps(std::uint32_t device, mixer::MixerCaps& caps) override;
  mixer::MMResult GetDestinationInfo(mixer::MixerHandle handle, std::uint32_t destination,
                                     mixer::MixerLine& line) override;
  mixer::MMResult GetSourceInfo(mixer::MixerHandle handle, std::uint32_t destination,
                                std::uint32_t source, mixer::MixerLine& line) override;
  mixer::MMResult GetLineControls(mixer::MixerHandle handle, std::uint32_t lineId,
                                  std::uint32_t count, mixer::MixerControl* controls) override;
  mixer::MMResult GetValues(mixer::MixerHandle handle, const mixer::ControlDetails& details,
                            std::uint32_t* values) override;
  mixer::MMResult GetListTexts(mixer::MixerHandle handle, const mixer::ControlDetails& details,
                               mixer::MixerListText* texts) override;
  mixer::MMResult SetValues(mixer::MixerHandle handle, const mixer::ControlDetails& details,
                            const std::uint32_t* values) override;

  // Another program changes a control: values as stored (channels x items).
  void ChangeFromOutside(std::uint32_t device, std::uint32_t controlId,
                         const std::vector<std::uint32_t>& values);
  // A line changes (a jack plugged in): a line-change notification for open handles.
  void LineChangeFromOutside(std::uint32_t device, std::uint32_t lineId);
  // The device is unplugged: its open handles stop answering and the devices after it move up
  // one place, as the system renumbers them.
  void RemoveDevice(std::uint32_t device);
  // A device is plugged in at a place; the devices from there on move down one.
  void InsertDevice(std::uint32_t position, Device device);
  // Delivers the queued notifications, as the message loop would. Returns how many.
  int Pump();

  Control* FindControl(std::uint32_t device, std::uint32_t controlId);
  std::vector<std::uint32_t> ValuesOf(std::uint32_t device, std::uint32_t controlId) {
    return FindControl(device, controlId)->Values;
  }

  // What happened, for the tests to look at.
  struct OpenCall {
    std::uint32_t Device;
    bool Notify;
    bool Succeeded;
  };
  std::vector<OpenCall> Opens;
  std::vector<mixer::MixerHandle> Closes;
  struct SetCall {
    std::uint32_t ControlId;
    std::uint32_t Channels;
    std::uint32_t Items;
    std::vector<std::uint32_t> Values;
  };
  std::vector<SetCall> Sets;
  int ValueRequests = 0;
  // Open handles: which device, and whether they get notifications.
  std::map<mixer::MixerHandle, std::pair<std::uint32_t, bool>> OpenHandles;
  std::deque<Notification> Queue;

 private:
  Device* DeviceOf(mixer::MixerHandle handle);
  Line* FindLine(Device& device, std::uint32_t lineId);
  void QueueChange(std::uint32_t device, std::uint32_t message, std::uint32_t id);
  mixer::MixerHandle nextHandle_ = 0x1000;
};

}  // namespace sim
