// Icon files of any bytes: the directory and image checks, the choice of an image, the decoding
// of DIB images, and the same bytes taken as one bare image.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "skins/iconfile.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "icon invariant broken: %s\n", what);
  std::abort();
}

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool ValidBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

// A decoded picture has the size its image claims, and an encoded copy decodes to itself.
void CheckDecoded(const skins::IconImage& image, const ui::Picture& picture) {
  Check(picture.Width == image.Width && picture.Height == image.Height, "picture size");
  Check(picture.Pixels.size() == static_cast<std::size_t>(picture.Width) * picture.Height,
        "pixel count");
  if (picture.Width > 256 || picture.Height > 256) return;
  const std::vector<std::uint8_t> encoded = skins::EncodeIconFile({picture});
  const auto again = skins::ReadIconFile(encoded);
  Check(again && again->size() == 1, "an encoded picture reads back");
  const auto decoded = skins::DecodeImage(again->front());
  Check(decoded && decoded->Pixels == picture.Pixels, "an encoded picture decodes to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  if (const auto images = skins::ReadIconFile(bytes)) {
    Check(!images->empty() && images->size() <= 256, "image count");
    std::size_t total = 0;
    for (const skins::IconImage& image : *images) {
      Check(image.Width >= 1 && image.Width <= 1024, "image width");
      Check(image.Height >= 1 && image.Height <= 1024, "image height");
      Check(image.Png ? image.BitCount == 32 : ValidBitCount(image.BitCount), "bit count");
      total += image.Data.size();
      const auto picture = skins::DecodeImage(image);
      // Every DIB image that passed the reader's checks can be drawn; PNG is left to Windows.
      Check(picture.has_value() != image.Png, "DIB images decode, PNG images do not");
      if (picture) CheckDecoded(image, *picture);
    }
    // Images never share bytes, so they cannot add up to more than the file.
    Check(total <= size, "images within the file");
    for (int side : {16, 20, 24, 32, 48, 256}) {
      const skins::IconImage& chosen = skins::ChooseImage(*images, side);
      Check(&chosen >= images->data() && &chosen < images->data() + images->size(), "choice");
    }
  }

  // The bytes as the image of a directory entry, without the directory's own checks.
  skins::IconImage bare;
  bare.Data.assign(bytes.begin(), bytes.end());
  if (const auto picture = skins::DecodeImage(bare)) {
    // The header claims the width and twice the height (XOR rows and AND rows).
    bare.Width = static_cast<int>(Get32(data + 4));
    bare.Height = static_cast<int>(Get32(data + 8) / 2);
    CheckDecoded(bare, *picture);
  }
  return 0;
}
