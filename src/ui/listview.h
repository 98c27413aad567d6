#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

struct ListColumn {
  std::string Caption;
  int Width = 0;  // 96-DPI pixels
};

struct ListItem {
  std::string Caption;
  std::vector<std::string> SubItems;  // the texts of the columns after the first
};

enum class ListChange { Text, State };

// A report-style list: columns, rows with subitems, grid lines, whole-row selection of one row
// at most, no in-place editing, the selection shown also without the focus. OnChange reports a
// change of one item: its texts, or its state (selection). A new selection reports the row left
// (while no row is selected) and then the row chosen, whether the user or the program chose it.
class ListView : public Control {
 public:
  using Control::Control;

  const std::vector<ListColumn>& Columns() const { return columns_; }
  int AddColumn(const std::string& caption, int width);
  void SetColumnWidth(int column, int width);

  const std::vector<ListItem>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  int AddItem(const std::string& caption);
  // Replaces the texts of the columns after the first.
  void SetSubItems(int item, std::vector<std::string> subItems);
  // One text of a column after the first (0 is the second column).
  void SetSubItem(int item, int subItem, const std::string& text);
  // Removes every row; the selection goes without a change report, as rows deleted report none.
  void Clear();

  // -1 is no row; an index out of range selects none.
  int Selected() const { return selected_; }
  void SetSelected(int item);

  // The width inside the border and any scroll bar, in 96-DPI pixels: measured by the native
  // side; headless the bounds less a 2-pixel border on each side.
  int ClientWidth() const;
  void SetClientWidth(int width);

  std::function<void(int item, ListChange change)> OnChange;

 private:
  void Report(int item, ListChange change) {
    if (OnChange) OnChange(item, change);
  }
  std::vector<ListColumn> columns_;
  std::vector<ListItem> items_;
  int selected_ = -1;
  int clientWidth_ = -1;
};

}  // namespace ui
