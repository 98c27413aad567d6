/*
 * Decides when the level display may appear and holds its state; generation_ goes up together with
 * Changed(), when the content or visibility changes.
 */
#include "ui/osdwindow.h"

namespace ui {

bool OsdMayAppear(ScreenState state) {
  switch (state) {
    case ScreenState::Direct3DFullScreen:
    case ScreenState::PresentationMode:
      return false;
    case ScreenState::Unknown:
    case ScreenState::NotPresent:
    case ScreenState::Busy:
    case ScreenState::AcceptsNotifications:
    case ScreenState::QuietTime:
    case ScreenState::App:
      break;
  }
  return true;
}

void OsdWindow::SetPlace(OsdPlace place) {
  place_ = place;
}

void OsdWindow::Show(const OsdContent& content) {
  // The same content still counts as a change after Hide(), since visible_ is false then.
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
