#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "ui/picture.h"

namespace win32 {

// A size x size, 32-bit top-down DIB section holding the picture with straight alpha. A
// picture of another size is cut or padded with transparent pixels, never read past its end.
// pixels, when given, receives the bitmap's own pixel memory. Null when the bitmap cannot be
// made.
HBITMAP PictureBitmap(const ui::Picture& picture, int size, std::uint32_t** pixels = nullptr);

// count pictures of size x size side by side in one such bitmap, picture i drawn by draw(i) at
// x = i * size: what an image list takes in one go. Null when count is not positive or the
// bitmap cannot be made.
HBITMAP PictureStrip(int count, int size, const std::function<ui::Picture(int)>& draw);

}  // namespace win32
