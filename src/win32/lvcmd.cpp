// The console companion: reads and changes the lines from a script, through the running program
// when there is one, else by itself.
#include <objbase.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/scriptalone.h"
#include "script/command.h"
#include "win32/audio/defaultendpoints.h"
#include "win32/audio/mixerchoice.h"
#include "win32/companion/channel.h"
#include "win32/system/files.h"
#include "win32/system/languagefiles.h"
#include "win32/system/processservices.h"
#include "win32/text/text.h"

namespace {

int Finish(const script::Reply& reply) {
  win32::WriteText(GetStdHandle(STD_OUTPUT_HANDLE), reply.Out);
  if (!reply.Error.empty())
    win32::WriteText(GetStdHandle(STD_ERROR_HANDLE), "lvcmd: " + reply.Error + "\n");
  return static_cast<int>(reply.Code);
}

script::Reply Alone(const script::Command& command) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  script::Reply reply;
  win32::Win32FileCalls files;
  UseFileCalls(&files);
  {
    win32::ModuleLocation location;
    win32::PolicyConfigDefaults defaultEndpoints;
    std::unique_ptr<sound::Lines> lines = win32::CreateLines(&defaultEndpoints);
    win32::Win32LanguageFiles languages(location.ExecutablePath().parent_path());
    platform::Services services;
    services.Location = &location;
    services.Lines = lines.get();
    services.DefaultEndpoints = &defaultEndpoints;
    services.Languages = &languages;
    reply = RunAlone(services, command);
  }
  UseFileCalls(nullptr);
  if (SUCCEEDED(com)) CoUninitialize();
  return reply;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(WideToAnsi(argv[i]));
  // Read here first: a bad command changes nothing anywhere, and asks no one.
  const script::Parsed parsed = script::ParseCommand(arguments);
  if (!parsed.Command) return Finish({script::Exit::BadUsage, {}, parsed.Error});
  if (parsed.Command->What == script::Verb::Help)
    return Finish({script::Exit::Done, script::UsageText(), {}});

  const win32::Delivery delivery = win32::SendToRunning(arguments);
  if (delivery.What == win32::Delivery::Kind::Answered) return Finish(delivery.Reply);
  // Its marker without a window: the program is starting, and would not see a change made now.
  if (win32::ProgramMarkerPresent(InstanceMutexName)) {
    return Finish(
        {script::Exit::NotAnswering, {}, "Lorvanquil is starting or does not answer; try again"});
  }
  return Finish(Alone(*parsed.Command));
}
