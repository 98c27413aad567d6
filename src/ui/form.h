#pragma once
// A top-level window and the owner of its components.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/component.h"

namespace ui {

class Button;
class Control;

enum class CloseAction { None, Hide, Free };

enum class BorderStyle { Sizeable, Single, Dialog };

class Form : public Component {
 public:
  explicit Form(std::string name);
  ~Form() override;

  // Position of the window in screen pixels; size of its client area in 96-DPI pixels.
  int Left() const { return left_; }
  int Top() const { return top_; }
  void SetPosition(int left, int top);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);
  // The window's outer size in screen pixels, frame included, as the native side reports it;
  // headless, the client size.
  int Width() const { return outerWidth_ >= 0 ? outerWidth_ : clientWidth_; }
  int Height() const { return outerHeight_ >= 0 ? outerHeight_ : clientHeight_; }
  void SetOuterSize(int width, int height);
  // Places the window in the middle of owner's, by outer sizes; the halves truncate toward zero.
  void CentreOver(const Form& owner);

  BorderStyle Border() const { return border_; }
  void SetBorder(BorderStyle border);
  bool MinimizeBox() const { return minimizeBox_; }
  bool MaximizeBox() const { return maximizeBox_; }
  void SetBorderIcons(bool minimizeBox, bool maximizeBox);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  bool Visible() const { return visible_; }
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void SetVisible(bool visible);
  // Brings the window in front of the others (when it is visible).
  void BringToFront();
  // How often the window was asked to come to the front; the native side compares.
  int FrontRequests() const { return frontRequests_; }

  // Enter and Esc press these (Enter only while no other button has the focus).
  Button* DefaultButton() const { return defaultButton_; }
  Button* CancelButton() const { return cancelButton_; }
  void SetDefaultButton(Button* button);
  void SetCancelButton(Button* button);
  void PressDefault();
  void PressCancel();

  // Closing: OnClose may change the action. The main form's close ends the application;
  // any other form hides. A modal form closes with the modal result 2 (cancel).
  void Close();

  // Shows the form and runs the messages until a nonzero modal result is set; the owner (main)
  // window cannot be used meanwhile. Returns the result (0 when the application ended first).
  int ShowModal();
  bool Modal() const { return modal_; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // Runs OnCreate; the application calls it once the native window exists.
  void Created();
  // Runs OnDestroy once, while the components still exist: a derived form's destructor calls
  // it first.
  void Destroying();

  std::function<void()> OnCreate;
  std::function<void(CloseAction&)> OnClose;
  std::function<void()> OnDestroy;

  // The system reports one of the window's hot keys by its identifier.
  void HotKey(std::uintptr_t id) {
    if (OnHotKey) OnHotKey(id);
  }
  std::function<void(std::uintptr_t)> OnHotKey;

  // The system resumed from sleep or hibernation (told to top-level windows).
  void Resumed() {
    if (OnResumed) OnResumed();
  }
  std::function<void()> OnResumed;

  // Data another program of the user's session sent the window, under its tag. A handler that
  // takes it answers with a reply, which goes back to the sender.
  struct Reply {
    std::uintptr_t Tag = 0;
    std::string Data;
  };
  std::optional<Reply> Request(std::uintptr_t tag, std::string_view data) {
    if (!OnRequest) return std::nullopt;
    return OnRequest(tag, data);
  }
  std::function<std::optional<Reply>(std::uintptr_t, std::string_view)> OnRequest;

  // Every component the form owns, in creation order.
  const std::vector<Component*>& Components() const { return components_; }

  // Called by components as they are made and destroyed.
  void Insert(Component& component);
  void Remove(Component& component);

 private:
  std::vector<Component*> components_;
  int left_ = 0;
  int top_ = 0;
  int clientWidth_ = 320;
  int clientHeight_ = 240;
  int outerWidth_ = -1;
  int outerHeight_ = -1;
  bool modal_ = false;
  int modalResult_ = 0;
  BorderStyle border_ = BorderStyle::Sizeable;
  bool minimizeBox_ = true;
  bool maximizeBox_ = true;
  std::string caption_;
  bool visible_ = false;
  int frontRequests_ = 0;
  bool destroyRan_ = false;
  Button* defaultButton_ = nullptr;
  Button* cancelButton_ = nullptr;
};

}  // namespace ui
