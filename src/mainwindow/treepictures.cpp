/*
 * Draws the line tree's pictures in code, so no image files are needed. DrawTreePicture picks the
 * function for the image asked for; each one paints its shapes on a canvas of its own and returns
 * the finished picture. Coordinates are on a 16 by 16 grid whatever the size, and shapes painted
 * later cover earlier ones, so the order of the calls matters.
 */
#include "mainwindow/treepictures.h"

#include "ui/canvas.h"

namespace {

// Colours are 0xAARRGGBB, all fully opaque.
constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t LightGreen = 0xFF90EE90;
constexpr std::uint32_t CardGreen = 0xFF1E8C3C;
constexpr std::uint32_t DarkGreen = 0xFF0F5A23;
constexpr std::uint32_t Gold = 0xFFF0C814;
constexpr std::uint32_t ConeYellow = 0xFFF5D23C;
constexpr std::uint32_t ConeShade = 0xFFB48C14;
constexpr std::uint32_t Grey = 0xFF808080;
constexpr std::uint32_t LightGrey = 0xFFF0F0F0;

ui::Picture Root(int size) {
  ui::Canvas c(size);
  c.Fill(0, 0, 16, 16, White);
  c.Frame(0, 0, 16, 16, Grey);
  // Level bar at the left, filled to about half.
  c.Frame(1.5, 2, 4.5, 14, Black);
  c.Fill(2.5, 8, 3.5, 13, LightGreen);
  // The loudspeaker: magnet and cone.
  c.Fill(6, 6, 9, 10, Black);
  // The narrow end, 6 to 10 high at x 9, meets the magnet's right edge; the wide end spans 2 to
  // 14.
  c.Trapezoid(9, 14, 6, 10, 2, 14, Black);
  return c.Take();
}

ui::Picture Device(int size) {
  ui::Canvas c(size);
  c.Fill(1, 3, 15, 11, CardGreen);
  c.Frame(1, 3, 15, 11, DarkGreen);
  c.Fill(3, 5, 7, 8, DarkGreen);  // a chip
  c.Fill(9, 5, 13, 8, DarkGreen);
  // One unit wide with one unit between: the first spans 2.5 to 3.5, the last 12.5 to 13.5.
  for (int i = 0; i < 6; ++i) c.Fill(2.5 + 2 * i, 11, 3.5 + 2 * i, 14, Gold);  // contacts
  return c.Take();
}

ui::Picture Destination(int size) {
  ui::Canvas c(size);
  c.Fill(2, 6, 6, 10, ConeShade);  // magnet
  c.Trapezoid(6, 14, 6, 10, 1, 15, ConeYellow);
  c.Line(6, 6, 14, 1, ConeShade);
  c.Line(6, 10, 14, 15, ConeShade);
  c.Fill(13, 1, 14, 15, ConeShade);  // the rim seen from the side
  return c.Take();
}

// Both states share the box, so marking a line adds only the cross.
ui::Picture Box(int size, bool marked) {
  ui::Canvas c(size);
  c.Fill(3, 3, 13, 13, LightGrey);
  c.Frame(3, 3, 13, 13, Grey);
  if (marked) {
    c.Line(5, 5, 11, 11, Black);
    c.Line(5, 10.6, 10.6, 5, Black);
  }
  return c.Take();
}

}  // namespace

ui::Picture DrawTreePicture(TreeImage image, int size) {
  // No size to draw at gives an empty picture, as does a value outside the enum below.
  if (size <= 0) return {};
  switch (image) {
    case ImageRoot:
      return Root(size);
    case ImageDevice:
      return Device(size);
    case ImageDestination:
      return Destination(size);
    case ImageLine:
      return Box(size, false);
    case ImageMarked:
      return Box(size, true);
  }
  return {};
}
