// The level arithmetic in the Windows build, also when the thread's x87 unit was left at
// double (53-bit) precision or another rounding mode, as some libraries leave it.
#include <gtest/gtest.h>

#include <cstdint>

#include "mixer/levels.h"

namespace {

class X87ControlWord {
 public:
  explicit X87ControlWord(std::uint16_t value) {
    __asm__ volatile("fnstcw %0" : "=m"(saved_));
    __asm__ volatile("fldcw %0" : : "m"(value));
  }
  ~X87ControlWord() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }

 private:
  std::uint16_t saved_ = 0;
};

TEST(LevelsOnWindows, EdgeCasesAndRoundTripAtEveryPrecisionSetting) {
  // 64-bit precision; 53-bit precision; 24-bit precision with rounding toward zero.
  for (const std::uint16_t controlWord : {0x037F, 0x027F, 0x0C7F}) {
    SCOPED_TRACE(controlWord);
    X87ControlWord setting(controlWord);
    EXPECT_EQ(PositionsToLevels(10, 30).Left, 6553);
    EXPECT_EQ(PositionsToLevels(100, 15).Right, 32768);
    EXPECT_EQ(PositionsToLevels(60, 25).Right, 32767);
    EXPECT_EQ(PositionsToLevels(37, 20).Left, 24248);
    EXPECT_EQ(PositionsToLevels(37, 20).Right, 16165);
    EXPECT_EQ(LevelsToPositions(12, 7).Balance, 17);
    EXPECT_EQ(LevelsToPositions(7, 12).Balance, 43);
    for (int volume = 0; volume <= 100; ++volume) {
      for (int balance = 0; balance <= 60; ++balance) {
        const ChannelLevels levels = PositionsToLevels(volume, balance);
        const SliderPositions p = LevelsToPositions(levels.Left, levels.Right);
        ASSERT_EQ(p.Volume, volume);
        if (volume > 0) {
          ASSERT_EQ(p.Balance, balance) << volume;
        }
      }
    }
  }
}

}  // namespace
