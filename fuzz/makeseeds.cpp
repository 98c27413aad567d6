// Writes the seed corpus of the fuzz targets: makeseeds <folder>, giving <folder>/settings,
// <folder>/language and <folder>/iconfile. The seeds are small, well-formed files and a few
// damaged ones near the edges the readers check, for the fuzzer to start from.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "skins/iconfile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Missing parent folders are made first, so callers may name subfolders that do not exist yet. A
// failure ends the program with status 1, leaving callers no error to handle.
void Write(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "makeseeds: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

void WriteText(const fs::path& path, std::string_view text) {
  Write(path, Bytes(text.begin(), text.end()));
}

// Low byte first, as icon files and DIBs store numbers: 0x1234 gives 34 12. Bits above the low 16
// are dropped.
void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// PNG stores its numbers high byte first, so the chunk and checksum code uses this instead of
// Put32.
void PutBigEndian32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

Bytes RecordBytes(const TSettings& settings) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&settings);
  return Bytes(p, p + sizeof settings);
}

void SettingsSeeds(const fs::path& folder) {
  // Zeroed first so that bytes the defaults leave alone are the same on every run.
  std::memset(&Settings, 0, sizeof Settings);
  SetDefaultSettings();
  const Bytes defaults = RecordBytes(Settings);
  Write(folder / "default.ini", defaults);
  // One byte short of a whole record, which must give the defaults; long.ini below has 512 bytes
  // too many and still loads.
  Write(folder / "short.ini", Bytes(defaults.begin(), defaults.end() - 1));
  Bytes longer = defaults;
  longer.insert(longer.end(), 512, 0xEE);
  Write(folder / "long.ini", longer);

  // Every field at or past its edge: clamped values out of range, string lengths above the
  // capacity, tails and fill bytes full of leftovers.
  TSettings damaged = Settings;
  // The accepted ranges are 0 to 4, 0 to 10 and 1 to 3, so these three values make the clamp fall
  // back to 0, 5 and 1. The fields after them are loaded as they stand.
  damaged.DoubleClickAction = 5;
  damaged.VolumeStep = -1;
  damaged.TrayMode = 0x7FFFFFFF;
  damaged.LineConnection = -2;
  damaged.SwapButtons.Raw = 0xFF;
  std::memset(damaged.SoundFile.Chars, 'x', sizeof damaged.SoundFile.Chars);
  damaged.SoundFile.Length = 255;
  damaged.Fill1 = 0xAA;
  damaged.Fill2[0] = damaged.Fill2[1] = 0x55;
  for (THotKeySetting& key : damaged.HotKeys) {
    key.Enabled.Raw = 2;
    key.KeyName.Length = 0xFF;
    std::memset(key.KeyName.Chars, 'k', sizeof key.KeyName.Chars);
  }
  Write(folder / "damaged.ini", RecordBytes(damaged));
}

void LanguageSeeds(const fs::path& folder) {
  WriteText(folder / "crlf.lng",
            "; a comment line\r\n#002 Lautst\xE4rke\r\n#003 Balance\r\n  #011\tBeenden  \r\n"
            "#074 Aktualisieren\r\n");
  WriteText(folder / "cr.lng", "#004 Mute\r#005 Select\r\r#006 Test\r");
  WriteText(folder / "lf.lng", "#007 Hide\n#008 Open\n#009 Windows\n");
  WriteText(folder / "eof.lng", "#012 Preferences\r\n\x1a#013 Language\r\n");
  // The number is the three characters after the #: $4A is 74 and $0c is 12, while -07 and 000
  // fall below the first entry, 1.
  WriteText(folder / "numbers.lng",
            "#$4A Hex\r\n#$0c hex\r\n# +7 Plus\r\n#-07 Minus\r\n#000 Zero\r\n#075 Over\r\n"
            "#7 Short\r\n#012   \r\n#0125\r\n#$FF Big\r\n#\xFF\xFF\xFF x\r\n");
}

// A BITMAPINFOHEADER, palette, XOR rows and AND mask of a size x size image of bitCount bits,
// every pixel its own palette index or colour, the left half masked transparent.
Bytes Dib(int size, int bitCount) {
  // Rows are padded to whole 32-bit units: 2 pixels of 8 bits are 16 bits, (16 + 31) / 32 * 4 = 4
  // bytes, two of them padding.
  const std::size_t xorStride = (static_cast<std::size_t>(size) * bitCount + 31) / 32 * 4;
  const std::size_t andStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  const int paletteSize = bitCount <= 8 ? 1 << bitCount : 0;
  Bytes out;
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(size));
  // An icon's DIB counts both the XOR rows and the AND rows in its height, so a 16-pixel image
  // says 32.
  Put32(out, static_cast<std::uint32_t>(size * 2));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bitCount));
  Put32(out, 0);  // uncompressed
  Put32(out, static_cast<std::uint32_t>((xorStride + andStride) * size));
  // Two resolutions, colours used and important colours. Zero colours used means the full palette
  // for the bit count, which is what the next loop writes.
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int i = 0; i < paletteSize; ++i) Put32(out, static_cast<std::uint32_t>(i * 0x010305));
  for (int row = 0; row < size; ++row) {
    Bytes bits(xorStride, 0);
    for (int x = 0; x < size; ++x) {
      const std::uint32_t value = static_cast<std::uint32_t>(row * size + x);
      switch (bitCount) {
        case 1:
          if (value & 1) bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
          break;
        case 4:
          // The even pixel takes the high half of the byte, and the OR keeps it when the odd one
          // follows.
          bits[x / 2] |= static_cast<std::uint8_t>((value & 0xF) << (x % 2 == 0 ? 4 : 0));
          break;
        case 8:
          bits[x] = static_cast<std::uint8_t>(value);
          break;
        default:
          for (int b = 0; b < bitCount / 8; ++b)
            bits[x * (bitCount / 8) + b] = static_cast<std::uint8_t>(value * (b + 7));
          break;
      }
    }
    out.insert(out.end(), bits.begin(), bits.end());
  }
  for (int row = 0; row < size; ++row) {
    Bytes mask(andStride, 0);
    // A set bit is transparent. Half of an odd size rounds down, so size 3 masks one pixel, 0x80.
    for (int x = 0; x < size / 2; ++x) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
    out.insert(out.end(), mask.begin(), mask.end());
  }
  return out;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
  }
  return ~crc;
}

// The length counts the body alone but the CRC covers type and body, hence the joined copy. An
// empty body, as in IEND, gives length 0 and a CRC of the type letters.
void PutChunk(Bytes& out, std::string_view type, const Bytes& body) {
  PutBigEndian32(out, static_cast<std::uint32_t>(body.size()));
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian32(out, Crc32(typed.data(), typed.size()));
}

// A whole 1 x 1 RGBA PNG: its one row (filter byte and pixel) in a stored deflate block.
Bytes Png() {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBigEndian32(header, 1);
  PutBigEndian32(header, 1);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(out, "IHDR", header);
  const Bytes row = {0, 0x20, 0x40, 0x60, 0xFF};
  // Two bytes of zlib header, the final stored block's mark, then the length and its complement,
  // low byte first: 05 00 FA FF. The fixed high bytes hold only while the row is shorter than 256
  // bytes.
  Bytes zlib = {0x78, 0x01,
                0x01, static_cast<std::uint8_t>(row.size()),
                0,    static_cast<std::uint8_t>(~row.size()),
                0xFF};
  zlib.insert(zlib.end(), row.begin(), row.end());
  // Adler-32 of the uncompressed row, which ends a zlib stream: a reaches 448 and b 772, so the
  // value is 0x030401C0.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : row) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian32(zlib, b << 16 | a);
  PutChunk(out, "IDAT", zlib);
  PutChunk(out, "IEND", {});
  return out;
}

// An icon file of the images in order, each directory entry claiming what the image holds.
Bytes Icon(const std::vector<std::pair<int, Bytes>>& images) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // The first image follows the 6-byte header and the 16-byte entries. In paletted.ico that is 54,
  // and images of 176 and 296 bytes put the next ones at 230 and 526.
  std::size_t offset = 6 + 16 * images.size();
  for (const auto& [size, image] : images) {
    // Width and height have one byte each, in which 0 stands for 256.
    out.push_back(static_cast<std::uint8_t>(size % 256));
    out.push_back(static_cast<std::uint8_t>(size % 256));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(image.size()));
    Put32(out, static_cast<std::uint32_t>(offset));
    offset += image.size();
  }
  for (const auto& entry : images) out.insert(out.end(), entry.second.begin(), entry.second.end());
  return out;
}

void IconSeeds(const fs::path& folder) {
  ui::Picture picture(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x)
      picture.At(x, y) = static_cast<std::uint32_t>((x * 16) << 24 | y * 0x0F0F0F);
  }
  // This seed comes from the program's own encoder; the others come from Icon, so the reader also
  // meets files that encoder did not write.
  Write(folder / "bmp32.ico", skins::EncodeIconFile({picture}));
  Write(folder / "paletted.ico", Icon({{16, Dib(16, 1)}, {16, Dib(16, 4)}, {8, Dib(8, 8)}}));
  Write(folder / "bmp24.ico", Icon({{4, Dib(4, 24)}, {3, Dib(3, 32)}}));
  Write(folder / "png.ico", Icon({{1, Png()}}));
  Write(folder / "mixed.ico", Icon({{2, Dib(2, 8)}, {1, Png()}}));
}

}  // namespace

int main(int argc, char** argv) {
  // Status 2 means wrong usage, 1 a seed that could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeseeds <corpus folder>\n");
    return 2;
  }
  const fs::path folder = argv[1];
  SettingsSeeds(folder / "settings");
  LanguageSeeds(folder / "language");
  IconSeeds(folder / "iconfile");
  return 0;
}
