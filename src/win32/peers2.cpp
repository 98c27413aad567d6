// Native peers of the slider, the check box and the image list.
#include "win32/peers2.h"

#include <algorithm>
#include <cstring>

#include "ui/form.h"
#include "win32/dpi.h"
#include "win32/picturebitmap.h"

namespace win32 {

SliderPeer::SliderPeer(ui::Slider& slider, FormPeer& form)
    : ControlPeer(slider, form, TRACKBAR_CLASSW, WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS),
      slider_(slider) {
  Changed();
}

void SliderPeer::Changed() {
  const bool shown = fromUser_ && SendMessageW(Handle(), TBM_GETPOS, 0, 0) ==
                                      static_cast<LRESULT>(slider_.Value());
  fromUser_ = false;
  if (!shown) ControlPeer::Changed();
}

void SliderPeer::ApplyState() {
  HWND hwnd = Handle();
  const int minValue = slider_.MinValue();
  const int maxValue = slider_.MaxValue();
  if (SendMessageW(hwnd, TBM_GETRANGEMIN, 0, 0) != minValue ||
      SendMessageW(hwnd, TBM_GETRANGEMAX, 0, 0) != maxValue) {
    SendMessageW(hwnd, TBM_SETRANGEMIN, FALSE, minValue);
    SendMessageW(hwnd, TBM_SETRANGEMAX, FALSE, maxValue);
  }
  // About ten ticks, whatever the range.
  const long long span = static_cast<long long>(maxValue) - minValue;
  const int tickFrequency = static_cast<int>(std::clamp(span / 10, 1LL, 1LL << 30));
  if (tickFrequency != tickFrequency_) {
    SendMessageW(hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(tickFrequency), 0);
    tickFrequency_ = tickFrequency;
  }
  if (SendMessageW(hwnd, TBM_GETPOS, 0, 0) != slider_.Value()) {
    SendMessageW(hwnd, TBM_SETPOS, TRUE, slider_.Value());
  }
}

// Every scroll code, the thumb's tracking included, ends in the position the control now shows.
void SliderPeer::Scroll(WORD /*code*/) {
  const int position = static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0));
  const int minValue = slider_.MinValue();
  const int maxValue = slider_.MaxValue();
  const int value = minValue <= maxValue ? std::clamp(position, minValue, maxValue) : position;
  if (value == slider_.Value()) return;
  // The change's own Changed comes before OnChange, which may free this peer.
  fromUser_ = true;
  slider_.SetValue(value);
}

CheckBoxPeer::CheckBoxPeer(ui::CheckBox& checkBox, FormPeer& form)
    : ControlPeer(checkBox, form, L"BUTTON", WS_TABSTOP | BS_CHECKBOX), checkBox_(checkBox) {
  Changed();
}

void CheckBoxPeer::ApplyState() {
  SendMessageW(Handle(), BM_SETCHECK, checkBox_.Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The box is not automatic: the component decides, and its Changed shows the new state.
void CheckBoxPeer::Command(WORD code) {
  if (code == BN_CLICKED) checkBox_.Click();
}

namespace {

constexpr int LargestPicture = 256;

std::unordered_map<const ui::ImageList*, ImageListPeer*>& ImageListPeers() {
  static std::unordered_map<const ui::ImageList*, ImageListPeer*> peers;
  return peers;
}

// A 32-bit top-down DIB section of the picture; straight alpha is what an ILC_COLOR32 list
// takes without a mask. A picture of another size is cut or padded, never read past its end.
HBITMAP ToBitmap(const ui::Picture& picture, int size) {
  return PictureBitmap(picture, size);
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
  for (int i = 0; i < count; ++i) {
    HBITMAP bitmap = ToBitmap(imageList_.Draw(i, size), size);
    if (!bitmap) continue;
    ImageList_Add(list_, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  // The trees that show these pictures take them again: their size may have changed.
  for (ui::Component* component : form_.Form().Components()) {
    auto* tree = dynamic_cast<ui::TreeView*>(component);
    if (tree && tree->Images == &imageList_ && tree->GetPeer()) tree->GetPeer()->Changed();
  }
}

}  // namespace win32
