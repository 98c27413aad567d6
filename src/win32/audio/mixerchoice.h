#pragma once
// The choice between the lines over Core Audio and those over winmm, at start-up.

#include <windows.h>

#include <functional>
#include <memory>

#include "mixer/defaultendpoint.h"
#include "mixer/endpointlines.h"
#include "mixer/mixerdriver.h"
#include "mixer/mixerlines.h"
#include "mixer/owninglines.h"
#include "mixer/waitinglines.h"
#include "sound/lines.h"
#include "win32/audio/coreaudiodevices.h"
#include "win32/audio/coreaudioendpoints.h"

namespace win32 {

// How the start reaches the system's audio: its own in the program, stand-ins in the tests.
struct AudioAccess {
  // Makes a device enumerator.
  EnumeratorFactory MakeEnumerator;
  // Whether the audio service is on its way: starting, or set to start and not started yet.
  std::function<bool()> ServiceStarting;
  // The driver that serves when Core Audio does not (or not yet).
  std::function<std::unique_ptr<mixer::MixerDriver>()> MakeFallback;
};

AudioAccess SystemAudioAccess();

// The lines over the endpoints, and over a winmm driver (logged while the log is on).
using CoreAudioLines = mixer::OwningLines<mixer::EndpointLines, CoreAudioEndpoints>;
using WinmmLines = mixer::OwningLines<mixer::MixerLines, mixer::MixerDriver>;

// Serves through winmm while the audio service is not running yet at logon, and takes Core Audio
// once it is, asking on a timer of a hidden window (soon at first, then less often, and not for
// ever) and at every resume from sleep, so the message loop is never held up.
class CoreAudioWait final : public mixer::WaitingLines {
 public:
  // policy, which may be null, switches the default devices once Core Audio serves.
  CoreAudioWait(std::unique_ptr<sound::Lines> standIn, AudioAccess access,
                mixer::DefaultEndpointPolicy* policy);
  ~CoreAudioWait() override;

  CoreAudioWait(const CoreAudioWait&) = delete;
  CoreAudioWait& operator=(const CoreAudioWait&) = delete;

  // The window whose timer asks again.
  HWND Window() const { return window_; }

  static constexpr UINT_PTR TimerId = 1;

 protected:
  void Arm(unsigned milliseconds) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
};

// The lines over Core Audio where it answers, for the volume of what the user hears; over winmm
// otherwise (Windows XP, and Wine, whose endpoint volume is not implemented). While the audio
// service is not running yet, winmm waiting for Core Audio (CoreAudioWait). The winmm driver's
// failed calls are logged while the log is on. COM must be initialised on the calling thread.
std::unique_ptr<sound::Lines> CreateLines(const AudioAccess& access,
                                          mixer::DefaultEndpointPolicy* policy);
std::unique_ptr<sound::Lines> CreateLines(mixer::DefaultEndpointPolicy* policy);

}  // namespace win32
