#pragma once
// The multimedia mixer interface of Windows. Since Vista its volume and mute reach only the
// program's own audio session; the Core Audio driver is preferred where it works.

#include <windows.h>

#include "mixer/mixerdriver.h"

namespace win32 {

class WinmmMixerDriver : public mixer::MixerDriver {
 public:
  WinmmMixerDriver();
  ~WinmmMixerDriver() override;

  std::uint32_t GetNumDevs() override;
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

  // The hidden window the driver posts its change notifications to.
  HWND CallbackWindow() const { return window_; }
  static const wchar_t* WindowClass();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  mixer::MMResult GetLine(mixer::MixerHandle handle, std::uint32_t destination,
                          std::uint32_t source, DWORD flags, mixer::MixerLine& line);
  HWND window_ = nullptr;
};

}  // namespace win32
