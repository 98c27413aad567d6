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
  std::unique_ptr<mixer::MixerDriver> driver = win32::CreateMixerDriver();
  ASSERT_NE(driver, nullptr);
  EXPECT_NE(dynamic_cast<win32::WinmmMixerDriver*>(driver.get()), nullptr);
  EXPECT_GT(driver->GetNumDevs(), 0u);
  driver.reset();
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace
