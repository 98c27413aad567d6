/*
 * The backend notes each run, modal form and file dialog before the test's hook or answer applies,
 * so a hook already sees its own call.
 */
#include "support/fakes.h"

#include "ui/form.h"

namespace fakes {

bool FakeInstance::Acquire(const std::string& name) {
  if (!held_.insert(name).second) return false;
  name_ = name;
  return true;
}

void FakeInstance::Release() {
  // An instance that never acquired a name has an empty name_, so its Release leaves another
  // holder's marker in place.
  if (!name_.empty()) held_.erase(name_);
  name_.clear();
}

void FakeBackend::Run(ui::Application&) {
  ranLoop = true;
  if (Loop) Loop();
}

int FakeBackend::RunModal(ui::Form& form) {
  modalForms.push_back(&form);
  if (OnModal) OnModal(form);
  return form.ModalResult();
}

bool FakeBackend::ChooseFile(ui::Form&, const std::string& filter, std::string& fileName) {
  fileDialogs.push_back(filter + " @ " + fileName);
  if (chosenFile.empty()) return false;
  fileName = chosenFile;
  return true;
}

}  // namespace fakes
