// The floors of the console companion's figures: nothing a console command started from a script
// can cost less than these, so the companion's times are read as multiples of them. Built twice
// from this file:
//
//   emptyconsole.exe     returns 0 at once: a console process's start and end, and nothing else
//   writefloor.exe N     (FLOOR_WRITE) the least a command that sets the level by itself does:
//                        mixer device 0 opened, its first destination's volume control found,
//                        N % of its range written as one value (all channels alike), the mixer
//                        closed; exits 0 when the write was taken
#ifdef FLOOR_WRITE

#include <windows.h>
// After <windows.h>, which it needs.
#include <mmsystem.h>

#include <cwchar>

namespace {

bool WriteLevel(unsigned long percent) {
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return false;
  const auto object = reinterpret_cast<HMIXEROBJ>(mixer);
  MIXERLINEW line{};
  line.cbStruct = sizeof line;
  line.dwDestination = 0;
  MIXERCONTROLW control{};
  control.cbStruct = sizeof control;
  MIXERLINECONTROLSW request{};
  request.cbStruct = sizeof request;
  request.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  request.cControls = 1;
  request.cbmxctrl = sizeof control;
  request.pamxctrl = &control;
  bool written = false;
  if (mixerGetLineInfoW(object, &line, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER) ==
      MMSYSERR_NOERROR) {
    request.dwLineID = line.dwLineID;
    if (mixerGetLineControlsW(object, &request,
                              MIXER_GETLINECONTROLSF_ONEBYTYPE | MIXER_OBJECTF_HMIXER) ==
        MMSYSERR_NOERROR) {
      const DWORD low = control.Bounds.dwMinimum;
      const DWORD high = control.Bounds.dwMaximum;
      MIXERCONTROLDETAILS_UNSIGNED item{};
      item.dwValue = low + static_cast<DWORD>(
                               (static_cast<unsigned long long>(high - low) * percent + 50) / 100);
      MIXERCONTROLDETAILS details{};
      details.cbStruct = sizeof details;
      details.dwControlID = control.dwControlID;
      details.cChannels = 1;
      details.cbDetails = sizeof item;
      details.paDetails = &item;
      written = mixerSetControlDetails(object, &details,
                                       MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) ==
                MMSYSERR_NOERROR;
    }
  }
  mixerClose(mixer);
  return written;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const unsigned long percent = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 50;
  if (percent > 100) return 2;
  return WriteLevel(percent) ? 0 : 1;
}

#else

int wmain(int, wchar_t**) {
  return 0;
}

#endif
