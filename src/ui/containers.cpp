#include <algorithm>

#include "ui/form.h"
#include "ui/image.h"
#include "ui/pagecontrol.h"
#include "ui/radiobutton.h"

namespace ui {

std::vector<RadioButton*> RadioButton::Group() const {
  std::vector<RadioButton*> group;
  if (!Owner()) return group;
  for (Component* component : Owner()->Components()) {
    auto* radio = dynamic_cast<RadioButton*>(component);
    if (radio && radio->Parent() == Parent()) group.push_back(radio);
  }
  return group;
}

void RadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  // Every button of the group shows its new state (and the native side which one takes Tab)
  // before the handler runs.
  for (RadioButton* other : Group()) {
    if (other != this && checked) other->checked_ = false;
    other->Changed();
  }
  if (checked && OnClick) OnClick();
}

void RadioButton::Click() {
  if (!Enabled() || !Showing()) return;
  SetChecked(true);
}

// Pages are normally destroyed first (declared after their control); one that outlives it is
// left without a control.
PageControl::~PageControl() {
  for (TabSheet* page : pages_) page->pages_ = nullptr;
}

int PageControl::ActivePageIndex() const {
  const auto it = std::find(pages_.begin(), pages_.end(), active_);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

void PageControl::Activate(TabSheet* page) {
  if (page == active_) return;
  TabSheet* old = active_;
  active_ = page;
  Changed();
  if (old) old->ActiveChanged();
  if (active_) active_->ActiveChanged();
}

void PageControl::SetActivePage(TabSheet* page) {
  if (!page || std::find(pages_.begin(), pages_.end(), page) == pages_.end()) return;
  Activate(page);
}

void PageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  Activate(pages_[static_cast<std::size_t>(index)]);
}

void PageControl::SelectPage(int index) {
  if (index < 0 || index >= PageCount() || !Enabled()) return;
  TabSheet* page = pages_[static_cast<std::size_t>(index)];
  if (page == active_) return;
  Activate(page);
  if (OnChange) OnChange();
}

void PageControl::SelectNextPage(bool forward) {
  const int count = PageCount();
  if (count == 0) return;
  const int current = ActivePageIndex();
  const int next = current < 0 ? 0 : (current + (forward ? 1 : count - 1)) % count;
  SelectPage(next);
}

Rect PageControl::DisplayArea() const {
  if (measured_) return area_;
  // One row of tabs above, a thin frame around.
  const Rect& b = Bounds();
  return {4, 24, std::max(0, b.Width - 8), std::max(0, b.Height - 28)};
}

void PageControl::SetDisplayArea(const Rect& area) {
  if (measured_ && area == area_) return;
  measured_ = true;
  area_ = area;
  ChildrenChanged();
}

void PageControl::AddPage(TabSheet& page) {
  pages_.push_back(&page);
  Changed();
  if (!active_) Activate(&page);
}

void PageControl::RemovePage(TabSheet& page) {
  const auto it = std::find(pages_.begin(), pages_.end(), &page);
  if (it == pages_.end()) return;
  const std::size_t index = static_cast<std::size_t>(it - pages_.begin());
  pages_.erase(it);
  if (active_ == &page) {
    // The page that took its place, or the one before it at the end.
    active_ = nullptr;
    if (!pages_.empty()) Activate(pages_[std::min(index, pages_.size() - 1)]);
  }
  Changed();
}

TabSheet::TabSheet(PageControl& pages, std::string name)
    : Control(pages, std::move(name), Rect{}), pages_(&pages) {
  pages_->AddPage(*this);
}

TabSheet::~TabSheet() {
  if (pages_) pages_->RemovePage(*this);
}

// A page covers the page control's display area; its own bounds stay empty.
Rect TabSheet::ClientArea() const {
  return pages_ ? pages_->DisplayArea() : Rect{};
}

bool TabSheet::Showing() const {
  return pages_ && pages_->ActivePage() == this && Control::Showing();
}

void Image::SetIconResource(int id) {
  if (id == iconResource_) return;
  iconResource_ = id;
  Changed();
}

void Image::SetPicture(PictureSource picture) {
  picture_ = std::move(picture);
  Changed();
}

}  // namespace ui
