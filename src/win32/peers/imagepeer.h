#pragma once
// The peer of an image: a static control showing an icon made at its size on the screen.

#include <windows.h>

#include "ui/image.h"
#include "win32/peers/controlpeer.h"

namespace win32 {

class ImagePeer : public ControlPeer {
 public:
  ImagePeer(ui::Image& image, FormPeer& form);
  ~ImagePeer() override;

 private:
  void ApplyState() override;
  ui::Image& image_;
  HICON icon_ = nullptr;
};

}  // namespace win32
