/*
 * Carries the mixer driver interface over to the winmm mixer functions. Calls fill a native
 * structure, pass it to winmm and copy the fields into the program's own types, while control
 * values go straight through the caller's buffer. Results are winmm's own codes, apart from empty
 * requests refused here. Changes come back as messages to a hidden window, whose procedure passes
 * them to Notify, so they arrive only while the creating thread handles messages.
 */
#include "win32/audio/winmmdriver.h"

#include <mmsystem.h>

#include <algorithm>
#include <vector>

namespace win32 {

using namespace mixer;

namespace {

constexpr wchar_t NotifyClass[] = L"Lorvanquil.MixerNotify";

// The mixer functions take an HMIXEROBJ, which may stand for a handle or a device number. No flag
// for the kind is added in this code, so the value is passed on in the form the caller gave it.
HMIXEROBJ Object(MixerHandle handle) {
  return reinterpret_cast<HMIXEROBJ>(handle);
}

// The field as the system filled it, unterminated ones included; a longer field of ours is
// padded with zeros.
template <std::size_t N, std::size_t M>
void CopyText(char (&to)[N], const char (&from)[M]) {
  // With a source of 16 and a target of 20 characters, 16 are copied and the last 4 zeroed; a
  // target smaller than its source does not compile.
  static_assert(N >= M);
  std::copy_n(from, M, to);
  std::fill(to + M, to + N, '\0');
}

}  // namespace

const wchar_t* WinmmMixerDriver::WindowClass() {
  return NotifyClass;
}

WinmmMixerDriver::WinmmMixerDriver() {
  // A function static, so the class is registered once however many drivers are made. It is not
  // unregistered, as another driver's window may still use it.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WinmmMixerDriver::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = NotifyClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  // A message-only window: it receives what the driver posts and nothing broadcast.
  window_ = CreateWindowExW(0, NotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), this);
}

WinmmMixerDriver::~WinmmMixerDriver() {
  if (window_) {
    // Detaches the object first, so that messages sent during the destruction go to the default
    // procedure.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK WinmmMixerDriver::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The driver's address travels as the last argument of CreateWindowExW and is stored here,
  // during creation. Messages before this one find null and get the default handling.
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<WinmmMixerDriver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && (msg == MM_MIXM_LINE_CHANGE || msg == MM_MIXM_CONTROL_CHANGE)) {
    // winmm puts the mixer handle in wParam and the id of the changed line or control in lParam.
    self->Notify(msg, static_cast<MixerHandle>(wParam), static_cast<std::uint32_t>(lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::uint32_t WinmmMixerDriver::GetNumDevs() {
  return mixerGetNumDevs();
}

MMResult WinmmMixerDriver::Open(std::uint32_t device, bool notify, MixerHandle& handle) {
  HMIXER mixer = nullptr;
  // With notify the window is registered for change messages for as long as the handle is open;
  // without it the handle is silent.
  const MMRESULT result =
      notify ? mixerOpen(&mixer, device, reinterpret_cast<DWORD_PTR>(window_), 0, CALLBACK_WINDOW)
             : mixerOpen(&mixer, device, 0, 0, 0);
  // On failure the caller's handle keeps its old value.
  if (result == MMSYSERR_NOERROR) handle = reinterpret_cast<MixerHandle>(mixer);
  return result;
}

MMResult WinmmMixerDriver::Close(MixerHandle handle) {
  return mixerClose(reinterpret_cast<HMIXER>(handle));
}

// Unlike the line and control queries, this copies the fields whatever the result. The native
// structure starts zeroed, so a call that fails without filling it gives zero fields and an empty
// name; callers must go by the result.
MMResult WinmmMixerDriver::GetDevCaps(std::uint32_t device, MixerCaps& caps) {
  MIXERCAPSA native{};
  const MMRESULT result = mixerGetDevCapsA(device, &native, sizeof native);
  caps.wMid = native.wMid;
  caps.wPid = native.wPid;
  caps.vDriverVersion = native.vDriverVersion;
  CopyText(caps.szPname, native.szPname);
  caps.fdwSupport = native.fdwSupport;
  caps.cDestinations = native.cDestinations;
  return result;
}

// Shared by the destination and source queries; flags says which of the two indexes winmm goes by.
// The line is written only on success.
MMResult WinmmMixerDriver::GetLine(MixerHandle handle, std::uint32_t destination,
                                   std::uint32_t source, DWORD flags, MixerLine& line) {
  MIXERLINEA native{};
  // winmm checks the size field, so it has to be set before the call.
  native.cbStruct = sizeof native;
  native.dwDestination = destination;
  native.dwSource = source;
  const MMRESULT result = mixerGetLineInfoA(Object(handle), &native, flags);
  if (result != MMSYSERR_NOERROR) return result;
  line.dwDestination = native.dwDestination;
  line.dwSource = native.dwSource;
  line.dwLineID = native.dwLineID;
  line.fdwLine = native.fdwLine;
  line.dwComponentType = native.dwComponentType;
  line.cChannels = native.cChannels;
  line.cConnections = native.cConnections;
  line.cControls = native.cControls;
  CopyText(line.szShortName, native.szShortName);
  CopyText(line.szName, native.szName);
  return result;
}

MMResult WinmmMixerDriver::GetDestinationInfo(MixerHandle handle, std::uint32_t destination,
                                              MixerLine& line) {
  // The source index plays no part in a destination query, so 0 only fills the place.
  return GetLine(handle, destination, 0, MIXER_GETLINEINFOF_DESTINATION, line);
}

MMResult WinmmMixerDriver::GetSourceInfo(MixerHandle handle, std::uint32_t destination,
                                         std::uint32_t source, MixerLine& line) {
  return GetLine(handle, destination, source, MIXER_GETLINEINFOF_SOURCE, line);
}

// Reads all the controls of one line at once. count has to be the line's own cControls, and
// controls must have room for that many.
MMResult WinmmMixerDriver::GetLineControls(MixerHandle handle, std::uint32_t lineId,
                                           std::uint32_t count, MixerControl* controls) {
  // Also keeps winmm from being handed the data pointer of an empty vector.
  if (count == 0) return MMSYSERR_INVALPARAM;
  std::vector<MIXERCONTROLA> native(count);
  MIXERLINECONTROLSA request{};
  request.cbStruct = sizeof request;
  request.dwLineID = lineId;
  request.cControls = count;
  request.cbmxctrl = sizeof(MIXERCONTROLA);
  request.pamxctrl = native.data();
  const MMRESULT result =
      mixerGetLineControlsA(Object(handle), &request, MIXER_GETLINECONTROLSF_ALL);
  if (result != MMSYSERR_NOERROR) return result;
  // Reached only on success, so a failed call leaves the caller's array untouched.
  for (std::uint32_t i = 0; i < count; ++i) {
    const MIXERCONTROLA& n = native[i];
    MixerControl& c = controls[i];
    c.dwControlID = n.dwControlID;
    c.dwControlType = n.dwControlType;
    c.fdwControl = n.fdwControl;
    c.cMultipleItems = n.cMultipleItems;
    CopyText(c.szShortName, n.szShortName);
    CopyText(c.szName, n.szName);
    c.lMinimum = n.Bounds.lMinimum;
    c.lMaximum = n.Bounds.lMaximum;
    c.cSteps = n.Metrics.cSteps;
  }
  return result;
}

namespace {

// The request only points at the buffer, which must stay alive until the call returns. itemSize is
// the size of one entry, not of the whole buffer.
MIXERCONTROLDETAILS Request(const ControlDetails& details, DWORD itemSize, void* buffer) {
  MIXERCONTROLDETAILS request{};
  request.cbStruct = sizeof request;
  request.dwControlID = details.dwControlID;
  request.cChannels = details.cChannels;
  request.cMultipleItems = details.cMultipleItems;
  request.cbDetails = itemSize;
  request.paDetails = buffer;
  return request;
}

}  // namespace

MMResult WinmmMixerDriver::GetValues(MixerHandle handle, const ControlDetails& details,
                                     std::uint32_t* values) {
  // winmm writes straight into the caller's array, which works only while its entry is exactly one
  // 32-bit value.
  static_assert(sizeof(MIXERCONTROLDETAILS_UNSIGNED) == sizeof(std::uint32_t));
  MIXERCONTROLDETAILS request = Request(details, sizeof(std::uint32_t), values);
  return mixerGetControlDetailsA(Object(handle), &request, MIXER_GETCONTROLDETAILSF_VALUE);
}

MMResult WinmmMixerDriver::GetListTexts(MixerHandle handle, const ControlDetails& details,
                                        MixerListText* texts) {
  // One text for each item of each channel: 2 channels of 8 items make 16 entries, and texts must
  // have room for them all. A control without items gives 0 and is refused.
  const std::size_t count = std::size_t{details.cChannels} * details.cMultipleItems;
  if (count == 0) return MMSYSERR_INVALPARAM;
  std::vector<MIXERCONTROLDETAILS_LISTTEXTA> native(count);
  MIXERCONTROLDETAILS request =
      Request(details, sizeof(MIXERCONTROLDETAILS_LISTTEXTA), native.data());
  const MMRESULT result =
      mixerGetControlDetailsA(Object(handle), &request, MIXER_GETCONTROLDETAILSF_LISTTEXT);
  if (result != MMSYSERR_NOERROR) return result;
  for (std::size_t i = 0; i < count; ++i) {
    texts[i].dwParam1 = native[i].dwParam1;
    texts[i].dwParam2 = native[i].dwParam2;
    CopyText(texts[i].szName, native[i].szName);
  }
  return result;
}

MMResult WinmmMixerDriver::SetValues(MixerHandle handle, const ControlDetails& details,
                                     const std::uint32_t* values) {
  // The request's pointer is not const, as the same structure serves reading; a set call only
  // reads from it.
  MIXERCONTROLDETAILS request =
      Request(details, sizeof(std::uint32_t), const_cast<std::uint32_t*>(values));
  return mixerSetControlDetails(Object(handle), &request, MIXER_SETCONTROLDETAILSF_VALUE);
}

}  // namespace win32
