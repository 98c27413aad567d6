#pragma once
// The program's lines over the mixer: the devices numbered by the driver, found by identity where
// it names them, one device at a time open and read as a tree of lists. The device of the line
// under control stays open, so that its reports arrive; any other is opened for a moment and the
// watched one opened again after.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mixer/audiomixer.h"
#include "mixer/defaultendpoint.h"
#include "mixer/mixerdriver.h"
#include "mixer/sharedlines.h"
#include "sound/lines.h"

namespace mixer {

// Where a line is in the lists now.
struct LinePlace {
  std::int32_t Mixer = 0;
  std::int32_t Destination = 0;
  std::int32_t Connection = -1;
};

// The reading and writing rules of a line's state, in positions: a line without a switch shows as
// switched on; levels outside 0..65535 end at the ends of the ranges.
void StateFromVolume(const LineVolume& read, sound::LineState& state);

class MixerLines : public SharedLines {
 public:
  // policy may be null: then Windows' default devices cannot be switched.
  MixerLines(MixerDriver& driver, DefaultEndpointPolicy* policy);
  ~MixerLines() override;
  MixerLines(const MixerLines&) = delete;
  MixerLines& operator=(const MixerLines&) = delete;

  int DeviceCount() override;
  bool IdentifiesDevices() override;
  std::vector<sound::ListedDevice> List() override;
  std::vector<sound::ListedLine> ProgramLines(const sound::LineId& line) override;
  std::optional<sound::ListedLine> Find(const sound::LineId& line) override;
  sound::LineId IdAtRecord(std::int32_t mixer, std::int32_t destination,
                           std::int32_t connection) override;
  std::string DeviceName(const sound::LineId& line) override;
  void SetTexts(const sound::ListingTexts& texts) override;

  bool Read(const sound::LineId& line, sound::LineState& state) override;
  void Write(const sound::LineId& line, const sound::LineState& state) override;
  void Watch(const sound::LineId& line) override;

  void SystemResumed() override;

  // Where the line is now; false when its device or the line is not there.
  bool Locate(const sound::LineId& line, LinePlace& place);
  TAudioMixer& Mixer() { return mixer_; }
  MixerDriver& Driver() { return driver_; }

 private:
  class Visit;
  // The device a line is on now, or -1.
  std::int32_t DeviceOf(const sound::LineId& line);
  // Where the line is on device, which is open.
  bool LocateOn(std::int32_t device, const sound::LineId& line, LinePlace& place);
  // The driver's own name of a device, empty when it answers none.
  std::string CapsName(std::int32_t device);
  // The line at place with the tree's texts; place must exist.
  sound::ListedLine Listed(const LinePlace& place, const sound::LineId& id);
  // The open device's name as the tree shows it.
  std::string OpenDeviceName(std::int32_t device);
  std::string DestinationName(std::int32_t destination) const;
  std::vector<sound::ListedLine> ProgramLinesOf(std::int32_t device) override;
  void TellValues();
  void TellDevices();

  MixerDriver& driver_;
  TAudioMixer mixer_;
  sound::ListingTexts texts_;
  // The device kept open for its reports.
  std::int32_t watched_ = 0;
  // Where the watched line is, found once when it is watched and again after news of the devices,
  // so that a ramp's reads and writes look for nothing.
  sound::LineId watchedLine_;
  std::optional<LinePlace> watchedPlace_;
};

}  // namespace mixer
