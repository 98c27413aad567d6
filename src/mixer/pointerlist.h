#pragma once

#include <functional>
#include <vector>

namespace mixer {

// An ordered list of untyped pointers; OnFreeItem, when set, releases each item as the list is
// cleared or destroyed, which is how the lists own their lines.
class TPointerList {
 public:
  TPointerList() = default;
  TPointerList(const TPointerList&) = delete;
  TPointerList& operator=(const TPointerList&) = delete;
  ~TPointerList() { Clear(); }

  void Add(void* item) { ItemList.push_back(item); }
  // Nothing at or past the end, and nothing for a negative index either: no caller has a use
  // for an error there, and nothing beats a crash on a bad index.
  void* Get(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ItemList.size()) return nullptr;
    return ItemList[static_cast<std::size_t>(index)];
  }
  int Count() const { return static_cast<int>(ItemList.size()); }
  void Clear() {
    if (OnFreeItem) {
      for (void* item : ItemList) OnFreeItem(item);
    }
    ItemList.clear();
  }

  std::function<void(void*)> OnFreeItem;

 private:
  std::vector<void*> ItemList;
};

}  // namespace mixer
