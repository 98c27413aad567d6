#pragma once
// The peer of an image list, from which the tree views take their pictures.

#include <windows.h>

#include <commctrl.h>

#include "ui/imagelist.h"
#include "win32/peers/formpeer.h"

namespace win32 {

// An image list has no window; its pictures live in an HIMAGELIST at the form's DPI.
class ImageListPeer : public ui::Peer {
 public:
  ImageListPeer(ui::ImageList& imageList, FormPeer& form);
  ~ImageListPeer() override;
  ImageListPeer(const ImageListPeer&) = delete;
  ImageListPeer& operator=(const ImageListPeer&) = delete;
  void Changed() override;

  HIMAGELIST Handle() const { return list_; }
  // Side of a picture in device pixels.
  int PixelSize() const { return size_; }
  // The peer of an image list, also while it is being made (before the component holds it).
  static ImageListPeer* Of(const ui::ImageList* imageList);

 private:
  ui::ImageList& imageList_;
  FormPeer& form_;
  HIMAGELIST list_ = nullptr;
  int size_ = 0;
};

}  // namespace win32
