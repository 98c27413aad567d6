#pragma once
// The application object: title, main form, message loop, termination, error boxes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Component;
class Form;
class Application;

// The native toolkit under the components. The Win32 build has one; host tests plug in their own
// or none.
class Backend {
 public:
  virtual ~Backend() = default;
  // Makes the native window of a form, with a peer for each component it owns so far.
  virtual void CreateNativeForm(Form& form) = 0;
  // Makes the peer of a component added to a form that already has its native window.
  virtual void CreatePeer(Component& component) = 0;
  // Processes messages until the application is terminated.
  virtual void Run(Application& application) = 0;
  // Wakes the message loop so that it sees the termination.
  virtual void Terminate() = 0;
  // A modal box with an error icon and one OK button; returns when it is dismissed.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  // Runs a shown modal form's messages until its modal result is nonzero or the application
  // ends; returns the result. Without a native toolkit there is nothing to wait for.
  virtual int RunModal(Form& form);
  // Whether name is an existing file (not a folder).
  virtual bool IsFile(const std::string& /*name*/) { return false; }
  // The system's file-open dialog, owned by owner, with a "description|patterns|..." filter,
  // starting at fileName. True with the chosen path in fileName; false when cancelled.
  virtual bool ChooseFile(Form& /*owner*/, const std::string& /*filter*/,
                          std::string& /*fileName*/) {
    return false;
  }
};

class Application {
 public:
  void SetBackend(Backend* backend) { backend_ = backend; }
  Backend* GetBackend() const { return backend_; }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // Builds the form's native window (when there is a backend) and runs its OnCreate. The first
  // form created becomes the main form. It is not shown.
  void CreateForm(Form& form);
  Form* MainForm() const { return mainForm_; }
  // The main form is going away: no form is main any more.
  void ForgetForm(Form& form);

  // Processes messages until Terminate; headless, returns at once.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The user's session ends (log-off or shutdown): the process is about to be ended without
  // closing its windows.
  void EndSession();
  std::function<void()> OnEndSession;

  // The innermost modal form now running, or null.
  Form* ModalForm() const { return modalForms_.empty() ? nullptr : modalForms_.back(); }
  void BeginModal(Form& form) { modalForms_.push_back(&form); }
  void EndModal(Form& form);

  // The modal error box of the program (caption "Lorvanquil").
  void ShowError(const std::string& text);

  // Back to the state of a new process; used between host tests.
  void Reset();

 private:
  Backend* backend_ = nullptr;
  std::string title_;
  Form* mainForm_ = nullptr;
  std::vector<Form*> modalForms_;
  bool terminated_ = false;
};

// The one application object of the process.
Application& App();

}  // namespace ui
