/*
 * Holds the state of the one application object and hands native work to the backend, if one is
 * set. Forms and backend are plain pointers that are never deleted here, so they must outlive
 * their registration. The terminated state lasts until Reset, and Run does nothing during it.
 */
#include "ui/application.h"

#include <vector>

#include "ui/form.h"
#include "ui/menu.h"

namespace ui {

Application& App() {
  static Application application;
  return application;
}

void Application::CreateForm(Form& form) {
  if (!mainForm_) mainForm_ = &form;
  // A form's menus are built once, with all that its creation put in them.
  std::vector<Menu*> menus;
  for (Component* component : form.Components()) {
    if (auto* menu = dynamic_cast<Menu*>(component)) menus.push_back(menu);
  }
  // The update spans Created too, so changes made there to these menus fall inside it.
  for (Menu* menu : menus) menu->BeginUpdate();
  if (backend_) backend_->CreateNativeForm(form);
  form.Created();
  for (Menu* menu : menus) menu->EndUpdate();
}

void Application::ForgetForm(Form& form) {
  if (mainForm_ == &form) mainForm_ = nullptr;
  EndModal(form);
}

void Application::EndModal(Form& form) {
  std::erase(modalForms_, &form);
}

int Backend::RunModal(Form& form) {
  return form.ModalResult();
}

void Application::Run() {
  if (backend_ && !terminated_) backend_->Run(*this);
}

void Application::Terminate() {
  if (terminated_) return;
  // Set before the backend is woken, so a loop that then checks Terminated sees it.
  terminated_ = true;
  if (backend_) backend_->Terminate();
}

void Application::EndSession() {
  if (OnEndSession) OnEndSession();
}

void Application::ShowError(const std::string& text) {
  if (backend_) backend_->ShowError("Lorvanquil", text);
}

void Application::Reset() {
  backend_ = nullptr;
  title_.clear();
  mainForm_ = nullptr;
  modalForms_.clear();
  terminated_ = false;
  OnEndSession = nullptr;
}

}  // namespace ui
