#include <gtest/gtest.h>

#include <cmath>

#include "mixer/levels.h"

namespace {

TEST(Levels, PositionsToLevelsEdgeCases) {
  struct Case {
    int volume;
    int balance;
    std::int32_t left;
    std::int32_t right;
  };
  const Case cases[] = {
      {10, 30, 6553, 6553},   {50, 30, 32768, 32768}, {100, 30, 65535, 65535},
      {100, 0, 65535, 0},     {100, 60, 0, 65535},    {100, 15, 65535, 32768},
      {60, 25, 39321, 32767}, {60, 35, 32767, 39321}, {37, 20, 24248, 16165},
      {0, 30, 0, 0},          {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ChannelLevels levels = PositionsToLevels(c.volume, c.balance);
    EXPECT_EQ(levels.Left, c.left) << c.volume << "/" << c.balance;
    EXPECT_EQ(levels.Right, c.right) << c.volume << "/" << c.balance;
  }
}

TEST(Levels, LevelsToPositionsEdgeCases) {
  struct Case {
    std::int32_t left;
    std::int32_t right;
    int volume;
    bool hasBalance;
    int balance;
  };
  const Case cases[] = {
      {65535, 32768, 100, true, 15}, {32768, 32768, 50, true, 30},  {0, 65535, 100, true, 60},
      {12, 7, 0, true, 17},          {7, 12, 0, true, 43},          {0, 0, 0, false, 0},
      {-1, -1, 0, false, 0},         {65535, 65535, 100, true, 30},
  };
  for (const Case& c : cases) {
    const SliderPositions p = LevelsToPositions(c.left, c.right);
    EXPECT_EQ(p.Volume, c.volume) << c.left << "/" << c.right;
    EXPECT_EQ(p.HasBalance, c.hasBalance) << c.left << "/" << c.right;
    if (c.hasBalance) {
      EXPECT_EQ(p.Balance, c.balance) << c.left << "/" << c.right;
    }
  }
}

// Every write read back gives the positions again, so the echo of a write never moves a slider.
TEST(Levels, EveryPositionSurvivesAWriteAndReadBack) {
  for (int volume = 0; volume <= 100; ++volume) {
    for (int balance = 0; balance <= 60; ++balance) {
      const ChannelLevels levels = PositionsToLevels(volume, balance);
      const SliderPositions p = LevelsToPositions(levels.Left, levels.Right);
      ASSERT_EQ(p.Volume, volume) << volume << "/" << balance;
      if (volume == 0) {
        ASSERT_FALSE(p.HasBalance) << balance;  // the balance slider keeps its place
      } else {
        ASSERT_TRUE(p.HasBalance);
        ASSERT_EQ(p.Balance, balance) << volume << "/" << balance;
      }
    }
  }
}

TEST(Levels, FactorIsHeldToFortyBitsRoundingHalfUp) {
  EXPECT_EQ(HoldTo40Bits(1.0L), 1.0L);
  EXPECT_EQ(HoldTo40Bits(0.5L), 0.5L);
  // One unit below 1 in the 64-bit significand rounds up to 1; a value just above a 40-bit step
  // by less than half a step rounds down to it.
  EXPECT_EQ(HoldTo40Bits(1.0L - std::ldexp(1.0L, -64)), 1.0L);
  const long double step = std::ldexp(1.0L, -40);  // the 40th bit of a value in [0.5, 1)
  EXPECT_EQ(HoldTo40Bits(0.5L + step + step / 4), 0.5L + step);
  EXPECT_EQ(HoldTo40Bits(0.5L + step / 2), 0.5L + step);  // exactly half: up
}

}  // namespace
