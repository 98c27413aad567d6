#include "app/program.h"

#include <cstring>

#include "mainwindow/form1.h"
#include "settings/settings.h"
#include "ui/application.h"

namespace {

void PrepareSettings() {
  TSettingsBuffer buffer{};
  SetDefaultSettings();
  if (LoadSettings(buffer)) std::memcpy(&Settings, buffer.data(), sizeof Settings);
  ClampSettings();
}

}  // namespace

int ProgramMain(platform::Services& services, ui::Backend* backend) {
  ui::Application& app = ui::App();
  app.SetBackend(backend);
  SetProgramFolder(services.Location->ExecutablePath().parent_path());
  // The settings' fall-back place when the program folder cannot be written.
  const std::filesystem::path userData = services.Location->UserDataFolder();
  ChooseSettingsFolder(userData.empty() ? userData : userData / "Lorvanquil");

  PrepareSettings();

  const bool firstInstance = services.Instance->Acquire(InstanceMutexName);
  if (!firstInstance && !Settings.AllowMultipleCopies) {
    app.ShowError("Lorvanquil already running!");
    return 0;
  }

  app.SetTitle("Lorvanquil");
  {
    TForm1 form(services);
    // Windows ends the process after this without closing the window: keep what the user chose.
    app.OnEndSession = [&form] { form.SaveSettings(); };
    app.CreateForm(form);
    app.Run();
    app.OnEndSession = nullptr;
    services.Instance->Release();
  }
  return 0;
}
