// The console companion's commands, carried out by the running program: the line under control
// changes through the model with the script as its source, so the panel, the tray icons and the
// level display follow as for a hot key.
#include "mainwindow/mainwindow.h"
#include "script/runner.h"

namespace {

class WindowHost : public script::Host {
 public:
  explicit WindowHost(TMainWindow& window) : window_(window) {}

  sound::Lines& Lines() override { return window_.Lines; }
  TLineModel& Line() override { return window_.Line; }
  bool Choose(const sound::ListedLine& line) override {
    window_.ChooseLine(line);
    return true;
  }
  void OtherLineChanged(const sound::ListedLine& line, const TLineState& before,
                        const TLineState& after, LineSource source) override {
    if (line.Id.IsProgram()) window_.Remembered.Remember(line, after);
    window_.Display.ProgramChanged(line, before, after, source);
  }

 private:
  TMainWindow& window_;
};

}  // namespace

std::string TMainWindow::ScriptRequest(std::string_view bytes) {
  const std::optional<std::vector<std::string>> arguments = script::DecodeRequest(bytes);
  if (!arguments)
    return script::EncodeReply({script::Exit::BadUsage, {}, "the request could not be read"});
  const script::Parsed parsed = script::ParseCommand(*arguments);
  if (!parsed.Command) return script::EncodeReply({script::Exit::BadUsage, {}, parsed.Error});
  // A start-up error may hold the program in a message box before the line is under control.
  if (!StartedUp) {
    return script::EncodeReply(
        {script::Exit::NotAnswering, {}, "Lorvanquil is still starting; try again"});
  }
  WindowHost host(*this);
  return script::EncodeReply(script::Run(*parsed.Command, host));
}
