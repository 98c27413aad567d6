#pragma once
// Pictures the program draws itself, at whatever size the screen needs, so that they stay
// crisp at any DPI.

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

// Straight (not premultiplied) 0xAARRGGBB pixels, row by row from the top.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;

  Picture() = default;
  Picture(int width, int height, std::uint32_t fill = 0)
      : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height, fill) {}
  std::uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
  void Set(int x, int y, std::uint32_t argb) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) At(x, y) = argb;
  }
};

// Draws a picture at a given square size in pixels.
using PictureSource = std::function<Picture(int size)>;

}  // namespace ui
