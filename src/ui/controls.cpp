/*
 * Implements components from registration with a form up to the simple controls. A setter such as
 * SetCaption returns at once on an unchanged value, otherwise stores it and calls Changed, which
 * tells the peer if there is one; event handlers come last, so they read the new state. Changes of
 * bounds or visibility also reach nested controls through ChildrenChanged. User actions such as
 * Click first check Enabled and Showing.
 */
#include "ui/application.h"
#include "ui/bevel.h"
#include "ui/button.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/timer.h"

namespace ui {

Component::Component(Form* owner, std::string name) : owner_(owner), name_(std::move(name)) {
  // Insert runs while only the Component part exists, so it cannot rely on the derived type, for
  // instance through dynamic_cast.
  if (owner_) owner_->Insert(*this);
}

Component::~Component() {
  // The peer goes first, while the component is still registered and its name is intact. The
  // derived parts are already destroyed by now.
  peer_.reset();
  if (owner_) owner_->Remove(*this);
}

Control::Control(Form& owner, std::string name, Rect bounds)
    : Component(&owner, std::move(name)), bounds_(bounds) {}

Control::Control(Control& parent, std::string name, Rect bounds)
    : Component(parent.Owner(), std::move(name)), parent_(&parent), bounds_(bounds) {}

bool Control::IsInside(const Control& container) const {
  for (const Control* c = parent_; c; c = c->parent_) {
    if (c == &container) return true;
  }
  return false;
}

Rect Control::FormBounds() const {
  // Adds up offsets container by container. A child at (5, 6) in a parent at (10, 20) on the form,
  // whose client area starts at (4, 24), lands at (19, 50); width and height stay its own.
  Rect r = bounds_;
  if (parent_) {
    const Rect outer = parent_->FormBounds();
    const Rect area = parent_->ClientArea();
    r.Left += outer.Left + area.Left;
    r.Top += outer.Top + area.Top;
  }
  return r;
}

bool Control::Showing() const {
  return visible_ && (!parent_ || parent_->Showing());
}

void Control::ChildrenChanged() {
  Form* form = Owner();
  if (!form) return;
  // A handler may add or remove components; walk a copy.
  const std::vector<Component*> components = form->Components();
  // The form's list is flat, so IsInside picks out nested controls at every depth, not just direct
  // children.
  for (Component* component : components) {
    auto* control = dynamic_cast<Control*>(component);
    if (control && control->IsInside(*this)) control->Changed();
  }
}

void Control::SetBounds(const Rect& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  Changed();
  ChildrenChanged();
}

void Control::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  Changed();
}

void Control::SetFontSize(int points) {
  if (points < 0) points = 0;
  if (points == fontSize_) return;
  fontSize_ = points;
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
  ChildrenChanged();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void Button::Click() {
  if (!Enabled() || !Showing()) return;
  if (OnClick) OnClick();
}

void Label::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  Changed();
}

void Label::SetLink(bool link) {
  if (link == link_) return;
  link_ = link;
  Changed();
}

void Label::Click() {
  if (!Enabled() || !Showing()) return;
  if (OnClick) OnClick();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void Timer::SetResting(bool resting) {
  if (resting == resting_) return;
  resting_ = resting;
  Changed();
}

void Timer::Tick() {
  // A tick that arrives after the timer was disabled is dropped, as is one with an interval of
  // zero or less.
  if (enabled_ && interval_ > 0 && OnTimer) OnTimer();
}

}  // namespace ui

#include <algorithm>

#include "ui/checkbox.h"
#include "ui/imagelist.h"
#include "ui/slider.h"

namespace ui {

Slider::Slider(Form& owner, std::string name, Rect bounds, int minValue, int maxValue, int value)
    : Control(owner, std::move(name), bounds),
      min_(minValue),
      max_(std::max(minValue, maxValue)),
      value_(std::clamp(value, min_, max_)) {}

void Slider::SetValue(int value) {
  value = std::clamp(value, min_, max_);
  if (value == value_) return;
  value_ = value;
  Changed();
  if (OnChange) OnChange();
}

std::string Slider::ValueInWords() const {
  return ValueText ? ValueText(value_) : std::to_string(value_);
}

// A reversed range collapses to its minimum: 10 and 5 give 10 to 10. SetValue then clamps the old
// value, so 80 under a new range of 0 to 50 becomes 50 and fires OnChange; a value still in range
// fires nothing.
void Slider::SetRange(int minValue, int maxValue) {
  min_ = minValue;
  max_ = std::max(minValue, maxValue);
  Changed();
  SetValue(value_);
}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed();
  if (OnClick) OnClick();
}

void CheckBox::Click() {
  if (!Enabled() || !Showing()) return;
  SetChecked(!checked_);
}

int ImageList::Add(PictureSource source) {
  sources_.push_back(std::move(source));
  Changed();
  return Count() - 1;
}

void ImageList::Replace(int index, PictureSource source) {
  if (index < 0 || index >= Count()) return;
  sources_[static_cast<std::size_t>(index)] = std::move(source);
  Changed();
}

void ImageList::Clear() {
  sources_.clear();
  Changed();
}

Picture ImageList::Draw(int index, int size) const {
  // A bad index or size gives a default Picture, as does an empty source below.
  if (index < 0 || index >= Count() || size <= 0) return {};
  const PictureSource& source = sources_[static_cast<std::size_t>(index)];
  return source ? source(size) : Picture{};
}

}  // namespace ui
