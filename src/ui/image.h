#pragma once

#include "ui/control.h"
#include "ui/picture.h"

namespace ui {

// A picture filling the control's bounds: an icon of the program's resources (by id), or a
// picture drawn at the size the screen needs. The icon resource wins when both are given.
class Image : public Control {
 public:
  using Control::Control;

  int IconResource() const { return iconResource_; }
  void SetIconResource(int id);
  const PictureSource& Picture() const { return picture_; }
  void SetPicture(PictureSource picture);

 private:
  int iconResource_ = 0;
  PictureSource picture_;
};

}  // namespace ui
