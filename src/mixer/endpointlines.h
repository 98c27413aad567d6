#pragma once
// The program's lines over the system's audio endpoints: each device an endpoint (or one of the
// two defaults, standing for whichever endpoint is the default now) with one destination, its
// own line and the programs playing through it. Lines are reached by identity, without any
// device opened or any list of records in between; news of the watched device's values and of
// the endpoints comes from the endpoints themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mixer/defaultendpoint.h"
#include "mixer/endpoints.h"
#include "mixer/sharedlines.h"
#include "sound/lines.h"

namespace mixer {

class EndpointLines : public SharedLines, private EndpointListener {
 public:
  // policy may be null: then Windows' default devices cannot be switched.
  EndpointLines(Endpoints& endpoints, DefaultEndpointPolicy* policy);
  ~EndpointLines() override;
  EndpointLines(const EndpointLines&) = delete;
  EndpointLines& operator=(const EndpointLines&) = delete;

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
  // A default device's line is the endpoint Windows uses now.
  std::string DeviceBehind(const sound::LineId& line) override;
  void Watch(const sound::LineId& line) override;

  void SystemResumed() override;

 private:
  void EndpointValuesChanged(ChangeOrigin origin) override;
  void EndpointDevicesChanged() override;

  // The device's identity: its own, or the one the number names now; empty when none.
  std::string IdentityOf(const sound::LineId& line) const;
  // The device's number now, or -1.
  std::int32_t NumberOf(const sound::LineId& line) const;
  // The line in the endpoints' terms; none when it is not a line of the endpoints.
  std::optional<EndpointLine> LineOf(const sound::LineId& line) const;
  // A listed line with the texts of its device, destination and own entry.
  sound::ListedLine Listed(std::int32_t device, std::int32_t connection, const std::string& program,
                           const std::string& name) const;
  std::vector<sound::ListedLine> ProgramLinesOf(std::int32_t device) override;
  std::string NameOf(std::int32_t device) const;

  Endpoints& endpoints_;
  sound::ListingTexts texts_;
};

}  // namespace mixer
