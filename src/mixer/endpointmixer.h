#pragma once
// The system's audio endpoints seen through the mixer interface: each endpoint is one device with
// one destination line holding a per-channel volume and a mute. The endpoints themselves are
// reached through AudioEndpoint, so this mapping runs (and is tested) without the system.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mixer/mixerdriver.h"

namespace mixer {

enum class EndpointFlow { Render, Capture };

// One audio endpoint. Every operation answers whether the system carried it out.
class AudioEndpoint {
 public:
  virtual ~AudioEndpoint() = default;

  // The friendly name already in the ANSI code page; its length is not limited.
  virtual std::string Name() const = 0;
  virtual EndpointFlow Flow() const = 0;
  virtual bool GetChannelCount(std::uint32_t& count) = 0;
  // Levels are scalars, 0.0 (silent) to 1.0 (full).
  virtual bool GetMasterLevel(float& level) = 0;
  virtual bool SetMasterLevel(float level) = 0;
  virtual bool GetChannelLevel(std::uint32_t channel, float& level) = 0;
  virtual bool SetChannelLevel(std::uint32_t channel, float level) = 0;
  virtual bool GetMute(bool& muted) = 0;
  virtual bool SetMute(bool muted) = 0;
  // While watched, the endpoint arranges for EndpointChanged to be called on the user-interface
  // thread after its volume or mute changed.
  virtual bool StartWatching() = 0;
  virtual void StopWatching() = 0;
};

class EndpointMixerDriver : public MixerDriver {
 public:
  static constexpr std::uint32_t DestinationLineId = 0xFFFF0000;
  static constexpr std::uint32_t VolumeControlId = 0;
  static constexpr std::uint32_t MuteControlId = 1;
  static constexpr std::uint32_t ComponentTypeSpeakers = 4;
  static constexpr std::uint32_t ComponentTypeWaveIn = 7;
  // Channels beyond this are neither shown nor controlled, whatever an endpoint claims.
  static constexpr std::uint32_t MaxChannels = 32;

  // Keeps the endpoints that answer a channel count of at least one and a master level, render
  // endpoints first, each flow in the given order.
  explicit EndpointMixerDriver(std::vector<std::unique_ptr<AudioEndpoint>> endpoints);
  ~EndpointMixerDriver() override;

  EndpointMixerDriver(const EndpointMixerDriver&) = delete;
  EndpointMixerDriver& operator=(const EndpointMixerDriver&) = delete;

  // Whether the driver would keep this endpoint.
  static bool IsUsable(AudioEndpoint& endpoint);

  std::size_t EndpointCount() const { return endpoints_.size(); }
  AudioEndpoint& Endpoint(std::size_t index) const { return *endpoints_[index]; }

  // Called on the user-interface thread when a watched endpoint reported a change: tells every
  // handle open with notifications on it, naming the mute control if the mute state changed.
  void EndpointChanged(std::size_t endpointIndex);

  std::uint32_t GetNumDevs() override;
  MMResult Open(std::uint32_t device, bool notify, MixerHandle& handle) override;
  MMResult Close(MixerHandle handle) override;
  MMResult GetDevCaps(std::uint32_t device, MixerCaps& caps) override;
  MMResult GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                              MixerLine& line) override;
  MMResult GetSourceInfo(MixerHandle handle, std::uint32_t destination, std::uint32_t source,
                         MixerLine& line) override;
  MMResult GetLineControls(MixerHandle handle, std::uint32_t lineId, std::uint32_t count,
                           MixerControl* controls) override;
  MMResult GetValues(MixerHandle handle, const ControlDetails& details,
                     std::uint32_t* values) override;
  MMResult GetListTexts(MixerHandle handle, const ControlDetails& details,
                        MixerListText* texts) override;
  MMResult SetValues(MixerHandle handle, const ControlDetails& details,
                     const std::uint32_t* values) override;

 protected:
  // Ends every watch; a derived driver calls it before taking away what the watches report to.
  void StopWatchingAll();

 private:
  struct OpenDevice {
    std::size_t Endpoint;
    bool Notify;
  };
  // The mute state last reported on, per endpoint.
  enum class MuteState { Unknown, Off, On };

  AudioEndpoint* Find(MixerHandle handle) const;
  static MMResult CheckRequest(AudioEndpoint& endpoint, const ControlDetails& details);
  static MuteState ReadMute(AudioEndpoint& endpoint);

  std::vector<std::unique_ptr<AudioEndpoint>> endpoints_;
  std::vector<std::uint32_t> watchers_;
  std::vector<MuteState> lastMute_;
  std::map<MixerHandle, OpenDevice> open_;
  MixerHandle nextHandle_ = 1;
};

}  // namespace mixer
