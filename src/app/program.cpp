#include "app/program.h"

#include <cstring>
#include <optional>

#include "base/diaglog.h"
#include "base/trim.h"
#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "mainwindow/mainwindow.h"
#include "mixer/defaultendpoint.h"
#include "mixer/mixerlines.h"
#include "rules/ruledlines.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "ui/application.h"

namespace {

void PrepareSettings() {
  TSettingsBuffer buffer{};
  SetDefaultSettings();
  const bool loaded = LoadSettings(buffer);
  if (loaded) std::memcpy(&Settings, buffer.data(), sizeof Settings);
  ClampSettings();
  LoadOptions();
  diag::Log([&] {
    return (loaded ? "settings read from " : "settings: defaults, none readable at ") +
           SettingsReadPath().string() + "; saved to " + SettingsPath().string();
  });
}

}  // namespace

void SwitchDevicesAsTheOptionsSay(mixer::DefaultEndpointPolicy* policy) {
  if (policy) policy->KeepCommunications = [] { return Options.KeepCommunicationsDevice; };
}

int ProgramMain(platform::Services& services, ui::Backend* backend) {
  ui::Application& app = ui::App();
  app.SetBackend(backend);
  SetProgramFolder(services.Location->ExecutablePath().parent_path());
  // The settings' fall-back place when the program folder cannot be written.
  const std::filesystem::path userData = services.Location->UserDataFolder();
  ChooseSettingsFolder(userData.empty() ? userData : userData / "Lorvanquil");

  // The log lives beside the settings; what was logged before now waits in memory.
  if (diag::Enabled()) diag::OpenFile(SettingsPath().parent_path() / diag::LogFileName);
  PrepareSettings();

  const bool firstInstance = services.Instance->Acquire(InstanceMutexName);
  if (!firstInstance && !Settings.AllowMultipleCopies) {
    // Told in the user's language, which the window would otherwise load.
    SetDefaultStrings();
    LoadLanguageFile(*services.Languages, Trimmed(Settings.LanguageName.Str()));
    app.ShowError(LangStrings[TextId::AlreadyRunning]);
    return 0;
  }
  // Alone, no other copy is half-way through a save whose temporary file this could take away.
  if (firstInstance) RemoveLeftSaves();

  app.SetTitle("Lorvanquil");
  {
    SwitchDevicesAsTheOptionsSay(services.DefaultEndpoints);
    std::optional<mixer::MixerLines> own;
    sound::Lines& lines =
        services.Lines ? *services.Lines : own.emplace(*services.Mixer, services.DefaultEndpoints);
    rules::RuledLines ruled(lines, rules::OptionsRules());
    TMainWindow form(services, ruled);
    // Windows ends the process after this without closing the window: keep what the user chose.
    app.OnEndSession = [&form] { form.SaveSettings(); };
    app.CreateForm(form);
    app.Run();
    app.OnEndSession = nullptr;
    services.Instance->Release();
  }
  return 0;
}
