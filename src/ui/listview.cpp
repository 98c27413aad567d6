/*
 * Keeps the columns, rows and selection of a list and announces their changes. The text setters
 * ignore a row out of range or unchanged texts; otherwise they store, call Changed() and report
 * through OnChange last, so a handler already sees the new texts.
 */
#include "ui/listview.h"

#include <algorithm>

namespace ui {

int ListView::AddColumn(const std::string& caption, int width) {
  columns_.push_back({caption, std::max(0, width)});
  Changed();
  return static_cast<int>(columns_.size()) - 1;
}

void ListView::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  width = std::max(0, width);
  if (columns_[static_cast<std::size_t>(column)].Width == width) return;
  columns_[static_cast<std::size_t>(column)].Width = width;
  Changed();
}

int ListView::AddItem(const std::string& caption) {
  items_.push_back({caption, {}});
  Changed();
  return Count() - 1;
}

void ListView::SetSubItems(int item, std::vector<std::string> subItems) {
  if (item < 0 || item >= Count()) return;
  std::vector<std::string>& shown = items_[static_cast<std::size_t>(item)].SubItems;
  if (shown == subItems) return;
  shown = std::move(subItems);
  Changed();
  Report(item, ListChange::Text);
}

void ListView::SetSubItem(int item, int subItem, const std::string& text) {
  if (item < 0 || item >= Count() || subItem < 0) return;
  // Works on a copy so that SetSubItems can compare old with new. Gaps fill with empty texts:
  // setting subItem 2 of {"a"} to "x" gives {"a", "", "x"}.
  std::vector<std::string> subItems = items_[static_cast<std::size_t>(item)].SubItems;
  if (static_cast<std::size_t>(subItem) >= subItems.size()) {
    subItems.resize(static_cast<std::size_t>(subItem) + 1);
  }
  subItems[static_cast<std::size_t>(subItem)] = text;
  SetSubItems(item, std::move(subItems));
}

void ListView::Clear() {
  items_.clear();
  selected_ = -1;
  Changed();
}

void ListView::SetSelected(int item) {
  if (item < 0 || item >= Count()) item = -1;
  if (item == selected_) return;
  const int old = selected_;
  // The row left is reported while no row is selected, then the new row: the order in which
  // the list itself reports a move of the selection.
  selected_ = -1;
  if (old >= 0) {
    Changed();
    Report(old, ListChange::State);
  }
  // Count() is checked again because the handler just run may have cleared the rows. Going from
  // row 3 to 5, OnChange gets 3 while Selected() is -1, then 5 while it is 5.
  if (item >= 0 && item < Count()) {
    selected_ = item;
    Changed();
    Report(item, ListChange::State);
  }
}

int ListView::ClientWidth() const {
  // A negative clientWidth_ means nothing was measured yet: bounds 200 wide then give 196.
  return clientWidth_ >= 0 ? clientWidth_ : std::max(0, Bounds().Width - 4);
}

void ListView::SetClientWidth(int width) {
  clientWidth_ = std::max(0, width);
}

}  // namespace ui
