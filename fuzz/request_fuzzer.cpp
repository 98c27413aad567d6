// A message as the running program receives it from any process of the session: any bytes give
// arguments or nothing, arguments read give a command or an error, and arguments read travel
// again as the same bytes. The same bytes read as a reply (the companion's side) give a reply or
// nothing, and a reply read travels again as itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command.h"
#include "script/request.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// What a command holds, as its verb allows.
void CheckCommand(const script::Command& command) {
  using script::Change;
  using script::Verb;
  if (command.Amount < 0 || command.Amount > 100) Fail("an amount out of range");
  switch (command.What) {
    case Verb::Volume:
      if (command.How != Change::Set && command.How != Change::Up && command.How != Change::Down)
        Fail("a volume change of another kind");
      break;
    case Verb::Balance:
      if (command.How != Change::Set && command.How != Change::Up && command.How != Change::Down &&
          command.How != Change::Centre)
        Fail("a balance change of another kind");
      break;
    case Verb::Mute:
      if (command.How != Change::On && command.How != Change::Off && command.How != Change::Toggle)
        Fail("a mute change of another kind");
      break;
    case Verb::Choose:
    case Verb::Output:
    case Verb::Input:
      if (command.Line.empty()) Fail("no name for a command that needs one");
      [[fallthrough]];
    default:
      if (command.How != Change::None) Fail("a change for a command that makes none");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const std::optional<std::vector<std::string>> arguments = script::DecodeRequest(bytes)) {
    if (size > script::MaxRequestBytes || arguments->size() > script::MaxArguments)
      Fail("a request past its bounds was read");
    const script::Parsed parsed = script::ParseCommand(*arguments);
    if (parsed.Command.has_value() == !parsed.Error.empty()) Fail("a command and an error");
    if (parsed.Command) CheckCommand(*parsed.Command);
    const std::optional<std::string> again = script::EncodeRequest(*arguments);
    if (!again || *again != bytes) Fail("arguments read do not travel as they came");
  }

  if (const std::optional<script::Reply> reply = script::DecodeReply(bytes)) {
    const std::string again = script::EncodeReply(*reply);
    if (again != bytes) Fail("a reply read is not written as it came");
    const std::optional<script::Reply> reread = script::DecodeReply(again);
    if (!reread || !(*reread == *reply)) Fail("a reply read does not travel as itself");
  }
  return 0;
}
