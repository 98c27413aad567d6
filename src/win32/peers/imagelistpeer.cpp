#include "win32/peers/imagelistpeer.h"

#include <algorithm>
#include <unordered_map>

#include "ui/form.h"
#include "ui/treeview.h"
#include "win32/peers/dpi.h"
#include "win32/peers/picturebitmap.h"

namespace win32 {

namespace {

constexpr int LargestPicture = 256;

std::unordered_map<const ui::ImageList*, ImageListPeer*>& ImageListPeers() {
  static std::unordered_map<const ui::ImageList*, ImageListPeer*> peers;
  return peers;
}

}  // namespace

ImageListPeer::ImageListPeer(ui::ImageList& imageList, FormPeer& form)
    : imageList_(imageList), form_(form) {
  ImageListPeers()[&imageList_] = this;
  Changed();
}

ImageListPeer* ImageListPeer::Of(const ui::ImageList* imageList) {
  const auto it = ImageListPeers().find(imageList);
  return it != ImageListPeers().end() ? it->second : nullptr;
}

ImageListPeer::~ImageListPeer() {
  ImageListPeers().erase(&imageList_);
  // A tree still showing the pictures must not paint from a destroyed list.
  for (ui::Component* component : form_.Form().Components()) {
    auto* tree = dynamic_cast<ui::TreeView*>(component);
    HWND hwnd = tree && tree->Images == &imageList_ ? HandleOf(*tree) : nullptr;
    if (hwnd && TreeView_GetImageList(hwnd, TVSIL_NORMAL) == list_) {
      TreeView_SetImageList(hwnd, nullptr, TVSIL_NORMAL);
    }
  }
  if (list_) ImageList_Destroy(list_);
}

void ImageListPeer::Changed() {
  const int size = std::clamp(dpi::Scale(imageList_.Size(), form_.Dpi()), 1, LargestPicture);
  const int count = imageList_.Count();
  if (!list_) {
    list_ = ImageList_Create(size, size, ILC_COLOR32, count, 4);
    if (!list_) return;
  } else if (size != size_) {
    ImageList_SetIconSize(list_, size, size);  // empties the list as well
  } else {
    ImageList_RemoveAll(list_);
  }
  size_ = size;
  // All pictures in one 32-bit bitmap, which the list cuts into its images: straight alpha is
  // what an ILC_COLOR32 list takes without a mask. One bitmap rather than one a picture: each is
  // a section of memory of the system's.
  if (HBITMAP strip = PictureStrip(count, size, [&](int i) { return imageList_.Draw(i, size); })) {
    ImageList_Add(list_, strip, nullptr);
    DeleteObject(strip);
  }
  // The trees that show these pictures take them again: their size may have changed.
  for (ui::Component* component : form_.Form().Components()) {
    auto* tree = dynamic_cast<ui::TreeView*>(component);
    if (tree && tree->Images == &imageList_ && tree->GetPeer()) tree->GetPeer()->Changed();
  }
}

}  // namespace win32
