#pragma once
// Simple drawing for the program's own pictures: shapes on a 16-unit grid, scaled to the
// picture's size, so every size is drawn sharp rather than stretched.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/picture.h"

namespace ui {

class Canvas {
 public:
  explicit Canvas(int size) : picture_(size, size, 0), scale_(size / 16.0) {}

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

}  // namespace ui
