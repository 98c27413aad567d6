#pragma once
// The choice between the Core Audio driver and the winmm one, at start-up.

#include <windows.h>

#include <functional>
#include <memory>

#include "mixer/mixerdriver.h"
#include "mixer/waitingmixerdriver.h"
#include "win32/audio/coreaudiodevices.h"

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

// Serves through winmm while the audio service is not running yet at logon, and takes Core Audio
// once it is, asking on a timer of a hidden window (soon at first, then less often, and not for
// ever) and at every resume from sleep, so the message loop is never held up.
class CoreAudioWait final : public mixer::WaitingMixerDriver {
 public:
  CoreAudioWait(std::unique_ptr<mixer::MixerDriver> standIn, AudioAccess access);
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

// Core Audio where it answers, for the volume of what the user hears; winmm otherwise (Windows
// XP, and Wine, whose endpoint volume is not implemented). While the audio service is not
// running yet, winmm waiting for Core Audio (CoreAudioWait). COM must be initialised on the
// calling thread.
std::unique_ptr<mixer::MixerDriver> CreateMixerDriver(const AudioAccess& access);
std::unique_ptr<mixer::MixerDriver> CreateMixerDriver();

}  // namespace win32
