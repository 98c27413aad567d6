#pragma once
// A component's BeginUpdate for a scope, and its EndUpdate however the scope is left.

namespace ui {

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
