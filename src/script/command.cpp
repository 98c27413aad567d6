/*
 * Reads a list of words into a Command or a one-line error, touching no line or device itself.
 * ParseCommand first pulls out the options, wherever they stand, then matches the first remaining
 * word with the verb table and splits the rest as that verb demands. For a change the last word is
 * the value, read by ReadLevel or compared with fixed words, and the words before it are joined
 * into the line's name. UsageText is kept by hand beside this, so a new verb or option has to be
 * added in both.
 */
#include "script/command.h"

#include <cstddef>
#include <utility>

#include "base/asciicase.h"

namespace script {

namespace {

struct VerbName {
  const char* Name;
  Verb What;
};
// Names must be in lower case, because they are compared with a folded word. A verb added here
// also needs a case in ParseCommand's switch; without one, the words after it would be dropped
// without an error.
constexpr VerbName Verbs[] = {
    {"help", Verb::Help},     {"list", Verb::List},       {"status", Verb::Status},
    {"volume", Verb::Volume}, {"balance", Verb::Balance}, {"mute", Verb::Mute},
    {"choose", Verb::Choose}, {"output", Verb::Output},   {"input", Verb::Input},
};

Parsed Fail(std::string error) {
  return {std::nullopt, std::move(error)};
}

// 0..100 written with digits alone; none for anything else.
std::optional<int> Percent(std::string_view text) {
  // Three characters at most keep the sum below 1000, so it can't overflow however long the input
  // is. Leading zeros pass within that length: "007" is 7, but "0100" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 100) return std::nullopt;
  return value;
}

// N, +N or -N, N being 0..100.
bool ReadLevel(std::string_view text, Command& command) {
  Change how = Change::Set;
  // One sign at most is taken off: "+5" is Up by 5, "-5" Down by 5 and "5" Set to 5. "+" alone
  // leaves an empty text and "+-5" leaves "-5", and Percent refuses both.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    how = text[0] == '+' ? Change::Up : Change::Down;
    text.remove_prefix(1);
  }
  const std::optional<int> amount = Percent(text);
  if (!amount) return false;
  // Written only once the number is known to be good, so a refused text leaves command as it was.
  command.How = how;
  command.Amount = *amount;
  return true;
}

// Takes the words from from up to, but not including, to. With from equal to to the result is
// empty, which as a Line means the line under control.
std::string Joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) text += ' ';
    text += words[i];
  }
  return text;
}

}  // namespace

Parsed ParseCommand(const std::vector<std::string>& arguments) {
  Command command;
  bool help = false;
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    // Folded for comparing only; the word is kept as typed for the line's name and for error
    // texts.
    const std::string folded = FoldAsciiCase(argument);
    if (folded == "--json") {
      command.Json = true;
    } else if (folded == "--quiet") {
      command.Quiet = true;
    } else if (folded == "--help" || folded == "-h" || folded == "/?") {
      help = true;
    } else if (folded.starts_with("--")) {
      // Only two dashes make an option. "-5" has one and goes on as a word, so that it can be the
      // value of a change.
      return Fail("unknown option \"" + argument + "\"");
    } else {
      words.push_back(argument);
    }
  }
  // Help wins over a missing or unknown verb, but not over an unknown option, which has already
  // returned from the loop.
  if (help) {
    command.What = Verb::Help;
    return {command, {}};
  }
  if (words.empty()) return Fail("no command given; \"--help\" lists the commands");

  const std::string verb = FoldAsciiCase(words[0]);
  bool known = false;
  for (const VerbName& entry : Verbs) {
    if (verb == entry.Name) {
      command.What = entry.What;
      known = true;
    }
  }
  if (!known) return Fail("unknown command \"" + words[0] + "\"; \"--help\" lists the commands");

  const std::size_t count = words.size();
  // The last word of a change is its value, which tells its own error.
  const bool valued =
      command.What == Verb::Volume || command.What == Verb::Balance || command.What == Verb::Mute;
  // An empty word would join into an empty Line, and the command would quietly act on the line
  // under control. For volume "" 30 count is 3, so word 1 is checked and refused; for volume ""
  // count is 2, nothing is checked here, and ReadLevel refuses the word as a level.
  for (std::size_t i = 1; i + (valued ? 1 : 0) < count; ++i) {
    if (words[i].empty()) return Fail(words[0] + ": an empty name");
  }
  switch (command.What) {
    case Verb::Help:
    case Verb::List:
      if (count > 1) return Fail(words[0] + " takes nothing more, not \"" + words[1] + "\"");
      break;
    case Verb::Status:
      command.Line = Joined(words, 1, count);
      break;
    case Verb::Choose:
    case Verb::Output:
    case Verb::Input:
      // Unlike status, these have no use for an empty Line, so a missing name is an error rather
      // than the line under control.
      if (count < 2) {
        return Fail(words[0] +
                    (command.What == Verb::Choose ? " needs a line" : " needs a device"));
      }
      command.Line = Joined(words, 1, count);
      break;
    case Verb::Volume:
      if (count < 2) return Fail("volume needs a level: N, +N or -N (0 to 100)");
      if (!ReadLevel(words[count - 1], command))
        return Fail("volume: \"" + words[count - 1] + "\" is no level: N, +N or -N (0 to 100)");
      command.Line = Joined(words, 1, count - 1);
      break;
    case Verb::Balance: {
      if (count < 2) return Fail("balance needs a value: N (0 to 100), +N, -N or centre");
      const std::string value = FoldAsciiCase(words[count - 1]);
      if (value == "centre" || value == "center") {
        // Centre is a change of its own and leaves Amount at 0, so whoever carries it out must go
        // by How and not by Amount.
        command.How = Change::Centre;
      } else if (!ReadLevel(value, command)) {
        return Fail("balance: \"" + words[count - 1] +
                    "\" is no value: N (0 to 100), +N, -N or centre");
      }
      command.Line = Joined(words, 1, count - 1);
      break;
    }
    case Verb::Mute: {
      if (count < 2) return Fail("mute needs on, off or toggle");
      const std::string value = FoldAsciiCase(words[count - 1]);
      if (value == "on") {
        command.How = Change::On;
      } else if (value == "off") {
        command.How = Change::Off;
      } else if (value == "toggle") {
        command.How = Change::Toggle;
      } else {
        return Fail("mute: \"" + words[count - 1] + "\" is none of on, off, toggle");
      }
      command.Line = Joined(words, 1, count - 1);
      break;
    }
  }
  return {command, {}};
}

// The exit codes in the text repeat the values of Exit, and the 0 to 100 range repeats the limit
// in Percent; change them together.
std::string UsageText() {
  return "Usage: lvcmd [--json] [--quiet] COMMAND [LINE] [VALUE]\n"
         "Reads and changes Lorvanquil's lines. With Lorvanquil running the command goes to it\n"
         "(the window, the tray icon and the level display follow); without it lvcmd does the\n"
         "job itself and changes no settings.\n"
         "\n"
         "Commands:\n"
         "  list                       the devices and their lines (* the line under control)\n"
         "  status [LINE]              volume, balance, mute, device, and whether it is there\n"
         "  volume [LINE] N|+N|-N      the volume, 0 to 100, or up or down by N\n"
         "  balance [LINE] N|+N|-N|centre\n"
         "                             0 all left, 50 the centre, 100 all right\n"
         "  mute [LINE] on|off|toggle\n"
         "  choose LINE                puts LINE under control (Lorvanquil must run)\n"
         "  output NAME                makes NAME Windows' default output device\n"
         "  input NAME                 makes NAME Windows' default input device\n"
         "\n"
         "LINE is an identity from \"list\" or a name, in any case: an exact name first, else the\n"
         "only one that begins so; \"device/line\" names a line of one device. A program is\n"
         "found on the first device that lists it (the default output first). Without LINE, the\n"
         "line under control.\n"
         "\n"
         "Options:\n"
         "  --json                     the answer as JSON\n"
         "  --quiet                    no level display for the change\n"
         "  --help                     this text\n"
         "\n"
         "Exit codes: 0 done, 2 bad usage, 3 no such line, 4 Lorvanquil not answering,\n"
         "5 Windows refused.\n"
         "\n"
         "Examples:\n"
         "  lvcmd volume +5\n"
         "  lvcmd volume Spotify 30\n"
         "  lvcmd mute \"Default input\" toggle\n"
         "  lvcmd --json status\n"
         "  lvcmd output Headphones\n";
}

}  // namespace script
