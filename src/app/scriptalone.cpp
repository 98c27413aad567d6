/*
 * Carries out one script command with no window: it loads settings, options and texts, picks a
 * source of sound lines, wraps it in the option rules and hands a host around it to the script
 * runner. The order matters, since the language name and the saved line choice both come from the
 * settings. The wrapped lines, the model and the host live only until the reply is returned.
 */
#include "app/scriptalone.h"

#include <cstring>
#include <optional>

#include "app/program.h"
#include "base/trim.h"
#include "i18n/langstrings.h"
#include "i18n/languagefile.h"
#include "line/linemodel.h"
#include "mixer/mixerlines.h"
#include "rules/ruledlines.h"
#include "script/runner.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace {

class AloneHost : public script::Host {
 public:
  explicit AloneHost(sound::Lines& lines) : lines_(lines), model_(lines) {}

  sound::Lines& Lines() override { return lines_; }
  TLineModel& Line() override { return model_; }
  // The choice lives in the settings, which only the program writes.
  bool Choose(const sound::ListedLine&) override { return false; }
  void OtherLineChanged(const sound::ListedLine&, const TLineState&, const TLineState&,
                        LineSource) override {}

 private:
  sound::Lines& lines_;
  TLineModel model_;
};

// The settings and options as the program would start with them; nothing is written.
void ReadSettings(platform::Services& services) {
  SetProgramFolder(services.Location->ExecutablePath().parent_path());
  const std::filesystem::path userData = services.Location->UserDataFolder();
  // An empty folder is passed on as it is; appending the name would turn it into the relative path
  // "Lorvanquil", resolved against the current directory.
  ChooseSettingsFolder(userData.empty() ? userData : userData / "Lorvanquil");
  SetDefaultSettings();
  TSettingsBuffer buffer{};
  // Copied only after a successful load, so the defaults set just above stand when there is no
  // usable file.
  if (LoadSettings(buffer)) std::memcpy(&Settings, buffer.data(), sizeof Settings);
  ClampSettings();
  LoadOptions();
}

}  // namespace

script::Reply RunAlone(platform::Services& services, const script::Command& command) {
  // Answered before anything is read or any device is touched, so help works without a sound card
  // too.
  if (command.What == script::Verb::Help) return {script::Exit::Done, script::UsageText(), {}};
  ReadSettings(services);
  // Lines named as the program's tree names them, in the user's language.
  SetDefaultStrings();
  if (services.Languages)
    LoadLanguageFile(*services.Languages, Trimmed(Settings.LanguageName.Str()));
  SwitchDevicesAsTheOptionsSay(services.DefaultEndpoints);
  // Filled only when the services bring no lines of their own. Declared before everything that
  // refers to it, so it is destroyed after them.
  std::optional<mixer::MixerLines> own;
  sound::Lines& lines =
      services.Lines ? *services.Lines : own.emplace(*services.Mixer, services.DefaultEndpoints);
  if (lines.DeviceCount() == 0) return {script::Exit::NoSuchLine, {}, "there is no sound device"};
  lines.SetTexts({LangStrings[TextId::PlaybackDestination],
                  LangStrings[TextId::RecordingDestination], LangStrings[TextId::MasterVolume],
                  LangStrings[TextId::DefaultOutput], LangStrings[TextId::DefaultInput]});

  // The caps hold for a script as for everything else.
  rules::RuledLines ruled(lines, rules::OptionsRules());
  AloneHost host(ruled);
  TLineModel& model = host.Line();
  model.SetNoteTexts({LangStrings[TextId::NotConnected], LangStrings[TextId::NotPlaying],
                      LangStrings[TextId::NoDevice]});
  model.LoadChoice(Settings.LineMixer, Settings.LineDestination, Settings.LineConnection,
                   Options.Line);
  // The choice must be loaded before it can be resolved to a listed line, which the model then
  // takes under control for the command.
  const sound::ListedLine line = model.ResolveChoice(Settings.LineMixer).Line;
  model.Control(line);
  model.KeepProgramName();
  return script::Run(command, host);
}
