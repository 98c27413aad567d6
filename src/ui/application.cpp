#include "ui/application.h"

#include "ui/form.h"

namespace ui {

Application& App() {
  static Application application;
  return application;
}

void Application::CreateForm(Form& form) {
  if (!mainForm_) mainForm_ = &form;
  if (backend_) backend_->CreateNativeForm(form);
  form.Created();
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
