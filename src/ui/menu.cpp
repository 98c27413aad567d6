/*
 * Builds a menu's tree of items and gathers their changes in one place. An item's Changed() goes
 * to Menu::ItemsChanged(), where batch_ decides whether to pass it on now or leave it for
 * EndUpdate(). items_ holds the order of the items, while added_ owns just those made by Add().
 */
#include "ui/menu.h"

#include <utility>

namespace ui {

MenuItem::MenuItem(Menu& menu, MenuItem* parent, std::string name, std::string caption)
    : menu_(menu), parent_(parent), name_(std::move(name)), caption_(std::move(caption)) {
  (parent_ ? parent_->items_ : menu_.items_).push_back(this);
}

void MenuItem::Changed() {
  menu_.ItemsChanged();
}

void MenuItem::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void MenuItem::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed();
}

void MenuItem::SetDefault(bool isDefault) {
  if (isDefault == default_) return;
  default_ = isDefault;
  Changed();
}

void MenuItem::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void MenuItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void MenuItem::SetShortCut(int shortCut) {
  if (shortCut == shortCut_) return;
  shortCut_ = shortCut;
  Changed();
}

MenuItem& MenuItem::Add(std::string name, std::string caption) {
  added_.push_back(std::make_unique<MenuItem>(menu_, this, std::move(name), std::move(caption)));
  Changed();
  return *added_.back();
}

void MenuItem::Remove(MenuItem& item) {
  std::erase(items_, &item);
  // Destroys the item if Add() made it, so the caller's reference must not be used afterwards; its
  // pointer has left items_ by then.
  std::erase_if(added_, [&](const std::unique_ptr<MenuItem>& p) { return p.get() == &item; });
  Changed();
}

void MenuItem::Clear() {
  if (items_.empty()) return;
  items_.clear();
  added_.clear();
  Changed();
}

void MenuItem::Click() {
  if (!enabled_ || !visible_ || !items_.empty()) return;
  // A handler may rebuild the menu that holds this very item.
  if (auto handler = OnClick) handler();
}

MenuItem& Menu::Add(std::string name, std::string caption) {
  added_.push_back(std::make_unique<MenuItem>(*this, nullptr, std::move(name), std::move(caption)));
  ItemsChanged();
  return *added_.back();
}

void Menu::ItemsChanged() {
  if (batch_.Change()) Changed();
}

void Menu::EndUpdate() {
  if (batch_.End()) Changed();
}

namespace {

void Visit(const std::vector<MenuItem*>& items, const std::function<void(MenuItem&)>& visit) {
  for (MenuItem* item : items) {
    // The list is walked directly, so visit must not add to or remove from the list its item is
    // in.
    visit(*item);
    Visit(item->Items(), visit);
  }
}

}  // namespace

void Menu::ForEach(const std::function<void(MenuItem&)>& visit) const {
  Visit(items_, visit);
}

MenuItem* Menu::FindShortCut(int shortCut) const {
  // 0 is what an item without a shortcut holds, so a search for it would find the first such item.
  if (shortCut == 0) return nullptr;
  MenuItem* found = nullptr;
  ForEach([&](MenuItem& item) {
    // ForEach cannot stop early; !found keeps the first match.
    if (!found && item.ShortCut() == shortCut && item.Enabled() && item.Visible()) found = &item;
  });
  return found;
}

void PopupMenu::Popup(int x, int y) {
  ++popupCount_;
  if (auto opening = OnPopup) opening();
  if (Show) Show(*this, x, y);
}

}  // namespace ui
