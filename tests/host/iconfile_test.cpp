/*
 * Tests the reading, choosing, decoding, writing and loading of icon files against bytes built by
 * hand. The helpers build single images, IconOf wraps them in a directory, and ReadIconFile turns
 * the file into IconImage values or rejects it as a whole. DecodeImage then gives the pixels of an
 * image that is not a PNG, and the encoder tests send pictures through EncodeIconFile and back
 * along the same path. Expected pixels are written as alpha, red, green, blue with the top row
 * first, while the bytes in the file run blue, green, red with the bottom row first.
 */
#include "skins/iconfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using skins::IconImage;

// Little-endian, as icon files and bitmap headers store their numbers. Bits above the lowest 16
// are dropped.
void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, which keeps the whole value little-endian: 40 becomes 28 00 00 00 in
// hexadecimal.
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Overwrites four existing bytes without a bounds check, so at + 3 must lie inside the vector.
void Set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// PNG stores its numbers with the highest byte first, unlike the rest of an icon file. The four
// bytes must already exist.
void SetBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A BITMAPINFOHEADER of an icon image: the height counts the XOR and the AND rows.
Bytes DibHeader(int width, int height, int bitCount, std::uint32_t colorsUsed = 0) {
  Bytes out;
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height * 2));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bitCount));
  // Compression 0 is BI_RGB, which allows the image size in the next field to stay 0. The two
  // fields after that are the resolution.
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, colorsUsed);
  Put32(out, 0);
  return out;
}

// An icon file whose directory entries all claim 16 x 16; the reader goes by the images.
Bytes IconOf(const std::vector<Bytes>& images) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // The image data starts after the 6-byte file header and 16 bytes for each entry: at 22 for one
  // image, at 38 for two.
  std::size_t offset = 6 + 16 * images.size();
  for (const Bytes& image : images) {
    // Width, height, colour count and a reserved byte, followed by 1 plane and 32 bits. The same
    // claim is made for each image, whatever it really holds, so a test that gets the true size
    // back proves that it was not taken from here.
    out.insert(out.end(), {16, 16, 0, 0});
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(image.size()));
    Put32(out, static_cast<std::uint32_t>(offset));
    offset += image.size();
  }
  // The images must follow in entry order and without gaps, because the offsets above were summed
  // up that way.
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// 3 x 2, one bit a pixel, black and white; the bottom right pixel is transparent.
const Bytes OneBitDib = {
    0x28, 0, 0, 0, 0x03, 0,    0,    0,  // header size 40, width 3
    0x04, 0, 0, 0, 0x01, 0,    0x01, 0,  // height 2 x 2, 1 plane, 1 bit
    0,    0, 0, 0, 0x10, 0,    0,    0,  // BI_RGB, 16 bytes of pixels
    0,    0, 0, 0, 0,    0,    0,    0,  // resolution
    0,    0, 0, 0, 0,    0,    0,    0,  // colours used and important: all
    0,    0, 0, 0, 0xFF, 0xFF, 0xFF, 0,  // palette: black, white
    0x40, 0, 0, 0, 0xA0, 0,    0,    0,  // XOR, bottom row first: B W B, W B W
    0x20, 0, 0, 0, 0x00, 0,    0,    0,  // AND: the bottom right pixel
};

// 3 x 2, four bits a pixel with a palette of only 3 colours: blue, green, red.
Bytes FourBitDib() {
  // Each row is padded to four bytes. The first one is the bottom row: 0x02, 0x10 holds the
  // indexes 0, 2, 1, which are blue, red, green. The mask byte 0x20 then makes the third pixel,
  // the green one, transparent while its colour is kept, giving 0x0000FF00.
  return Concat({DibHeader(3, 2, 4, 3),
                 {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0},
                 {0x02, 0x10, 0, 0, 0x21, 0x00, 0, 0},
                 {0x20, 0, 0, 0, 0x00, 0, 0, 0}});
}

// 2 x 2, eight bits a pixel with all 256 palette entries: entry i is red 255 - i, blue i.
Bytes EightBitDib() {
  Bytes palette;
  for (int i = 0; i < 256; ++i)
    palette.insert(palette.end(), {std::uint8_t(i), 0, std::uint8_t(255 - i), 0});
  // The bottom row holds the entries 7 and 128, the top row 0 and 255. Entry 7 has red 248 and
  // blue 7 and so decodes to 0xFFF80007. The final eight bytes are an empty mask of two rows,
  // which leaves the pixels opaque.
  return Concat({DibHeader(2, 2, 8), palette, {7, 128, 0, 0, 0, 255, 0, 0}, Bytes(8, 0)});
}

Bytes TwentyFourBitDib() {
  // Two pixels take six bytes, so each row carries two bytes of padding. The first three bytes, 01
  // 02 03, are the blue, green and red of the bottom left pixel, 0xFF030201.
  return Concat(
      {DibHeader(2, 2, 24),
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0},
       Bytes(8, 0)});
}

// 2 x 2 with straight alpha; the AND mask calls every pixel transparent and is overruled.
Bytes ThirtyTwoBitDib() {
  // The fourth byte of a pixel is its alpha. 4, 5, 6, 0x80 becomes 0x80060504, and only 7, 8, 9, 0
  // comes out transparent, although 0xC0 masks both pixels of each row.
  return Concat({DibHeader(2, 2, 32),
                 {1, 2, 3, 0xFF, 4, 5, 6, 0x80, 7, 8, 9, 0, 10, 11, 12, 0xFF},
                 {0xC0, 0, 0, 0, 0xC0, 0, 0, 0}});
}

// A PNG stream as far as the IHDR chunk (with its true CRC) and an IEND.
Bytes PngImage(std::uint32_t side) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Makes room for the width at 16 and the height at 20, right behind the chunk type.
  out.resize(out.size() + 8);
  SetBigEndian32(out, 16, side);
  SetBigEndian32(out, 20, side);
  // Bit depth 8, colour type 6 (red, green, blue, alpha), then compression, filter and interlace
  // method, each 0.
  out.insert(out.end(), {8, 6, 0, 0, 0});
  // The checksum covers the width and height, so it differs for each side. Only the sides 1 and 48
  // have one here; a test that needs another side has to add its value.
  const std::uint32_t crc = side == 1 ? 0x1F15C489 : side == 48 ? 0x5702F987 : 0;
  // The vector must grow first, because the next line finds the checksum's place by counting back
  // from the new end.
  out.resize(out.size() + 4);
  SetBigEndian32(out, out.size() - 4, crc);
  out.insert(out.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
  return out;
}

// A failed decode gives an empty list, which differs from the non-empty pixels the callers expect,
// so they need no check of their own.
std::vector<std::uint32_t> Decoded(const IconImage& image) {
  const auto picture = skins::DecodeImage(image);
  if (!picture) return {};
  EXPECT_EQ(picture->Pixels.size(), static_cast<std::size_t>(image.Width) * image.Height);
  return picture->Pixels;
}

// The expected pixels were worked out from the bytes by hand. In the 1-bit image the bottom row
// 0x40 has the bits 0, 1, 0, so black, white, black; the mask 0x20 hits the third pixel, which
// becomes 0x00000000 while the others get alpha 0xFF.
TEST(IconFileRead, HandBuiltImagesOfEveryDepthDecode) {
  struct Case {
    const char* Name;
    Bytes Dib;
    int Width, Height, BitCount;
    std::vector<std::uint32_t> Pixels;
  };
  const Case cases[] = {
      {"1 bit",
       OneBitDib,
       3,
       2,
       1,
       {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0x00000000}},
      {"4 bit",
       FourBitDib(),
       3,
       2,
       4,
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0x0000FF00}},
      {"8 bit", EightBitDib(), 2, 2, 8, {0xFFFF0000, 0xFF0000FF, 0xFFF80007, 0xFF7F0080}},
      {"24 bit", TwentyFourBitDib(), 2, 2, 24, {0xFF302010, 0xFF605040, 0xFF030201, 0xFF060504}},
      {"32 bit", ThirtyTwoBitDib(), 2, 2, 32, {0x00090807, 0xFF0C0B0A, 0xFF030201, 0x80060504}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto images = skins::ReadIconFile(IconOf({c.Dib}));
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images->size(), 1u);
    const IconImage& image = images->front();
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    EXPECT_EQ(image.BitCount, c.BitCount);
    EXPECT_FALSE(image.Png);
    // The data is the complete image with header, palette, pixels and mask, byte for byte as
    // stored in the file.
    EXPECT_EQ(image.Data, c.Dib);
    EXPECT_EQ(Decoded(image), c.Pixels);
  }
}

// When the alpha byte of every pixel is 0, the mask decides instead. 0x40 marks the second pixel,
// so the first becomes opaque and the second stays at alpha 0. One pixel with alpha above 0 would
// turn this round and overrule the mask, as in ThirtyTwoBitDib.
TEST(IconFileRead, ThirtyTwoBitsWithoutAnyAlphaTakeTheMask) {
  const Bytes dib = Concat({DibHeader(2, 1, 32), {1, 2, 3, 0, 4, 5, 6, 0}, {0x40, 0, 0, 0}});
  const auto images = skins::ReadIconFile(IconOf({dib}));
  ASSERT_TRUE(images.has_value());
  EXPECT_EQ(Decoded(images->front()), (std::vector<std::uint32_t>{0xFF030201, 0x00060504}));
}

TEST(IconFileRead, LargerHeadersAndTrailingBytesAreAccepted) {
  // A BITMAPV5HEADER-sized header; the pixels follow it.
  Bytes header = DibHeader(1, 1, 24);
  // The palette or pixels must be looked for behind the size given in the header. A reader that
  // assumed 40 bytes would decode the zeros of the longer header.
  Set32(header, 0, 124);
  header.resize(124, 0);
  // Two spare bytes end the image inside its entry, and five more follow the file's last image
  // below. Neither makes the file malformed.
  const Bytes dib = Concat({header, {0x11, 0x22, 0x33, 0}, {0, 0, 0, 0}, {0xEE, 0xEE}});
  const auto images = skins::ReadIconFile(Concat({IconOf({dib}), Bytes(5, 0xAB)}));
  ASSERT_TRUE(images.has_value());
  EXPECT_EQ(Decoded(images->front()), std::vector<std::uint32_t>{0xFF332211});
}

TEST(IconFileRead, PngImagesAreCheckedButLeftToWindows) {
  const Bytes png = PngImage(1);
  // One file may mix both kinds of image, and the PNG is told apart by its contents, since the
  // directory entries look alike.
  const auto images = skins::ReadIconFile(IconOf({OneBitDib, png}));
  ASSERT_TRUE(images.has_value());
  ASSERT_EQ(images->size(), 2u);
  const IconImage& image = (*images)[1];
  EXPECT_TRUE(image.Png);
  EXPECT_EQ(image.Width, 1);
  EXPECT_EQ(image.Height, 1);
  EXPECT_EQ(image.BitCount, 32);
  // The stream is kept unchanged, so that it can be handed on as it is; DecodeImage gives no
  // picture for it.
  EXPECT_EQ(image.Data, png);
  EXPECT_FALSE(skins::DecodeImage(image).has_value());
}

// Each case damages one thing in a file that reads well. In the bitmap file the header starts at
// 22, with the width at 26, the height at 30, the planes at 34, the bit count at 36, the
// compression at 38 and the colours used at 54. In the PNG file the signature ends at 29, the
// chunk type is at 34, the width at 38, the height at 42, the bit depth at 46 and the interlace
// method at 50.
TEST(IconFileRead, MalformedFilesAreNotIconFiles) {
  // Offsets in a file of one image: the entry at 6 (size at 14, offset at 18), the image at 22.
  const Bytes dib = IconOf({ThirtyTwoBitDib()});
  const Bytes png = IconOf({PngImage(1)});
  // The undamaged files must be accepted, or the refusals below would prove nothing about the
  // damage.
  ASSERT_TRUE(skins::ReadIconFile(dib).has_value());
  ASSERT_TRUE(skins::ReadIconFile(png).has_value());
  // Works on a copy, so the changes do not add up from case to case.
  auto broken = [](const Bytes& good, const std::function<void(Bytes&)>& change) {
    Bytes bytes = good;
    change(bytes);
    return bytes;
  };
  // The bitmap file has 86 bytes, 64 of them the image. A size of 86 - 21 = 65 therefore runs one
  // byte past the end, and 86 - 23 = 63 leaves the pixels and mask one byte short. The offset
  // 0xFFFFFFF0 plus 22 would wrap to 6 in 32 bits, so a check on such a sum would let it pass. A
  // doubled height of 6 means three rows, which need 40 + 24 + 12 = 76 bytes.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"truncated header", broken(dib, [](Bytes& b) { b.resize(5); })},
      {"only a header", broken(dib, [](Bytes& b) { b.resize(6); })},
      {"reserved not 0", broken(dib, [](Bytes& b) { b[0] = 1; })},
      {"type 2 (cursor)", broken(dib, [](Bytes& b) { b[2] = 2; })},
      {"type 0", broken(dib, [](Bytes& b) { b[2] = 0; })},
      {"count 0", broken(dib, [](Bytes& b) { b[4] = 0; })},
      {"count past the file", broken(dib, [](Bytes& b) { b[4] = 10; })},
      {"offset outside the file", broken(dib, [](Bytes& b) { Set32(b, 18, b.size() + 10); })},
      {"size past the file end", broken(dib, [](Bytes& b) { Set32(b, 14, b.size() - 21); })},
      {"offset + size wraps 32 bits", broken(dib, [](Bytes& b) { Set32(b, 14, 0xFFFFFFF0); })},
      {"offset near 4 GiB", broken(dib, [](Bytes& b) { Set32(b, 18, 0xFFFFFFF0); })},
      {"offset inside the directory", broken(dib, [](Bytes& b) { Set32(b, 18, 0); })},
      {"size 0", broken(dib, [](Bytes& b) { Set32(b, 14, 0); })},
      {"header size 12", broken(dib, [](Bytes& b) { Set32(b, 22, 12); })},
      {"header size past the image", broken(dib, [](Bytes& b) { Set32(b, 22, 1000); })},
      {"width 0", broken(dib, [](Bytes& b) { Set32(b, 26, 0); })},
      {"width negative",
       broken(dib, [](Bytes& b) { Set32(b, 26, static_cast<std::uint32_t>(-2)); })},
      {"width 5000", broken(dib, [](Bytes& b) { Set32(b, 26, 5000); })},
      {"height 0", broken(dib, [](Bytes& b) { Set32(b, 30, 0); })},
      {"height odd", broken(dib, [](Bytes& b) { Set32(b, 30, 3); })},
      {"height negative (top-down)",
       broken(dib, [](Bytes& b) { Set32(b, 30, static_cast<std::uint32_t>(-4)); })},
      {"planes 2", broken(dib, [](Bytes& b) { b[34] = 2; })},
      {"bit count 7", broken(dib, [](Bytes& b) { b[36] = 7; })},
      {"bit count 16", broken(dib, [](Bytes& b) { b[36] = 16; })},
      {"compression 1 (RLE8)", broken(dib, [](Bytes& b) { b[38] = 1; })},
      {"compression 3 (bit fields)", broken(dib, [](Bytes& b) { b[38] = 3; })},
      {"palette of 257 colours", broken(dib, [](Bytes& b) { Set32(b, 54, 257); })},
      {"pixels run past the entry", broken(dib, [](Bytes& b) { Set32(b, 14, b.size() - 23); })},
      {"one more row than the bytes", broken(dib, [](Bytes& b) { Set32(b, 30, 6); })},
      {"broken PNG signature", broken(png, [](Bytes& b) { b[29] = 0; })},
      {"PNG without IHDR first", broken(png, [](Bytes& b) { b[34] = 'i'; })},
      {"PNG IHDR cut short", broken(png, [](Bytes& b) { Set32(b, 14, 30); })},
      {"PNG width 0", broken(png, [](Bytes& b) { SetBigEndian32(b, 38, 0); })},
      {"PNG height 2000", broken(png, [](Bytes& b) { SetBigEndian32(b, 42, 2000); })},
      {"PNG interlace 2", broken(png, [](Bytes& b) { b[50] = 2; })},
      {"PNG bit depth 3", broken(png, [](Bytes& b) { b[46] = 3; })},
      {"images share bytes", broken(IconOf({ThirtyTwoBitDib(), ThirtyTwoBitDib()}),
                                    [](Bytes& b) { Set32(b, 6 + 16 + 12, 6 + 2 * 16); })},
      {"second image bad", IconOf({ThirtyTwoBitDib(), {1, 2, 3}})},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(skins::ReadIconFile(bytes).has_value());
  }
}

TEST(IconFileRead, AtMost256Images) {
  // The smallest image there is: 1 x 1, 24 bits.
  const Bytes tiny = Concat({DibHeader(1, 1, 24), Bytes(8, 0)});
  const auto images = skins::ReadIconFile(IconOf(std::vector<Bytes>(256, tiny)));
  ASSERT_TRUE(images.has_value());
  EXPECT_EQ(images->size(), 256u);
  // One image more and the whole file is refused; the list is not cut down to 256.
  EXPECT_FALSE(skins::ReadIconFile(IconOf(std::vector<Bytes>(257, tiny))).has_value());
}

TEST(IconFileRead, EveryTruncationIsRejectedAndNoByteChangeCrashes) {
  const Bytes good = IconOf({FourBitDib(), OneBitDib, EightBitDib()});
  // The last image ends exactly at the end of the file, so even a cut of a single byte takes away
  // data that is needed.
  for (std::size_t size = 0; size < good.size(); ++size) {
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(skins::ReadIconFile(cut).has_value()) << "size " << size;
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    // The values cover both ends of a byte and the two sides of its sign bit, which is where sizes
    // and offsets are most likely to tip over.
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      Bytes changed = good;
      changed[at] = value;
      const auto images = skins::ReadIconFile(changed);
      // A changed byte may well leave a valid file, for instance when it only alters a colour.
      // What is required is that an accepted image can also be decoded.
      if (!images) continue;
      for (const IconImage& image : *images) {
        const auto picture = skins::DecodeImage(image);
        // Has to stop the test, because the picture is used in the next lines.
        ASSERT_TRUE(picture.has_value()) << "byte " << at << " = " << int(value);
        EXPECT_EQ(picture->Width, image.Width);
        EXPECT_EQ(picture->Height, image.Height);
      }
    }
  }
}

// DecodeImage checks the data itself and does not count on ReadIconFile having done so. Here the
// data is empty, one byte short of its mask, or a PNG stream passed with the Png flag off, whose
// first bytes are no bitmap header.
TEST(IconFileDecode, MalformedDataGivesNoPicture) {
  IconImage empty;
  EXPECT_FALSE(skins::DecodeImage(empty).has_value());
  IconImage cut{3, 2, 1, false, OneBitDib};
  cut.Data.pop_back();
  EXPECT_FALSE(skins::DecodeImage(cut).has_value());
  IconImage pngBytes{1, 1, 32, false, PngImage(1)};
  EXPECT_FALSE(skins::DecodeImage(pngBytes).has_value());
}

TEST(IconFileChoose, ClosestSizeThenMostColours) {
  // The data stays empty, because the choice depends only on the sides, the bit count and the Png
  // flag.
  auto image = [](int side, int bitCount, bool png = false) {
    return IconImage{side, side, bitCount, png, {}};
  };
  const std::vector<IconImage> images = {
      image(16, 4),  image(16, 32), image(32, 8),       image(48, 32, true),
      image(48, 32), image(24, 24), image(32, 0, true), image(32, 24),
  };
  // Chosen is an index from 0 into the images above. For 30, no image has that side and the next
  // larger is 32, found at 2, 6 and 7 with 8 bits, a PNG and 24 bits; the PNG at 6 wins although
  // its own bit count is 0.
  const struct {
    int Size;
    std::size_t Chosen;
  } cases[] = {
      {16, 1},           // exact, more colours
      {20, 5},           // the smallest larger one
      {24, 5}, {30, 6},  // a PNG counts as 32 bits and beats 8 and 24 bits
      {32, 6}, {40, 3},  // PNG and 32-bit DIB tie: the first
      {64, 3},           // the largest smaller one
      {8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Size);
    // Comparing addresses shows that the result refers into the caller's list, which must
    // therefore outlive it.
    EXPECT_EQ(&skins::ChooseImage(images, c.Size), &images[c.Chosen]);
  }
  // By its larger side the first picture is an exact match for 16. By its smaller side, 8, it
  // would lose to the one of 12.
  const std::vector<IconImage> wide = {IconImage{16, 8, 32, false, {}}, image(12, 32)};
  EXPECT_EQ(&skins::ChooseImage(wide, 16), &wide[0]) << "a picture's larger side counts";
}

ui::Picture Pattern(int width, int height) {
  // Opaque, transparent (with a colour), partial and barely visible pixels in turn.
  static constexpr std::uint32_t Alphas[] = {0xFF, 0x00, 0x80, 0x01, 0xFF, 0xFE};
  ui::Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The product wraps at 32 bits, which is well defined for unsigned numbers, and the shift
      // keeps its upper 24 bits. That spreads the colours and leaves the top byte free for the
      // alpha.
      const std::uint32_t rgb = static_cast<std::uint32_t>(x * 37 + y * 101) * 2654435761u >> 8;
      // Each row starts two places further on in the list, so the alpha values do not line up in
      // columns and a mix-up of rows is noticed.
      picture.At(x, y) = Alphas[(x + 2 * y) % 6] << 24 | rgb;
    }
  }
  return picture;
}

// Comparing the pixels after a full round trip also covers row order, channel order and the colour
// of pixels with alpha 0.
TEST(IconFileEncode, RoundTripAtTheTraySizes) {
  const int sides[] = {16, 20, 24, 32, 48};
  std::vector<ui::Picture> pictures;
  for (int side : sides) pictures.push_back(Pattern(side, side));
  const auto images = skins::ReadIconFile(skins::EncodeIconFile(pictures));
  ASSERT_TRUE(images.has_value());
  ASSERT_EQ(images->size(), pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(sides[i]);
    const IconImage& image = (*images)[i];
    EXPECT_EQ(image.Width, sides[i]);
    EXPECT_EQ(image.Height, sides[i]);
    EXPECT_EQ(image.BitCount, 32);
    EXPECT_EQ(Decoded(image), pictures[i].Pixels);
  }
}

TEST(IconFileEncode, OddShapesAndTheLargestSide) {
  const std::vector<ui::Picture> pictures = {Pattern(7, 3), Pattern(1, 1), Pattern(256, 256)};
  const Bytes file = skins::EncodeIconFile(pictures);
  // The third entry starts at 6 + 2 * 16 = 38 with one byte each for width and height, and a byte
  // ends at 255. The true size is read back from the image header below.
  EXPECT_EQ(file[6 + 2 * 16], 0) << "256 is written as 0 in the directory";
  EXPECT_EQ(file[6 + 2 * 16 + 1], 0);
  const auto images = skins::ReadIconFile(file);
  ASSERT_TRUE(images.has_value());
  ASSERT_EQ(images->size(), 3u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ((*images)[i].Width, pictures[i].Width);
    EXPECT_EQ((*images)[i].Height, pictures[i].Height);
    EXPECT_EQ(Decoded((*images)[i]), pictures[i].Pixels);
  }
}

TEST(IconFileEncode, MaskMarksOnlyAlphaZeroAndPartialAlphaStaysStraight) {
  ui::Picture picture(3, 1);
  picture.Pixels = {0x80112233, 0x01445566, 0x00778899};
  const auto images = skins::ReadIconFile(skins::EncodeIconFile({picture}));
  ASSERT_TRUE(images.has_value());
  const Bytes& dib = images->front().Data;
  // 40 bytes of header, three pixels of 4 bytes, and one mask row of 3 bits padded to 4 bytes.
  ASSERT_EQ(dib.size(), 40u + 12 + 4);
  EXPECT_EQ(Bytes(dib.begin() + 40, dib.begin() + 44), (Bytes{0x33, 0x22, 0x11, 0x80}))
      << "colours are not premultiplied";
  // The mask starts at 40 + 12 = 52 and its highest bit is the leftmost pixel, so 0x20 is the
  // third one. The second pixel, with alpha 1, must stay unmasked.
  EXPECT_EQ(dib[52], 0x20) << "only the alpha 0 pixel is masked";
  EXPECT_EQ(Decoded(images->front()), picture.Pixels);
}

// With alpha 0 everywhere the reader falls back on the mask, as for a bitmap without alpha. Only
// because the encoder masks these pixels do they come back transparent; with an empty mask they
// would turn opaque.
TEST(IconFileEncode, FullyTransparentPictureSurvives) {
  ui::Picture picture(2, 2);
  picture.Pixels = {0x00FFFFFF, 0x00000000, 0x00123456, 0x00ABCDEF};
  const auto images = skins::ReadIconFile(skins::EncodeIconFile({picture}));
  ASSERT_TRUE(images.has_value());
  EXPECT_EQ(Decoded(images->front()), picture.Pixels);
}

TEST(IconFileEncode, PicturesOutOfRangeGiveNoFile) {
  ui::Picture mismatched(4, 4);
  // The picture still says 4 x 4 but now holds 15 pixels.
  mismatched.Pixels.pop_back();
  // One unfit picture spoils the whole file, as the good 16 x 16 picture before the one 257 wide
  // shows. The other cases are an empty list, a default picture, a height of 257, the wrong pixel
  // count and one picture more than the 256 allowed.
  const std::vector<std::vector<ui::Picture>> cases = {
      {},
      {ui::Picture()},
      {Pattern(16, 16), Pattern(257, 16)},
      {Pattern(16, 257)},
      {mismatched},
      std::vector<ui::Picture>(257, Pattern(1, 1)),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(skins::EncodeIconFile(cases[i]).empty()) << "case " << i;
  }
}

class IconFileLoad : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const auto path = folder.Path() / name;
    // The stream is a temporary that closes at the end of this statement, so the file is
    // completely written before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  fakes::TempFolder folder;
};

TEST_F(IconFileLoad, ReadsAGoodFileAndRefusesTheRest) {
  const Bytes good = skins::EncodeIconFile({Pattern(16, 16)});
  const auto images = skins::LoadIconFile(Write("good.ico", good));
  ASSERT_TRUE(images.has_value());
  EXPECT_EQ(images->front().Width, 16);
  EXPECT_FALSE(skins::LoadIconFile(folder.Path() / "missing.ico").has_value());
  // A path that exists but is a folder has to give no value, just like a missing file.
  EXPECT_FALSE(skins::LoadIconFile(folder.Path()).has_value()) << "a folder";
  EXPECT_FALSE(skins::LoadIconFile(Write("text.ico", {'h', 'e', 'l', 'l', 'o'})).has_value());
  EXPECT_FALSE(skins::LoadIconFile(Write("empty.ico", {})).has_value());
}

TEST_F(IconFileLoad, FourMebibytesAtMost) {
  Bytes file = skins::EncodeIconFile({Pattern(16, 16)});
  // 4 << 20 is 4194304 bytes. The added zeros lie behind the last image, where the reader accepts
  // them, so only the length of the file changes.
  file.resize(4 << 20, 0);
  EXPECT_TRUE(skins::LoadIconFile(Write("limit.ico", file)).has_value());
  file.push_back(0);
  // The same bytes still pass as an icon in memory, so the refusal below comes from the size limit
  // of LoadIconFile and not from the contents.
  ASSERT_TRUE(skins::ReadIconFile(file).has_value());
  EXPECT_FALSE(skins::LoadIconFile(Write("over.ico", file)).has_value());
}

}  // namespace
