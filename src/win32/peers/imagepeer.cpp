/*
 * Shows an image component as an icon in a static control. ApplyState makes a new icon from a
 * resource or a drawn picture, hands it to the control and then destroys the previous one. The
 * peer owns the current icon until its destructor runs.
 */
#include "win32/peers/imagepeer.h"

#include <algorithm>
#include <vector>

#include "win32/peers/picturebitmap.h"

namespace win32 {

ImagePeer::ImagePeer(ui::Image& image, FormPeer& form)
    : ControlPeer(image, form, L"STATIC", SS_ICON | SS_REALSIZECONTROL), image_(image) {
  Changed();
}

ImagePeer::~ImagePeer() {
  if (icon_) DestroyIcon(icon_);
}

// The icon is made at the control's size on the screen.
void ImagePeer::ApplyState() {
  const RECT r = form_.Scale(image_.FormBounds());
  // The shorter side, kept within 1 to 256: a 40 by 24 control gets a 24-pixel icon.
  const int size =
      std::clamp(static_cast<int>(std::min(r.right - r.left, r.bottom - r.top)), 1, 256);
  HICON icon = nullptr;
  if (image_.IconResource() > 0) {
    icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                         MAKEINTRESOURCEW(image_.IconResource()), IMAGE_ICON, size,
                                         size, LR_DEFAULTCOLOR));
  } else if (image_.Picture()) {
    HBITMAP colour = PictureBitmap(image_.Picture()(size), size);
    // The colours carry their own alpha; the mask only has to exist.
    const std::vector<BYTE> zeros(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
    // Rows of a one-bit bitmap are padded to 16 bits: at size 20 each takes 4 bytes, 80 in all.
    HBITMAP mask = CreateBitmap(size, size, 1, 1, zeros.data());
    if (colour && mask) {
      ICONINFO info{TRUE, 0, 0, mask, colour};
      icon = CreateIconIndirect(&info);
    }
    // CreateIconIndirect copies both bitmaps, so they are still ours to delete.
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
  }
  // The control takes the new icon, or none, before the old one is destroyed, so it is never left
  // holding a dead handle.
  SendMessageW(Handle(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  if (icon_) DestroyIcon(icon_);
  icon_ = icon;
}

}  // namespace win32
