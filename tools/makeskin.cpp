// Draws the sample skin "Contrast" and writes its icon files:
//   makeskin <out-folder>   creates <out-folder>/Contrast/*.ico
// The shapes are laid out on a 16-unit grid and filled by pixel centres at each size, without
// anti-aliasing, so every size stays crisp.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "skins/iconfile.h"
#include "ui/picture.h"

namespace {

constexpr double Grid = 16;
constexpr int Sizes[] = {16, 20, 24, 32, 48};
constexpr int MaxLevel = 14;
constexpr std::uint32_t Black = 0xFF000000;
constexpr std::uint32_t White = 0xFFFFFFFF;
constexpr std::uint32_t Yellow = 0xFFFFE800;
constexpr std::uint32_t Track = 0xFF555555;
constexpr std::uint32_t Red = 0xFFFF2020;

struct Point {
  double X;
  double Y;
};

// A pixel centre in grid units, and the side of one pixel in grid units.
struct Sample {
  double X;
  double Y;
  double Pixel;
};

using Shape = std::function<bool(const Sample&)>;

Shape Rectangle(double left, double top, double right, double bottom) {
  return [=](const Sample& s) { return s.X >= left && s.X < right && s.Y >= top && s.Y < bottom; };
}

Shape RoundedSquare(double left, double top, double right, double bottom, double radius) {
  return [=](const Sample& s) {
    const double dx = s.X - std::clamp(s.X, left + radius, right - radius);
    const double dy = s.Y - std::clamp(s.Y, top + radius, bottom - radius);
    return s.X >= left && s.X < right && s.Y >= top && s.Y < bottom &&
           dx * dx + dy * dy <= radius * radius;
  };
}

Shape Polygon(std::vector<Point> corners) {
  return [corners = std::move(corners)](const Sample& s) {
    bool inside = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
      const Point a = corners[i];
      const Point b = corners[j];
      if ((a.Y > s.Y) != (b.Y > s.Y) && s.X < (b.X - a.X) * (s.Y - a.Y) / (b.Y - a.Y) + a.X)
        inside = !inside;
    }
    return inside;
  };
}

// A 45-degree stroke along y = slope * x + at, the same whole number of pixels wide in every row
// and at least 2, so that it reads as a solid staircase rather than a row of dots.
Shape Diagonal(int slope, double at, double width) {
  return [=](const Sample& s) {
    const double pixels = std::max(2.0, std::round(width / s.Pixel));
    const double column = std::floor(s.X / s.Pixel);
    const double lineColumn = slope * (s.Y - at) / s.Pixel - 0.5;
    const double first = std::floor(lineColumn - pixels / 2 + 0.5 + 1e-9);
    return column >= first && column < first + pixels;
  };
}

Shape Both(Shape first, Shape second) {
  return [=](const Sample& s) { return first(s) && second(s); };
}

// Mirrors about the vertical line x = axis; an axis on a pixel edge at every size keeps the
// mirror image exact.
Shape Mirrored(Shape shape, double axis = Grid / 2) {
  return [=](const Sample& s) { return shape({2 * axis - s.X, s.Y, s.Pixel}); };
}

struct Layer {
  Shape Area;
  std::uint32_t Colour;
};

// Each layer paints over the ones before it.
ui::Picture Render(const std::vector<Layer>& layers, int size) {
  ui::Picture picture(size, size);
  const double unit = Grid / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Sample centre{(x + 0.5) * unit, (y + 0.5) * unit, unit};
      for (const Layer& layer : layers) {
        if (layer.Area(centre)) picture.At(x, y) = layer.Colour;
      }
    }
  }
  return picture;
}

Layer Background() {
  return {RoundedSquare(0, 0, Grid, Grid, 3), Black};
}

std::vector<Layer> VolumeIcon(int level, bool muted) {
  constexpr double BarTop = 2;
  constexpr double BarBottom = 14;
  const double fillTop = BarBottom - (BarBottom - BarTop) * level / MaxLevel;
  std::vector<Layer> layers = {
      Background(),
      {Rectangle(2, 6, 5, 10), White},
      {Polygon({{5, 6}, {9, 2}, {9, 14}, {5, 10}}), White},
  };
  if (muted) {
    // Clipped to a box so that the strokes end flat, without ragged caps.
    const Shape stroke = Both(Rectangle(1, 4, 11, 13), Diagonal(1, 2.5, 2.4));
    layers.push_back({stroke, Red});
    layers.push_back({Mirrored(stroke, 6), Red});
  }
  // The level stays whole even where the cross comes near it.
  layers.push_back({Rectangle(11, BarTop, 14, BarBottom), Track});
  layers.push_back({Rectangle(11, fillTop, 14, BarBottom), Yellow});
  return layers;
}

// A plus at the top left and a minus at the bottom right, parted by a diagonal; mirrored, the two
// swap sides.
std::vector<Layer> PlusMinusIcon(bool mirrored) {
  std::vector<Layer> layers = {
      {Rectangle(1, 3, 7, 5), White},
      {Rectangle(3, 1, 5, 7), White},
      {Rectangle(9, 11, 15, 13), White},
      {Both(Rectangle(1, 1, 15, 15), Diagonal(-1, 16.5, 1)), White},
  };
  if (mirrored) {
    for (Layer& layer : layers) layer.Area = Mirrored(layer.Area);
  }
  layers.insert(layers.begin(), Background());
  return layers;
}

struct IconFile {
  std::string Name;
  std::vector<Layer> Layers;
};

std::vector<IconFile> SkinFiles() {
  std::vector<IconFile> files;
  for (int muted = 0; muted <= 1; ++muted) {
    for (int level = 0; level <= MaxLevel; ++level) {
      const std::string number = (level < 10 ? "0" : "") + std::to_string(level);
      files.push_back({(muted ? "x" : "") + number + ".ico", VolumeIcon(level, muted != 0)});
    }
  }
  files.push_back({"plus_minus.ico", PlusMinusIcon(false)});
  files.push_back({"minus_plus.ico", PlusMinusIcon(true)});
  return files;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeskin <out-folder>\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Contrast";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "makeskin: cannot create %s: %s\n", folder.string().c_str(),
                 error.message().c_str());
    return 1;
  }
  for (const IconFile& file : SkinFiles()) {
    std::vector<ui::Picture> pictures;
    for (int size : Sizes) pictures.push_back(Render(file.Layers, size));
    const std::vector<std::uint8_t> bytes = skins::EncodeIconFile(pictures);
    // The program must accept what we ship; refuse to write anything it would not.
    if (!skins::ReadIconFile(bytes)) {
      std::fprintf(stderr, "makeskin: %s did not encode to a valid icon\n", file.Name.c_str());
      return 1;
    }
    const std::filesystem::path path = folder / file.Name;
    if (!WriteFile(path, bytes)) {
      std::fprintf(stderr, "makeskin: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
