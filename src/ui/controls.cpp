#include "ui/application.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/timer.h"

namespace ui {

Component::Component(Form* owner, std::string name) : owner_(owner), name_(std::move(name)) {
  if (owner_) owner_->Insert(*this);
}

Component::~Component() {
  peer_.reset();
  if (owner_) owner_->Remove(*this);
}

Control::Control(Form& owner, std::string name, Rect bounds)
    : Component(&owner, std::move(name)), bounds_(bounds), tabOrder_(owner.NextTabOrder()) {}

void Control::SetBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  Changed();
}

void Control::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void Button::Click() {
  if (!Enabled() || !Visible()) return;
  if (OnClick) OnClick();
}

void Label::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  Changed();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void Timer::SetInterval(unsigned interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Changed();
}

void Timer::Tick() {
  if (enabled_ && interval_ > 0 && OnTimer) OnTimer();
}

}  // namespace ui
