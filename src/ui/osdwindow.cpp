#include "ui/osdwindow.h"

namespace ui {

void OsdWindow::SetPlace(OsdPlace place) {
  place_ = place;
}

void OsdWindow::Show(const OsdContent& content) {
  if (visible_ && content == content_) return;
  visible_ = true;
  content_ = content;
  ++generation_;
  Changed();
}

void OsdWindow::Hide() {
  if (!visible_) return;
  visible_ = false;
  ++generation_;
  Changed();
}

}  // namespace ui
