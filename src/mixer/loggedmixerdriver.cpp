/*
 * Puts a log line beside the driver calls that fail, without changing what the caller gets. Each
 * override here that returns a result runs the forwarding base method first and hands its result,
 * the call's name and a text of its arguments to Logged, which returns the same result. Device
 * changes and system resumes are logged as events, before they are passed on.
 */
#include "mixer/loggedmixerdriver.h"

#include <string>

#include "base/diaglog.h"

namespace mixer {

namespace {

// The call with what it was asked, and the driver's answer.
MMResult Logged(MMResult result, const char* call, const std::string& arguments) {
  // Successful calls leave no line. An Open of device 3 that returns 2 is logged as "mixer:
  // Open(3) failed with 2". The arguments text is built by the caller either way, so it should
  // stay short.
  if (result != MMSYSERR_NOERROR) {
    diag::Log([&] {
      return std::string("mixer: ") + call + "(" + arguments + ") failed with " +
             std::to_string(result);
    });
  }
  return result;
}

std::string HandleText(MixerHandle handle) {
  return diag::Hex(static_cast<unsigned long>(handle));
}

}  // namespace

LoggedMixerDriver::LoggedMixerDriver(std::unique_ptr<MixerDriver> inner)
    : ForwardingMixerDriver(std::move(inner)) {}

void LoggedMixerDriver::Relay(std::uint32_t message, MixerHandle handle, std::uint32_t id,
                              ChangeOrigin origin) {
  // Only this message is logged, but every message must reach the base Relay below, or the sink of
  // this driver would miss it. The device count is asked of the inner driver while the
  // notification is still being handled, so it is the count at that moment.
  if (message == MixerDevicesChanged) {
    diag::Log([&] { return "mixer: devices changed, " + std::to_string(Inner().GetNumDevs()); });
  }
  ForwardingMixerDriver::Relay(message, handle, id, origin);
}

MMResult LoggedMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  // The text names the device and not the handle, which is what the call is meant to fill in.
  return Logged(ForwardingMixerDriver::Open(device, notify, handle), "Open",
                std::to_string(device));
}

MMResult LoggedMixerDriver::Close(MixerHandle handle) {
  return Logged(ForwardingMixerDriver::Close(handle), "Close", HandleText(handle));
}

MMResult LoggedMixerDriver::GetDevCaps(std::uint32_t device, MixerCaps& caps) {
  return Logged(ForwardingMixerDriver::GetDevCaps(device, caps), "GetDevCaps",
                std::to_string(device));
}

MMResult LoggedMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                               MixerLine& line) {
  return Logged(ForwardingMixerDriver::GetDestinationInfo(handle, destination, line),
                "GetDestinationInfo", HandleText(handle) + ", " + std::to_string(destination));
}

MMResult LoggedMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                          std::uint32_t source, MixerLine& line) {
  return Logged(
      ForwardingMixerDriver::GetSourceInfo(handle, destination, source, line), "GetSourceInfo",
      HandleText(handle) + ", " + std::to_string(destination) + ", " + std::to_string(source));
}

MMResult LoggedMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                            std::uint32_t count, MixerControl* controls) {
  // The line id is written in hex, while the control ids in the methods below are decimal; keep
  // this in mind when searching a log for an id.
  return Logged(ForwardingMixerDriver::GetLineControls(handle, lineId, count, controls),
                "GetLineControls", HandleText(handle) + ", line " + diag::Hex(lineId));
}

MMResult LoggedMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                      std::uint32_t* values) {
  return Logged(ForwardingMixerDriver::GetValues(handle, details, values), "GetValues",
                HandleText(handle) + ", control " + std::to_string(details.dwControlID));
}

MMResult LoggedMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails& details,
                                         MixerListText* texts) {
  return Logged(ForwardingMixerDriver::GetListTexts(handle, details, texts), "GetListTexts",
                HandleText(handle) + ", control " + std::to_string(details.dwControlID));
}

MMResult LoggedMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                      const std::uint32_t* values) {
  // Only the handle and the control id are logged, not the values that were to be written.
  return Logged(ForwardingMixerDriver::SetValues(handle, details, values), "SetValues",
                HandleText(handle) + ", control " + std::to_string(details.dwControlID));
}

void LoggedMixerDriver::SystemResumed() {
  // Logged before forwarding, so this line comes ahead of anything logged while the inner driver
  // handles the resume.
  diag::Log([] { return std::string("mixer: the system resumed"); });
  ForwardingMixerDriver::SystemResumed();
}

}  // namespace mixer
