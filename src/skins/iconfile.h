#pragma once
// Windows .ico files, read and checked by our own code so that "is this an icon file" is decided
// the same way in every build, whatever bytes the file holds.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "ui/picture.h"

namespace skins {

// One image of an icon file. Data is exactly the bytes its directory entry points at, which is
// what CreateIconFromResourceEx takes: a DIB (BITMAPINFOHEADER, palette, XOR rows, AND mask)
// or a PNG stream. Width and Height come from the image itself, not from the directory entry.
struct IconImage {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;  // 32 for PNG images
  bool Png = false;
  std::vector<std::uint8_t> Data;
};

// The images of an icon file, or nullopt when any part of it is malformed: the file is then not
// an icon file at all.
std::optional<std::vector<IconImage>> ReadIconFile(std::span<const std::uint8_t> bytes);

// Reads and checks an icon file; nullopt when it is missing, unreadable, too large or malformed.
std::optional<std::vector<IconImage>> LoadIconFile(const std::filesystem::path& path);

// The image to show at size x size pixels: an exact size, else the smallest larger one, else the
// largest smaller one; among equal sizes the most colours (PNG counts as 32 bits), then the first.
// images must not be empty.
const IconImage& ChooseImage(const std::vector<IconImage>& images, int size);

// The picture of a DIB image, with transparency from the alpha channel of a 32-bit image or else
// from the AND mask. nullopt for PNG images (decoded only by Windows) and for malformed data.
std::optional<ui::Picture> DecodeImage(const IconImage& image);

// An icon file with one 32-bit image per picture, in order. Each picture is 1..256 pixels a side;
// the result is empty when a picture is out of range or there are no (or over 256) pictures.
// Straight alpha is kept exactly; the AND mask marks the pixels whose alpha is 0.
std::vector<std::uint8_t> EncodeIconFile(const std::vector<ui::Picture>& pictures);

}  // namespace skins
