/*
 * Turns a volume and a balance position into a left and a right level, and two levels back into
 * positions. Volume sets the louder channel, and balance only lowers the other one, in thirtieths.
 * Both conversions create an ExtendedPrecision first, so that the arithmetic after it, Round
 * included, runs under one precision and rounding mode until the function returns.
 */
#include "mixer/levels.h"

#include <cfenv>
#include <cmath>

namespace {

// The x87 unit may have been left at 53-bit precision (as Windows does for some threads), and
// the rounding mode by someone else: every conversion runs at 64 bits, rounding to nearest.
class ExtendedPrecision {
 public:
  ExtendedPrecision() {
#if defined(__i386__) || defined(__x86_64__)
    __asm__ volatile("fnstcw %0" : "=m"(saved_));
    // Bits 8 to 11 of the x87 control word hold precision and rounding: 0x0300 selects 64-bit
    // precision, and the zeros left beside it select rounding to nearest.
    const std::uint16_t wanted = static_cast<std::uint16_t>((saved_ & ~0x0F00u) | 0x0300u);
    __asm__ volatile("fldcw %0" : : "m"(wanted));
#endif
    savedRounding_ = std::fegetround();
    std::fesetround(FE_TONEAREST);
  }
  ~ExtendedPrecision() {
    std::fesetround(savedRounding_);
#if defined(__i386__) || defined(__x86_64__)
    // Loaded last, so the x87 word ends as it was saved, whatever fesetround wrote to its rounding
    // bits.
    __asm__ volatile("fldcw %0" : : "m"(saved_));
#endif
  }
  ExtendedPrecision(const ExtendedPrecision&) = delete;
  ExtendedPrecision& operator=(const ExtendedPrecision&) = delete;

 private:
  std::uint16_t saved_ = 0;
  int savedRounding_ = FE_TONEAREST;
};

// Nearest integer, ties to even (the rounding mode is to-nearest here).
std::int32_t Round(long double value) {
  return static_cast<std::int32_t>(std::nearbyint(value));
}

// volatile keeps each operation's result in memory at full width, in the written order.
constexpr long double OneOver65535 = 1.0L / 65535.0L;
constexpr long double OneHundredth = 0.01L;
constexpr long double OneThirtieth = 1.0L / 30.0L;

}  // namespace

long double HoldTo40Bits(long double value) {
  if (value == 0.0L || !std::isfinite(value)) return value;
  int exponent = 0;
  const long double mantissa = std::frexp(value, &exponent);  // |mantissa| in [0.5, 1)
  // Scaling puts 40 significant bits before the point, so floor drops the rest. If rounding up
  // reaches 2^40, ldexp still gives the right power of two.
  const long double scaled = std::ldexp(std::fabs(mantissa), 40);
  long double kept = std::floor(scaled);
  if (scaled - kept >= 0.5L) kept += 1.0L;
  return std::copysign(std::ldexp(kept, exponent - 40), value);
}

ChannelLevels PositionsToLevels(int volume, int balance) {
  ExtendedPrecision precision;
  volatile long double step = static_cast<long double>(volume) * OneHundredth;
  volatile long double level = step * 65535.0L;
  const std::int32_t v = Round(level);
  ChannelLevels levels{v, v};
  // Volume 100 and balance 40 give v 65535, k 10 and a factor of 2/3: Left becomes 43690 and Right
  // stays 65535. At the centre k is 0, so both sides keep v.
  const int k = balance <= 30 ? 30 - balance : balance - 30;
  volatile long double part = static_cast<long double>(k) * OneThirtieth;
  volatile long double factor = 1.0L - part;
  const long double held = HoldTo40Bits(factor);
  volatile long double side = held * static_cast<long double>(v);
  if (balance <= 30) {
    levels.Right = Round(side);
  } else {
    levels.Left = Round(side);
  }
  return levels;
}

SliderPositions LevelsToPositions(std::int32_t left, std::int32_t right) {
  ExtendedPrecision precision;
  SliderPositions positions{0, false, 30};
  const bool leftLouder = left >= right;
  const std::int32_t louder = leftLouder ? left : right;
  const std::int32_t softer = leftLouder ? right : left;
  volatile long double fraction = static_cast<long double>(louder) * OneOver65535;
  volatile long double percent = fraction * 100.0L;
  positions.Volume = Round(percent);
  // Guards the division below. Levels 43690 and 65535 give a loss of 1/3, an offset of 10 and
  // balance 40; equal levels give offset 0, the centre.
  if (louder > 0) {
    volatile long double ratio =
        static_cast<long double>(softer) / static_cast<long double>(louder);
    volatile long double loss = 1.0L - ratio;
    volatile long double steps = loss * 30.0L;
    const std::int32_t offset = Round(steps);
    positions.HasBalance = true;
    positions.Balance = leftLouder ? 30 - offset : 30 + offset;
  }
  return positions;
}
