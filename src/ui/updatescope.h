#pragma once
// Batches of changes: between a component's BeginUpdate and EndUpdate its changes reach the
// native side once, at the end.

namespace ui {

// How many batches of a component are open, and whether a change waits for their end.
class UpdateBatch {
 public:
  void Begin() { ++depth_; }
  // A change: true when it is to reach the native side now, false when it waits.
  bool Change() {
    if (depth_ == 0) return true;
    pending_ = true;
    return false;
  }
  // True when the last open batch ended with a change waiting; an unmatched end does nothing.
  bool End() {
    if (depth_ == 0 || --depth_ > 0 || !pending_) return false;
    pending_ = false;
    return true;
  }
  bool Open() const { return depth_ > 0; }

 private:
  int depth_ = 0;
  bool pending_ = false;
};

// A component's BeginUpdate for a scope, and its EndUpdate however the scope is left.
template <typename Batched>
class UpdateScope {
 public:
  explicit UpdateScope(Batched& batched) : batched_(batched) { batched_.BeginUpdate(); }
  ~UpdateScope() { batched_.EndUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  Batched& batched_;
};

}  // namespace ui
