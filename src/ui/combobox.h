#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

// A drop-down list: the user picks one of the items and cannot type. ItemIndex -1 is no item.
// The program's ItemIndex fires nothing; the user's choice of another item fires OnChange.
class ComboBox : public Control {
 public:
  using Control::Control;

  const std::vector<std::string>& Items() const { return items_; }
  // Replaces the items; no item is selected afterwards.
  void SetItems(std::vector<std::string> items);
  void AddItem(const std::string& item);
  void Clear();

  int ItemIndex() const { return itemIndex_; }
  // An index out of range selects no item.
  void SetItemIndex(int index);
  // The selected item's text; empty with none.
  std::string Text() const;

  // The user's choice.
  void Select(int index);
  std::function<void()> OnChange;

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

}  // namespace ui
