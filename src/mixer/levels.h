#pragma once
// The conversions between slider positions and channel levels. They are computed in 80-bit
// extended precision, operation by operation, so that results on or next to a half come out the
// same on every build (and every write read back gives the same positions).

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the level arithmetic needs the 80-bit extended long double");

struct ChannelLevels {
  std::int32_t Left;
  std::int32_t Right;
};

// Volume position 0..100 and balance position 0..60 (30 = centre) to levels 0..65535.
ChannelLevels PositionsToLevels(int volume, int balance);

// Levels read from the line to slider positions. The balance is left alone (hasBalance false)
// when the louder level is 0 or -1.
struct SliderPositions {
  int Volume;
  bool HasBalance;
  int Balance;
};
SliderPositions LevelsToPositions(std::int32_t left, std::int32_t right);

// The balance factor held to 40 significant bits, rounded half up in magnitude.
long double HoldTo40Bits(long double value);
