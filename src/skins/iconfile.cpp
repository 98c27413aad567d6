/*
 * Reads the bytes of an icon file into a list of checked images, picks the one nearest a wanted
 * size, turns a DIB image into a picture and writes pictures back as an icon file. Reading goes
 * from the file size to the directory and then to the images, and one malformed part rejects the
 * whole file. ParseDib works out where palette, colour rows and mask lie and checks that they fit
 * in the data, and DecodeImage runs it again before it touches pixels. The encoder writes 32-bit
 * DIBs in the layout ParseDib expects. The functions share no state.
 */
#include "skins/iconfile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <utility>

namespace skins {
namespace {

constexpr std::size_t DirectoryHeaderSize = 6;
constexpr std::size_t DirectoryEntrySize = 16;
constexpr std::size_t DibHeaderMinSize = 40;
constexpr std::size_t PngHeaderSize = 33;  // signature, then the whole IHDR chunk with its CRC
constexpr int MaxImageCount = 256;
constexpr int MaxImageSide = 1024;
// Smaller than MaxImageSide because the encoder's directory entry has one byte per side, where 0
// stands for 256.
constexpr int MaxEncodedSide = 256;
constexpr std::uint32_t MaxPaletteSize = 256;
constexpr std::uintmax_t MaxFileSize = 4u << 20;
constexpr std::uint16_t IconType = 1;
constexpr std::uint32_t BiRgb = 0;
constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Callers check that the bytes exist before reading them.
std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The casts come before the shifts so that a top byte of 0x80 or more is shifted as an unsigned
  // value.
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// PNG stores its numbers with the high byte first, unlike the directory and the DIB header.
std::uint32_t GetBigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 |
         static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::size_t RowStride(int width, int bitCount) {
  // Rounds a row up to whole 32-bit words, as DIB rows are padded: 17 pixels at 1 bit give 48 / 32
  // = 1 word, 4 bytes, and 33 pixels give 64 / 32 = 2 words, 8 bytes.
  return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
}

// Where the parts of a checked DIB image lie within its bytes.
struct DibLayout {
  int Width = 0;
  int Height = 0;
  int BitCount = 0;
  std::size_t PaletteOffset = 0;
  // Counted in entries of 4 bytes, while the offsets and strides here are in bytes from the start
  // of the image data.
  std::size_t PaletteSize = 0;
  std::size_t XorOffset = 0;
  std::size_t XorStride = 0;
  std::size_t AndOffset = 0;
  std::size_t AndStride = 0;
};

bool IsPng(std::span<const std::uint8_t> data) {
  return data.size() >= PngSignature.size() &&
         std::equal(PngSignature.begin(), PngSignature.end(), data.begin());
}

bool ValidSide(std::uint32_t side) {
  return side >= 1 && side <= MaxImageSide;
}

// Checks the header fields before computing with them: the limits on sides and palette keep the
// offsets small, so the sums below cannot wrap. Bytes left over after the AND mask are accepted.
std::optional<DibLayout> ParseDib(std::span<const std::uint8_t> data) {
  if (data.size() < DibHeaderMinSize) return std::nullopt;
  const std::uint32_t headerSize = Get32(data, 0);
  const auto width = static_cast<std::int32_t>(Get32(data, 4));
  const auto doubledHeight = static_cast<std::int32_t>(Get32(data, 8));
  const std::uint16_t planes = Get16(data, 12);
  const std::uint16_t bitCount = Get16(data, 14);
  const std::uint32_t compression = Get32(data, 16);
  const std::uint32_t colorsUsed = Get32(data, 32);
  if (headerSize < DibHeaderMinSize || headerSize > data.size()) return std::nullopt;
  // The height counts the XOR rows and the AND rows; bottom-up rows only.
  if (width < 1 || width > MaxImageSide) return std::nullopt;
  // An icon of 32 rows stores 64 here. The lower bound also refuses negative heights, which mark
  // top-down rows.
  if (doubledHeight < 2 || doubledHeight > 2 * MaxImageSide || doubledHeight % 2 != 0)
    return std::nullopt;
  if (planes != 1 || compression != BiRgb) return std::nullopt;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    return std::nullopt;
  if (colorsUsed > MaxPaletteSize) return std::nullopt;

  DibLayout layout;
  layout.Width = width;
  layout.Height = doubledHeight / 2;
  layout.BitCount = bitCount;
  // The header's own size is used rather than 40, so a longer header is stepped over.
  layout.PaletteOffset = headerSize;
  // A colour table may also precede true-colour bits; Windows skips biClrUsed entries then.
  layout.PaletteSize = colorsUsed != 0 ? colorsUsed : bitCount <= 8 ? 1u << bitCount : 0;
  // For 32 x 32 at 4 bits with a 40-byte header and 16 palette entries, the XOR rows start at 40 +
  // 64 = 104 with a stride of 16, the AND rows at 104 + 512 = 616 with a stride of 4, and the data
  // must hold 744 bytes.
  layout.XorOffset = layout.PaletteOffset + layout.PaletteSize * 4;
  layout.XorStride = RowStride(width, bitCount);
  layout.AndOffset = layout.XorOffset + layout.XorStride * layout.Height;
  layout.AndStride = RowStride(width, 1);
  if (layout.AndOffset + layout.AndStride * layout.Height > data.size()) return std::nullopt;
  return layout;
}

struct PngSize {
  int Width = 0;
  int Height = 0;
};

// The pairs of bit depth and colour type that the PNG standard allows; palette images (type 3)
// stop at 8 bits.
bool ValidPngFormat(std::uint8_t depth, std::uint8_t colorType) {
  switch (colorType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Looks at the signature and the IHDR fields alone. The CRC and the chunks after it are not
// examined, so a PNG accepted here may still fail to decode.
std::optional<PngSize> ParsePng(std::span<const std::uint8_t> data) {
  if (data.size() < PngHeaderSize || !IsPng(data)) return std::nullopt;
  static constexpr std::array<std::uint8_t, 4> Ihdr = {'I', 'H', 'D', 'R'};
  // The first chunk must be IHDR: its length 13 lies at offset 8, its type at 12, and the fields
  // read below start at 16.
  if (GetBigEndian32(data, 8) != 13 || !std::equal(Ihdr.begin(), Ihdr.end(), data.begin() + 12))
    return std::nullopt;
  const std::uint32_t width = GetBigEndian32(data, 16);
  const std::uint32_t height = GetBigEndian32(data, 20);
  if (!ValidSide(width) || !ValidSide(height)) return std::nullopt;
  if (!ValidPngFormat(data[24], data[25])) return std::nullopt;
  // Compression and filter method 0; interlace none or Adam7.
  if (data[26] != 0 || data[27] != 0 || data[28] > 1) return std::nullopt;
  return PngSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<IconImage> ParseImage(std::span<const std::uint8_t> data) {
  IconImage image;
  // The signature decides the branch, so data that begins as a PNG but has a bad header is refused
  // and not tried as a DIB.
  if (IsPng(data)) {
    const auto size = ParsePng(data);
    if (!size) return std::nullopt;
    image.Width = size->Width;
    image.Height = size->Height;
    image.BitCount = 32;
    image.Png = true;
  } else {
    const auto layout = ParseDib(data);
    if (!layout) return std::nullopt;
    image.Width = layout->Width;
    image.Height = layout->Height;
    image.BitCount = layout->BitCount;
  }
  image.Data.assign(data.begin(), data.end());
  return image;
}

std::uint32_t Bgr(const std::uint8_t* p) {
  // DIB pixels and palette entries hold blue first. The top byte stays 0, which lets the caller
  // put the alpha there.
  return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

int LargerSide(const IconImage& image) {
  return std::max(image.Width, image.Height);
}

int Colours(const IconImage& image) {
  return image.Png ? 32 : image.BitCount;
}

}  // namespace

std::optional<std::vector<IconImage>> ReadIconFile(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < DirectoryHeaderSize) return std::nullopt;
  if (Get16(bytes, 0) != 0 || Get16(bytes, 2) != IconType) return std::nullopt;
  const int count = Get16(bytes, 4);
  if (count < 1 || count > MaxImageCount) return std::nullopt;
  // With 3 images the directory ends at 6 + 48 = 54, and no image may start before that.
  const std::size_t directoryEnd = DirectoryHeaderSize + DirectoryEntrySize * count;
  if (directoryEnd > bytes.size()) return std::nullopt;

  struct Extent {
    std::uint64_t Offset;
    std::uint64_t Size;
  };
  std::vector<Extent> extents;
  for (int i = 0; i < count; ++i) {
    const std::size_t entry = DirectoryHeaderSize + DirectoryEntrySize * i;
    // Kept in 64 bits so that the sum of two 32-bit values from the file cannot wrap past the
    // bounds test.
    const std::uint64_t size = Get32(bytes, entry + 8);
    const std::uint64_t offset = Get32(bytes, entry + 12);
    if (size == 0 || offset < directoryEnd || offset + size > bytes.size()) return std::nullopt;
    extents.push_back({offset, size});
  }
  // Images sharing bytes would let a small file claim hundreds of copies of itself.
  std::vector<Extent> sorted = extents;
  // A copy is sorted so that the images keep their directory order. Once sorted by offset,
  // comparing neighbours is enough to find an overlap, and two entries with the same offset fail
  // because sizes are not zero.
  std::sort(sorted.begin(), sorted.end(),
            [](const Extent& a, const Extent& b) { return a.Offset < b.Offset; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].Offset < sorted[i - 1].Offset + sorted[i - 1].Size) return std::nullopt;
  }

  std::vector<IconImage> images;
  for (const Extent& extent : extents) {
    auto image = ParseImage(bytes.subspan(extent.Offset, extent.Size));
    if (!image) return std::nullopt;
    images.push_back(std::move(*image));
  }
  return images;
}

std::optional<std::vector<IconImage>> LoadIconFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The limit is tested before the buffer is allocated, so the file's size cannot ask for more
  // than 4 MiB and one byte.
  if (error || size > MaxFileSize) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // One byte more than expected shows a file that grew since its size was asked.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Asking for the extra byte makes a normal read end at end-of-file with the stream failed, so
  // the test is on bad() and the count. A file that shrank or grew gives a count other than size.
  if (file.bad() || static_cast<std::uintmax_t>(file.gcount()) != size) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(size));
  return ReadIconFile(bytes);
}

const IconImage& ChooseImage(const std::vector<IconImage>& images, int size) {
  // Distance ranks exact first, then larger ones nearest first, then smaller ones nearest first.
  auto rank = [size](const IconImage& image) {
    const int side = LargerSide(image);
    if (side == size) return std::pair{0, 0};
    if (side > size) return std::pair{1, side - size};
    return std::pair{2, size - side};
  };
  // The result refers to an element of images, so the caller must keep the vector alive and
  // unchanged while using it.
  const IconImage* best = &images.front();
  for (const IconImage& image : images) {
    const auto imageRank = rank(image);
    const auto bestRank = rank(*best);
    if (imageRank < bestRank || (imageRank == bestRank && Colours(image) > Colours(*best)))
      best = &image;
  }
  return *best;
}

std::optional<ui::Picture> DecodeImage(const IconImage& image) {
  if (image.Png || IsPng(image.Data)) return std::nullopt;
  // The layout comes from parsing Data again, not from the image's Width, Height and BitCount, so
  // the offsets match the bytes that are read.
  const auto layout = ParseDib(image.Data);
  if (!layout) return std::nullopt;
  const std::uint8_t* data = image.Data.data();
  const int width = layout->Width;
  const int height = layout->Height;

  // One nonzero alpha byte makes the alpha channel count for the whole image. A 32-bit image whose
  // alpha is zero throughout takes its transparency from the AND mask, or it would vanish
  // entirely.
  bool useAlpha = false;
  if (layout->BitCount == 32) {
    for (int row = 0; row < height && !useAlpha; ++row) {
      const std::uint8_t* p = data + layout->XorOffset + row * layout->XorStride;
      for (int x = 0; x < width && !useAlpha; ++x) useAlpha = p[x * 4 + 3] != 0;
    }
  }

  ui::Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up: in a picture 32 high, y 0 is row 31.
    const int row = height - 1 - y;
    const std::uint8_t* xorRow = data + layout->XorOffset + row * layout->XorStride;
    const std::uint8_t* andRow = data + layout->AndOffset + row * layout->AndStride;
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb = 0;
      std::uint32_t alpha = 0;
      std::size_t index = 0;
      switch (layout->BitCount) {
        case 1:
          // The leftmost pixel is the highest bit: x 10 is in byte 1, shifted right by 5.
          index = xorRow[x / 8] >> (7 - x % 8) & 1;
          break;
        case 4:
          index = xorRow[x / 2] >> (x % 2 == 0 ? 4 : 0) & 0xF;
          break;
        case 8:
          index = xorRow[x];
          break;
        case 24:
          rgb = Bgr(xorRow + x * 3);
          break;
        default:
          rgb = Bgr(xorRow + x * 4);
          alpha = xorRow[x * 4 + 3];
          break;
      }
      // A file may declare fewer colours than its bit depth can index. An index past the palette
      // stays black instead of reading beyond it.
      if (layout->BitCount <= 8 && index < layout->PaletteSize)
        rgb = Bgr(data + layout->PaletteOffset + index * 4);
      if (!useAlpha) {
        // Transparent pixels keep their colour, so that fully transparent images survive.
        const bool transparent = (andRow[x / 8] >> (7 - x % 8) & 1) != 0;
        alpha = transparent ? 0 : 0xFF;
      }
      picture.At(x, y) = alpha << 24 | rgb;
    }
  }
  return picture;
}

std::vector<std::uint8_t> EncodeIconFile(const std::vector<ui::Picture>& pictures) {
  if (pictures.empty() || pictures.size() > MaxImageCount) return {};
  for (const ui::Picture& picture : pictures) {
    if (picture.Width < 1 || picture.Width > MaxEncodedSide || picture.Height < 1 ||
        picture.Height > MaxEncodedSide ||
        picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * picture.Height)
      return {};
  }

  // The DIBs are built before the directory because its entries need their sizes and offsets.
  std::vector<std::vector<std::uint8_t>> dibs;
  for (const ui::Picture& picture : pictures) {
    const std::size_t xorStride = RowStride(picture.Width, 32);
    const std::size_t andStride = RowStride(picture.Width, 1);
    std::vector<std::uint8_t> dib;
    Put32(dib, DibHeaderMinSize);
    Put32(dib, static_cast<std::uint32_t>(picture.Width));
    // Doubled to count the XOR and AND rows together, as ParseDib reads it.
    Put32(dib, static_cast<std::uint32_t>(picture.Height) * 2);
    Put16(dib, 1);
    Put16(dib, 32);
    Put32(dib, BiRgb);
    Put32(dib, static_cast<std::uint32_t>((xorStride + andStride) * picture.Height));
    for (int i = 0; i < 4; ++i) Put32(dib, 0);  // resolution and palette use
    for (int row = picture.Height - 1; row >= 0; --row) {
      for (int x = 0; x < picture.Width; ++x) {
        const std::uint32_t argb = picture.At(x, row);
        dib.push_back(static_cast<std::uint8_t>(argb));
        dib.push_back(static_cast<std::uint8_t>(argb >> 8));
        dib.push_back(static_cast<std::uint8_t>(argb >> 16));
        dib.push_back(static_cast<std::uint8_t>(argb >> 24));
      }
    }
    // The mask repeats the alpha 0 pixels. It matters for a fully transparent picture, whose zero
    // alpha makes DecodeImage go by the mask.
    for (int row = picture.Height - 1; row >= 0; --row) {
      std::vector<std::uint8_t> mask(andStride, 0);
      for (int x = 0; x < picture.Width; ++x) {
        // Pixel 10 sets 0x80 >> 2 = 0x20 in byte 1, the bit DecodeImage tests.
        if (picture.At(x, row) >> 24 == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
      }
      dib.insert(dib.end(), mask.begin(), mask.end());
    }
    dibs.push_back(std::move(dib));
  }

  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, IconType);
  Put16(out, static_cast<std::uint32_t>(pictures.size()));
  // The first image follows the directory, at 6 + 32 = 38 for two pictures. The DIBs must be
  // appended below in the same order as their entries.
  std::size_t offset = DirectoryHeaderSize + DirectoryEntrySize * pictures.size();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // A side of 256 does not fit the entry's byte and is written as 0.
    out.push_back(static_cast<std::uint8_t>(pictures[i].Width % 256));
    out.push_back(static_cast<std::uint8_t>(pictures[i].Height % 256));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(dibs[i].size()));
    Put32(out, static_cast<std::uint32_t>(offset));
    offset += dibs[i].size();
  }
  for (const auto& dib : dibs) out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

}  // namespace skins
