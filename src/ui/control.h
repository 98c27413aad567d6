#pragma once
// A component with a place on its form: bounds in 96-DPI pixels of the client area of its
// container (a group box, a page), or of the form when it has none, as a form file gives them.

#include <string>

#include "ui/component.h"

namespace ui {

class Control : public Component {
 public:
  Control(Form& owner, std::string name, Rect bounds);
  // A control inside a container; it belongs to the container's form.
  Control(Control& parent, std::string name, Rect bounds);

  Control* Parent() const { return parent_; }
  // True when container is this control's parent, or its parent's parent, and so on.
  bool IsInside(const Control& container) const;

  const Rect& Bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds);
  // The bounds in the form's client area, through every container.
  Rect FormBounds() const;
  // Where the children's bounds are measured from, relative to this control's own bounds.
  virtual Rect ClientArea() const { return {0, 0, bounds_.Width, bounds_.Height}; }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Visible, and so is every container up to the form (a page only while it is active).
  virtual bool Showing() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The text style; a size of 0 points is the form's own.
  bool Bold() const { return bold_; }
  void SetBold(bool bold);
  int FontSize() const { return fontSize_; }
  void SetFontSize(int points);

 protected:
  // The controls inside this one follow a change of its place or of its showing.
  void ChildrenChanged();

 private:
  Control* parent_ = nullptr;
  Rect bounds_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  bool bold_ = false;
  int fontSize_ = 0;
};

}  // namespace ui
