// The choice of mixer driver at start-up, on Wine.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <memory>

#include "win32/audio/mixerchoice.h"
#include "win32/audio/winmmdriver.h"

namespace {

// Wine enumerates audio endpoints but does not implement their volume, so the program must fall
// back to winmm there rather than run without a working mixer.
TEST(MixerChoice, FallsBackToWinmmWhereEndpointVolumeDoesNotAnswer) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::unique_ptr<sound::Lines> lines = win32::CreateLines(nullptr);
  auto* winmm = dynamic_cast<win32::WinmmLines*>(lines.get());
  ASSERT_NE(winmm, nullptr);
  EXPECT_NE(dynamic_cast<win32::WinmmMixerDriver*>(&winmm->Below()), nullptr);
  EXPECT_GT(lines->DeviceCount(), 0);
  EXPECT_FALSE(lines->IdentifiesDevices());
  lines.reset();
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace
