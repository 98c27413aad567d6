/*
 * Holds a window's state and passes changes on: most setters store a value and call Changed().
 * Closing takes two paths: a form that is not modal consults OnClose in Close(), while a modal one
 * only records a result there, and ShowModal() consults OnClose once the backend's loop returns.
 * OnDestroy runs a single time, whoever calls Destroying() first.
 */
#include "ui/form.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/button.h"

namespace ui {

Form::Form(std::string name) : Component(nullptr, std::move(name)) {}

Form::~Form() {
  Destroying();
  App().ForgetForm(*this);
}

void Form::Destroying() {
  if (destroyRan_) return;
  destroyRan_ = true;
  if (OnDestroy) OnDestroy();
}

void Form::SetPosition(int left, int top) {
  if (left == left_ && top == top_) return;
  left_ = left;
  top_ = top;
  Changed();
}

void Form::SetClientSize(int width, int height) {
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  Changed();
}

void Form::SetOuterSize(int width, int height) {
  // Stored without Changed(): the figure comes from the native side, so there is nothing to send
  // back.
  outerWidth_ = width;
  outerHeight_ = height;
}

void Form::CentreOver(const Form& owner) {
  SetPosition(owner.Left() + (owner.Width() - Width()) / 2,
              owner.Top() + (owner.Height() - Height()) / 2);
}

void Form::SetBorder(BorderStyle border) {
  border_ = border;
  Changed();
}

void Form::SetBorderIcons(bool minimizeBox, bool maximizeBox) {
  minimizeBox_ = minimizeBox;
  maximizeBox_ = maximizeBox;
  Changed();
}

void Form::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void Form::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed();
}

void Form::BringToFront() {
  ++frontRequests_;
  Changed();
}

void Form::SetDefaultButton(Button* button) {
  defaultButton_ = button;
  Changed();
}

void Form::SetCancelButton(Button* button) {
  cancelButton_ = button;
  Changed();
}

void Form::PressDefault() {
  if (defaultButton_) defaultButton_->Click();
}

void Form::PressCancel() {
  if (cancelButton_) cancelButton_->Click();
}

void Form::Close() {
  if (modal_) {
    SetModalResult(2);
    return;
  }
  const bool isMain = App().MainForm() == this;
  // Only None is told apart below: any other answer ends the application from the main form and
  // hides another form.
  CloseAction action = isMain ? CloseAction::Free : CloseAction::Hide;
  if (OnClose) OnClose(action);
  if (action == CloseAction::None) return;
  if (isMain) {
    App().Terminate();
  } else {
    Hide();
  }
}

int Form::ShowModal() {
  if (modal_) return 0;
  modal_ = true;
  // Cleared before the window shows, so a result left from an earlier run cannot count for this
  // one.
  modalResult_ = 0;
  App().BeginModal(*this);
  Show();
  Backend* backend = App().GetBackend();
  const int result = backend ? backend->RunModal(*this) : modalResult_;
  // The form is hiding whatever the handler wants: a modal form always ends with its result.
  CloseAction action = CloseAction::Hide;
  // modal_ is still set here, so Close() in the handler only sets modalResult_; the value returned
  // is the copy already in result.
  if (result != 0 && OnClose) OnClose(action);
  App().EndModal(*this);
  modal_ = false;
  Hide();
  return result;
}

void Form::Created() {
  if (OnCreate) OnCreate();
}

void Form::Insert(Component& component) {
  components_.push_back(&component);
  // Once the form has its peer, a new component's peer is made at once; before that the component
  // is only listed.
  if (GetPeer()) {
    if (Backend* backend = App().GetBackend()) backend->CreatePeer(component);
  }
}

void Form::Remove(Component& component) {
  std::erase(components_, &component);
  // Dropped so that PressDefault() and PressCancel() cannot click a button that is gone.
  if (defaultButton_ == &component) defaultButton_ = nullptr;
  if (cancelButton_ == &component) cancelButton_ = nullptr;
}

}  // namespace ui
