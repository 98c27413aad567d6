#pragma once
// A component with a place on its form: bounds in 96-DPI pixels of the form's client area.

#include <string>

#include "ui/component.h"

namespace ui {

class Control : public Component {
 public:
  Control(Form& owner, std::string name, Rect bounds);

  const Rect& Bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // The position in the form's tab order: the order in which controls were created.
  int TabOrder() const { return tabOrder_; }

 private:
  Rect bounds_;
  std::string caption_;
  bool visible_ = true;
  bool enabled_ = true;
  int tabOrder_;
};

}  // namespace ui
