#pragma once
// Menus: a main menu on a form's menu bar, or a pop-up menu shown at a point. Items form a
// tree; assigning an item's caption or check mark fires nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/updatescope.h"

namespace ui {

class Menu;

// Ctrl, Shift and Alt flags of a shortcut, added to the key's virtual-key code.
inline constexpr int ShortCutShift = 0x2000;
inline constexpr int ShortCutCtrl = 0x4000;
inline constexpr int ShortCutAlt = 0x8000;

class MenuItem {
 public:
  MenuItem(Menu& menu, MenuItem* parent, std::string name, std::string caption);
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& Name() const { return name_; }
  // "-" makes the item a separator.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool IsSeparator() const { return caption_ == "-"; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int ShortCut() const { return shortCut_; }
  void SetShortCut(int shortCut);

  // Sub-items, in order. Items added at run time are owned by their parent item.
  const std::vector<MenuItem*>& Items() const { return items_; }
  MenuItem& Add(std::string name, std::string caption);
  void Remove(MenuItem& item);
  // Removes every sub-item: those added at run time are destroyed, designed ones detached.
  void Clear();
  MenuItem* Parent() const { return parent_; }

  // The user chose the item: only an enabled, visible item without sub-items does anything.
  void Click();

  std::function<void()> OnClick;

 private:
  friend class Menu;
  void Changed();
  Menu& menu_;
  MenuItem* parent_;
  std::string name_;
  std::string caption_;
  bool checked_ = false;
  bool default_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  int shortCut_ = 0;
  std::vector<MenuItem*> items_;
  std::vector<std::unique_ptr<MenuItem>> added_;
};

class Menu : public Component {
 public:
  using Component::Component;

  // Top-level items, in order.
  const std::vector<MenuItem*>& Items() const { return items_; }
  MenuItem& Add(std::string name, std::string caption);

  // The enabled, visible item whose shortcut is shortCut, searched depth first; null if none.
  MenuItem* FindShortCut(int shortCut) const;
  // Every item, depth first.
  void ForEach(const std::function<void(MenuItem&)>& visit) const;

  // Menus change as a whole: the native side rebuilds from the items.
  void ItemsChanged();

  // Changes made between these two reach the native side once, at the end: a menu filled item
  // by item is not rebuilt after each.
  void BeginUpdate() { batch_.Begin(); }
  void EndUpdate();
  bool Updating() const { return batch_.Open(); }

 private:
  friend class MenuItem;
  std::vector<MenuItem*> items_;
  std::vector<std::unique_ptr<MenuItem>> added_;
  UpdateBatch batch_;
};

// The form's menu bar.
class MainMenu : public Menu {
 public:
  using Menu::Menu;
};

// A menu opened at a screen point, by a tray icon or a control's right click.
class PopupMenu : public Menu {
 public:
  using Menu::Menu;

  // Shows the menu at the point and returns when it closes (the chosen item's OnClick has run).
  void Popup(int x, int y);
  // Headless: the last point the menu was shown at, and how often.
  int PopupCount() const { return popupCount_; }

  // Called before the menu shows, to bring items that change with the system up to date.
  std::function<void()> OnPopup;
  // Called when the menu closes without a choice (Escape, a click elsewhere); whoever opens the
  // menu sets it for that opening.
  std::function<void()> OnDismiss;

  // The native side that shows the menu; set by the backend.
  std::function<void(PopupMenu&, int, int)> Show;

 private:
  int popupCount_ = 0;
};

}  // namespace ui
