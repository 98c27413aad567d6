#pragma once
// The base of the component model. A component holds its own state and raises its own events;
// a peer, when there is one, is the native widget that mirrors it. Without a peer a component
// is headless, which is how the host tests drive the program.

#include <memory>
#include <string>

namespace ui {

struct Rect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const Rect&) const = default;
};

class Component;

// The native side of one component.
class Peer {
 public:
  virtual ~Peer() = default;
  // The component's state changed; bring the native widget in line with it.
  virtual void Changed() = 0;
};

class Form;

class Component {
 public:
  // Registers the component with its owner form (null for a form itself).
  Component(Form* owner, std::string name);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& Name() const { return name_; }
  Form* Owner() const { return owner_; }

  Peer* GetPeer() const { return peer_.get(); }
  void SetPeer(std::unique_ptr<Peer> peer) { peer_ = std::move(peer); }
  void DestroyPeer() { peer_.reset(); }

 protected:
  // Call after every change of state the native widget shows.
  void Changed() {
    if (peer_) peer_->Changed();
  }

 private:
  Form* owner_;
  std::string name_;
  std::unique_ptr<Peer> peer_;
};

}  // namespace ui
