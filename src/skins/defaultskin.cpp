#include "skins/defaultskin.h"

#include <algorithm>

#include "ui/canvas.h"

namespace {

constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t LightGreen = 0xFF7CE07C;
constexpr std::uint32_t Grey = 0xFF808080;
constexpr std::uint32_t Red = 0xFFE01010;

}  // namespace

ui::Picture DrawLevelPicture(int level, bool muted, int size) {
  if (size <= 0) return {};
  level = std::clamp(level, 0, 14);
  ui::Canvas c(size);
  c.Fill(0, 0, 16, 16, White);
  // The bar at the left: 12 units high, filled from the bottom.
  c.Frame(0.5, 1.5, 4.5, 14.5, Black);
  const double top = 13.5 - 12.0 * level / 14.0;
  if (level > 0) c.Fill(1.5, top, 3.5, 13.5, LightGreen);
  // The loudspeaker: magnet and cone.
  c.Fill(6.5, 6, 9, 10, Black);
  c.Trapezoid(9, 15, 6, 10, 2, 14, Black);
  if (muted) {
    c.Line(6, 3, 15, 13, Red);
    c.Line(6.5, 3.5, 15.5, 13.5, Red);
    c.Line(6, 13, 15, 3, Red);
    c.Line(6.5, 12.5, 15.5, 2.5, Red);
  }
  return c.Take();
}

ui::Picture DrawSignPicture(bool swapped, int size) {
  if (size <= 0) return {};
  ui::Canvas c(size);
  c.Fill(0, 0, 16, 16, White);
  c.Frame(0, 0, 16, 16, Grey);
  // A diagonal parts the two signs: plus above it, minus below it.
  if (swapped) {
    c.Line(1.5, 1.5, 14, 14, Grey);
  } else {
    c.Line(1.5, 14, 14, 1.5, Grey);
  }
  const double plusX = swapped ? 11 : 5;
  const double minusX = swapped ? 5 : 11;
  c.Fill(plusX - 3, 4.25, plusX + 3, 5.75, Black);
  c.Fill(plusX - 0.75, 2, plusX + 0.75, 8, Black);
  c.Fill(minusX - 3, 10.25, minusX + 3, 11.75, Black);
  return c.Take();
}
