#include "mainwindow/treepictures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t Transparent = 0x00000000;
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

// Drawing on a 16-unit grid scaled to the picture's size, so every size looks the same.
class Canvas {
 public:
  explicit Canvas(int size) : picture_(size, size, Transparent), scale_(size / 16.0) {}

  int Px(double units) const { return static_cast<int>(std::lround(units * scale_)); }
  // A rectangle from (x0, y0) up to, not including, (x1, y1), in units.
  void Fill(double x0, double y0, double x1, double y1, std::uint32_t color) {
    for (int y = Px(y0); y < std::max(Px(y1), Px(y0) + 1); ++y)
      for (int x = Px(x0); x < std::max(Px(x1), Px(x0) + 1); ++x) picture_.Set(x, y, color);
  }
  // A frame one pixel wide (or more when scaled up).
  void Frame(double x0, double y0, double x1, double y1, std::uint32_t color) {
    const double w = std::max(1.0, std::floor(scale_)) / scale_;
    Fill(x0, y0, x1, y0 + w, color);
    Fill(x0, y1 - w, x1, y1, color);
    Fill(x0, y0, x0 + w, y1, color);
    Fill(x1 - w, y0, x1, y1, color);
  }
  // A straight stroke from one point to another.
  void Line(double x0, double y0, double x1, double y1, std::uint32_t color) {
    const double width = std::max(1.0, std::floor(scale_));
    const int steps = std::max(1, Px(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) * 2);
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const int cx = static_cast<int>(std::floor((x0 + (x1 - x0) * t) * scale_));
      const int cy = static_cast<int>(std::floor((y0 + (y1 - y0) * t) * scale_));
      for (int dy = 0; dy < width; ++dy)
        for (int dx = 0; dx < width; ++dx) picture_.Set(cx + dx, cy + dy, color);
    }
  }
  // A shape between two lines x = left and x = right whose top and bottom edges run straight
  // from (left, topLeft..bottomLeft) to (right, topRight..bottomRight).
  void Trapezoid(double left, double right, double topLeft, double bottomLeft, double topRight,
                 double bottomRight, std::uint32_t color) {
    for (int x = Px(left); x < Px(right); ++x) {
      const double t = (x + 0.5 - Px(left)) / std::max(1, Px(right) - Px(left));
      const double top = topLeft + (topRight - topLeft) * t;
      const double bottom = bottomLeft + (bottomRight - bottomLeft) * t;
      for (int y = Px(top); y < Px(bottom); ++y) picture_.Set(x, y, color);
    }
  }
  ui::Picture Take() { return std::move(picture_); }

 private:
  ui::Picture picture_;
  double scale_;
};

ui::Picture Root(int size) {
  Canvas c(size);
  c.Fill(0, 0, 16, 16, White);
  c.Frame(0, 0, 16, 16, Grey);
  // Level bar at the left, filled to about half.
  c.Frame(1.5, 2, 4.5, 14, Black);
  c.Fill(2.5, 8, 3.5, 13, LightGreen);
  // The loudspeaker: magnet and cone.
  c.Fill(6, 6, 9, 10, Black);
  c.Trapezoid(9, 14, 6, 10, 2, 14, Black);
  return c.Take();
}

ui::Picture Device(int size) {
  Canvas c(size);
  c.Fill(1, 3, 15, 11, CardGreen);
  c.Frame(1, 3, 15, 11, DarkGreen);
  c.Fill(3, 5, 7, 8, DarkGreen);  // a chip
  c.Fill(9, 5, 13, 8, DarkGreen);
  for (int i = 0; i < 6; ++i) c.Fill(2.5 + 2 * i, 11, 3.5 + 2 * i, 14, Gold);  // contacts
  return c.Take();
}

ui::Picture Destination(int size) {
  Canvas c(size);
  c.Fill(2, 6, 6, 10, ConeShade);  // magnet
  c.Trapezoid(6, 14, 6, 10, 1, 15, ConeYellow);
  c.Line(6, 6, 14, 1, ConeShade);
  c.Line(6, 10, 14, 15, ConeShade);
  c.Fill(13, 1, 14, 15, ConeShade);  // the rim seen from the side
  return c.Take();
}

ui::Picture Box(int size, bool marked) {
  Canvas c(size);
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
