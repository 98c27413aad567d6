#pragma once
// A command of the console companion as its arguments give it: what to read or change, of which
// line, and how the answer is to be written. The same reading serves the companion's own command
// line and the request a running program receives, so both refuse the same things.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// The companion's exit codes, one for each kind of outcome a script may want to tell apart.
enum class Exit {
  Done = 0,
  BadUsage = 2,
  NoSuchLine = 3,
  NotAnswering = 4,
  Refused = 5,
};

enum class Verb { Help, List, Status, Volume, Balance, Mute, Choose, Output, Input };

// What a change does with its value.
enum class Change { None, Set, Up, Down, Centre, On, Off, Toggle };

struct Command {
  Verb What = Verb::Help;
  // The line (or, for Output and Input, the device) as the user named it; empty: the line
  // under control.
  std::string Line;
  Change How = Change::None;
  // Volume 0..100; balance 0 (all left) .. 100 (all right), 50 the centre; for Up and Down the
  // amount.
  int Amount = 0;
  bool Json = false;
  // No level display for the change.
  bool Quiet = false;
  bool operator==(const Command&) const = default;
};

struct Parsed {
  std::optional<script::Command> Command;
  // Why the arguments are no command, one line; empty when they are.
  std::string Error;
};

// The arguments after the program's name. Words between the verb and its value make the line's
// name, so that a name with spaces needs no quotes.
Parsed ParseCommand(const std::vector<std::string>& arguments);

// What --help prints.
std::string UsageText();

}  // namespace script
