// The system's resume from sleep, told to the real main window.
#include <gtest/gtest.h>
#include <windows.h>

#include "support/simmixer.h"
#include "wine/nativewindow.h"

namespace {

// The simulated codec, counting the resumes it is told of.
class ResumeCountingCodec : public sim::SimMixerDriver {
 public:
  int resumes = 0;
  void SystemResumed() override { ++resumes; }
};

class NativeResume : public NativeWindowTest<ResumeCountingCodec> {
 protected:
  void PrepareDriver() override { driver.Devices = {sim::ClassicCodec()}; }
};

// Either resume notice reaches the mixer driver, whose devices may have been reset meanwhile;
// the other power notices do not, and the window answers each as handled.
TEST_F(NativeResume, AResumeNoticeReachesTheMixerDriver) {
  struct Case {
    WPARAM event;
    int resumes;
  };
  const Case cases[] = {
      {PBT_APMSUSPEND, 0},
      {PBT_APMRESUMEAUTOMATIC, 1},
      {PBT_APMRESUMESUSPEND, 2},
      {PBT_APMPOWERSTATUSCHANGE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(SendMessageW(hwnd, WM_POWERBROADCAST, c.event, 0), TRUE);
    EXPECT_EQ(driver.resumes, c.resumes);
  }
  // The line stays chosen and answers.
  EXPECT_TRUE(form->VolumeSlider.Enabled());
  EXPECT_EQ(form->Line.CurrentLine().Mixer, 0);
}

}  // namespace
