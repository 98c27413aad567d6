#pragma once
// Stand-ins for the operating system and the native toolkit, for the host tests.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"
#include "support/tempfolder.h"
#include "ui/application.h"

namespace fakes {

// Named markers shared by every FakeInstance of one test: a second "process" sees the first.
class FakeInstance : public platform::SingleInstance {
 public:
  explicit FakeInstance(std::set<std::string>& held) : held_(held) {}
  bool Acquire(const std::string& name) override;
  void Release() override;
  bool Holding() const { return !name_.empty(); }

 private:
  std::set<std::string>& held_;
  std::string name_;
};

class FakeLocation : public platform::ProgramLocation {
 public:
  explicit FakeLocation(std::filesystem::path exe) : exe_(std::move(exe)) {}
  std::filesystem::path ExecutablePath() override { return exe_; }

 private:
  std::filesystem::path exe_;
};

class FakeKeys : public platform::KeyState {
 public:
  bool ShiftDown() override { return Shift; }
  bool CtrlDown() override { return Ctrl; }
  bool ButtonDown(platform::MouseButton button) override { return !released.count(button); }
  bool Shift = false;
  bool Ctrl = false;
  // Buttons let go without a release message; every other button counts as held, so a ramp
  // runs until the test sends the release.
  std::set<platform::MouseButton> released;
};

// A toolkit without windows: records error boxes, and runs the test's own script as the message
// loop (the user's actions while the program runs).
class FakeBackend : public ui::Backend {
 public:
  void CreateNativeForm(ui::Form& form) override { createdForms.push_back(&form); }
  void CreatePeer(ui::Component&) override {}
  void Run(ui::Application& application) override;
  void Terminate() override { ++terminateCalls; }
  void ShowError(const std::string& caption, const std::string& text) override {
    errors.push_back(caption + ": " + text);
    if (WhileErrorShown) WhileErrorShown();
  }
  // A modal form runs the test's OnModal (the user's actions inside the dialog); its modal
  // result is then returned.
  int RunModal(ui::Form& form) override;
  bool IsFile(const std::string& name) override { return files.count(name) != 0; }
  // The file dialog answers with ChosenFile; an empty one is a cancelled dialog.
  bool ChooseFile(ui::Form& owner, const std::string& filter, std::string& fileName) override;

  std::function<void()> Loop;
  std::function<void(ui::Form&)> OnModal;
  // What happens while an error box is open (its modal loop still handles messages).
  std::function<void()> WhileErrorShown;
  std::vector<ui::Form*> modalForms;
  std::set<std::string> files;
  std::string chosenFile;
  // What the file dialog was opened with: the filter and the starting file.
  std::vector<std::string> fileDialogs;
  std::vector<ui::Form*> createdForms;
  std::vector<std::string> errors;
  int terminateCalls = 0;
  bool ranLoop = false;
};

}  // namespace fakes
