/*
 * Turns pictures into 32-bit bitmaps, either one alone or several side by side. Both functions
 * start from a cleared DIB section, and Place copies rows straight into its memory, so whatever a
 * picture does not cover stays transparent. The caller owns the returned bitmap and frees it with
 * DeleteObject.
 */
#include "win32/peers/picturebitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace win32 {

namespace {

// A top-down 32-bit DIB section of width x height, cleared to transparent.
HBITMAP ClearBitmap(int width, int height, std::uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, the order in which Place writes.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  *pixels = static_cast<std::uint32_t*>(bits);
  std::fill(*pixels, *pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
            0u);
  return bitmap;
}

// The picture into the size x size square at out, whose rows are stride pixels apart.
void Place(const ui::Picture& picture, int size, std::uint32_t* out, std::size_t stride) {
  // A picture whose pixel count does not match its dimensions is skipped, leaving its square
  // transparent.
  const bool whole = picture.Width > 0 && picture.Height > 0 &&
                     picture.Pixels.size() == static_cast<std::size_t>(picture.Width) *
                                                  static_cast<std::size_t>(picture.Height);
  if (!whole) return;
  // Nothing is scaled: of a 20 x 20 picture, a 16-pixel square takes the left 16 pixels of the top
  // 16 rows.
  const int width = std::min(size, picture.Width);
  const int height = std::min(size, picture.Height);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = picture.Pixels.data() + static_cast<std::size_t>(y) *
                                                           static_cast<std::size_t>(picture.Width);
    std::memcpy(out + static_cast<std::size_t>(y) * stride, row,
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
}

}  // namespace

HBITMAP PictureBitmap(const ui::Picture& picture, int size, std::uint32_t** pixels) {
  std::uint32_t* out = nullptr;
  HBITMAP bitmap = ClearBitmap(size, size, &out);
  if (!bitmap) return nullptr;
  Place(picture, size, out, static_cast<std::size_t>(size));
  GdiFlush();
  // The pointer is good only while the bitmap exists.
  if (pixels) *pixels = out;
  return bitmap;
}

HBITMAP PictureStrip(int count, int size, const std::function<ui::Picture(int)>& draw) {
  // Dividing keeps count * size from overflowing int: at size 16, up to 134217727 pictures pass.
  if (count <= 0 || size <= 0 || count > std::numeric_limits<int>::max() / size) return nullptr;
  std::uint32_t* out = nullptr;
  HBITMAP bitmap = ClearBitmap(count * size, size, &out);
  if (!bitmap) return nullptr;
  // A row spans the whole strip: three 16-pixel pictures give a stride of 48, and picture 2 starts
  // at column 32.
  const std::size_t stride = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
  for (int i = 0; i < count; ++i)
    Place(draw(i), size, out + static_cast<std::size_t>(i) * static_cast<std::size_t>(size),
          stride);
  GdiFlush();
  return bitmap;
}

}  // namespace win32
