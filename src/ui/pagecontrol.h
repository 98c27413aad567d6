#pragma once

#include <functional>
#include <vector>

#include "ui/control.h"

namespace ui {

class TabSheet;

// Pages behind tabs. The first page added is active at first; only the active page's controls
// show. The pages' area inside the control is measured by the native side; headless it is the
// usual inset of a single row of tabs.
class PageControl : public Control {
 public:
  using Control::Control;
  ~PageControl() override;

  const std::vector<TabSheet*>& Pages() const { return pages_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TabSheet* ActivePage() const { return active_; }
  // -1 when there are no pages.
  int ActivePageIndex() const;
  // The program's choice; fires nothing. A page of another control, or null, is ignored.
  void SetActivePage(TabSheet* page);
  void SetActivePageIndex(int index);

  // The user's choice of a tab (mouse or Ctrl+Tab): fires OnChange when the page changes.
  void SelectPage(int index);
  // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page, wrapping around.
  void SelectNextPage(bool forward);
  std::function<void()> OnChange;

  // The pages' area relative to this control's bounds.
  Rect DisplayArea() const;
  // The native side reports the area its tabs leave.
  void SetDisplayArea(const Rect& area);

  // Called by the pages as they are made and destroyed.
  void AddPage(TabSheet& page);
  void RemovePage(TabSheet& page);

 private:
  void Activate(TabSheet* page);
  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
  bool measured_ = false;
  Rect area_;
};

// One page; its caption is the tab's text.
class TabSheet : public Control {
 public:
  TabSheet(PageControl& pages, std::string name);
  ~TabSheet() override;

  // Null once the page control is gone.
  PageControl* Pages() const { return pages_; }
  Rect ClientArea() const override;
  bool Showing() const override;

 private:
  friend class PageControl;
  // The page was activated or left: its controls show or hide.
  void ActiveChanged() {
    Changed();
    ChildrenChanged();
  }
  PageControl* pages_;
};

}  // namespace ui
