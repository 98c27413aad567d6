#pragma once

#include <vector>

#include "ui/component.h"
#include "ui/picture.h"

namespace ui {

// Square pictures of one size (16 at 96 DPI, scaled by the native side), by index.
class ImageList : public Component {
 public:
  ImageList(Form& owner, std::string name, int size = 16)
      : Component(&owner, std::move(name)), size_(size) {}

  int Size() const { return size_; }
  int Count() const { return static_cast<int>(sources_.size()); }
  int Add(PictureSource source);
  void Replace(int index, PictureSource source);
  void Clear();
  // The picture at index drawn at size pixels; empty for an index out of range.
  Picture Draw(int index, int size) const;

 private:
  int size_;
  std::vector<PictureSource> sources_;
};

}  // namespace ui
