#include "win32/peers/picturebitmap.h"

#include <algorithm>
#include <cstring>

namespace win32 {

HBITMAP PictureBitmap(const ui::Picture& picture, int size, std::uint32_t** pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  auto* out = static_cast<std::uint32_t*>(bits);
  const auto side = static_cast<std::size_t>(size);
  std::fill(out, out + side * side, 0u);
  const bool whole = picture.Width > 0 && picture.Height > 0 &&
                     picture.Pixels.size() == static_cast<std::size_t>(picture.Width) *
                                                  static_cast<std::size_t>(picture.Height);
  if (whole) {
    const int width = std::min(size, picture.Width);
    const int height = std::min(size, picture.Height);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* row =
          picture.Pixels.data() +
          static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width);
      std::memcpy(out + static_cast<std::size_t>(y) * side, row,
                  static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    }
  }
  GdiFlush();
  if (pixels) *pixels = out;
  return bitmap;
}

}  // namespace win32
