// The console companion: how its arguments read, how a line is found by what a script calls it,
// what travels between the companion and the running program, and what each command does in the
// running program and without it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/scriptalone.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/treepictures.h"
#include "mixer/endpointlines.h"
#include "mixer/endpoints.h"
#include "script/command.h"
#include "script/linematch.h"
#include "script/request.h"
#include "script/runner.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "support/endpointfakes.h"
#include "support/endpointwindow.h"
#include "support/processfakes.h"
#include "support/windowfixture.h"
#include "ui/application.h"

namespace script {

// How a failed comparison shows a command.
void PrintTo(const Command& c, std::ostream* out) {
  *out << "verb " << static_cast<int>(c.What) << " line \"" << c.Line << "\" how "
       << static_cast<int>(c.How) << " amount " << c.Amount << (c.Json ? " json" : "")
       << (c.Quiet ? " quiet" : "");
}

}  // namespace script

namespace {

using script::Change;
using script::Command;
using script::Exit;
using script::Reply;
using script::Verb;

// --- Reading the arguments -----------------------------------------------------------------

Command Cmd(Verb what, std::string line = {}, Change how = Change::None, int amount = 0) {
  // Builds an expected command from the defaults of Command, so the fields not named here are
  // compared as well when a case is checked.
  Command command;
  command.What = what;
  command.Line = std::move(line);
  command.How = how;
  command.Amount = amount;
  return command;
}
// Takes the command by value and returns the changed copy, which lets Json and Quiet be nested
// around Cmd in the tables.
Command Json(Command command) {
  command.Json = true;
  return command;
}
Command Quiet(Command command) {
  command.Quiet = true;
  return command;
}

TEST(ScriptCommand, ArgumentsReadAsOneCommandOrOneError) {
  // Exactly one of the two results is expected. A case with a command requires an empty error, and
  // a case without one gives a piece that the error must contain.
  struct Case {
    std::vector<std::string> args;
    std::optional<Command> command;
    // For an error: a piece of its text.
    std::string error;
  };
  // Options may stand anywhere and are taken out first; the first word left is the verb, the last
  // is the value for volume, balance and mute, and those between are joined with spaces into the
  // name. Thus volume, Line, In, +100 raises "Line In" by 100. Numbers have at most three digits:
  // 007 is 7, while 0100 is refused. A single dash does not make an option, so -5 reads as a step
  // after volume and as an unknown command when it comes first.
  const Case cases[] = {
      // Help, whatever else is given.
      {{"help"}, Cmd(Verb::Help), ""},
      {{"HELP"}, Cmd(Verb::Help), ""},
      {{"--help"}, Cmd(Verb::Help), ""},
      {{"-h"}, Cmd(Verb::Help), ""},
      {{"/?"}, Cmd(Verb::Help), ""},
      {{"volume", "Wave", "loud", "--Help"}, Cmd(Verb::Help), ""},
      {{"frobnicate", "-H"}, Cmd(Verb::Help), ""},
      {{"help", "me"}, std::nullopt, "help takes nothing more, not \"me\""},
      // Nothing, or nothing known.
      {{}, std::nullopt, "no command given"},
      {{"--json"}, std::nullopt, "no command given"},
      {{"frobnicate"}, std::nullopt, "unknown command \"frobnicate\""},
      {{"-5"}, std::nullopt, "unknown command \"-5\""},
      {{"status", "--verbose"}, std::nullopt, "unknown option \"--verbose\""},
      {{"--"}, std::nullopt, "unknown option \"--\""},
      // list and status.
      {{"list"}, Cmd(Verb::List), ""},
      {{"List", "--JSON"}, Json(Cmd(Verb::List)), ""},
      {{"list", "Wave"}, std::nullopt, "list takes nothing more, not \"Wave\""},
      {{"status"}, Cmd(Verb::Status), ""},
      {{"--json", "status", "Line", "In"}, Json(Cmd(Verb::Status, "Line In")), ""},
      {{"status", "Line", "--json", "In"}, Json(Cmd(Verb::Status, "Line In")), ""},
      {{"status", "", "Wave"}, std::nullopt, "status: an empty name"},
      // volume: N, +N, -N within 0..100.
      {{"volume", "50"}, Cmd(Verb::Volume, "", Change::Set, 50), ""},
      {{"volume", "0"}, Cmd(Verb::Volume, "", Change::Set, 0), ""},
      {{"volume", "100"}, Cmd(Verb::Volume, "", Change::Set, 100), ""},
      {{"volume", "007"}, Cmd(Verb::Volume, "", Change::Set, 7), ""},
      {{"volume", "+5"}, Cmd(Verb::Volume, "", Change::Up, 5), ""},
      {{"volume", "-5"}, Cmd(Verb::Volume, "", Change::Down, 5), ""},
      {{"VOLUME", "Line", "In", "+100"}, Cmd(Verb::Volume, "Line In", Change::Up, 100), ""},
      {{"volume", "Wave", "--quiet", "-10"},
       Quiet(Cmd(Verb::Volume, "Wave", Change::Down, 10)),
       ""},
      {{"volume", "101"}, std::nullopt, "\"101\" is no level"},
      {{"volume", "+101"}, std::nullopt, "\"+101\" is no level"},
      {{"volume", "0100"}, std::nullopt, "\"0100\" is no level"},
      {{"volume", "loud"}, std::nullopt, "\"loud\" is no level"},
      {{"volume", "5%"}, std::nullopt, "\"5%\" is no level"},
      {{"volume", "+"}, std::nullopt, "\"+\" is no level"},
      {{"volume", "+-5"}, std::nullopt, "\"+-5\" is no level"},
      {{"volume", " 5"}, std::nullopt, "\" 5\" is no level"},
      {{"volume", "Wave"}, std::nullopt, "\"Wave\" is no level"},
      {{"volume"}, std::nullopt, "volume needs a level"},
      {{"volume", ""}, std::nullopt, "\"\" is no level"},
      {{"volume", "", "40"}, std::nullopt, "volume: an empty name"},
      // balance: N, +N, -N or the centre in either spelling.
      {{"balance", "centre"}, Cmd(Verb::Balance, "", Change::Centre), ""},
      {{"balance", "Wave", "CENTER"}, Cmd(Verb::Balance, "Wave", Change::Centre), ""},
      {{"balance", "0"}, Cmd(Verb::Balance, "", Change::Set, 0), ""},
      {{"balance", "100"}, Cmd(Verb::Balance, "", Change::Set, 100), ""},
      {{"balance", "+10"}, Cmd(Verb::Balance, "", Change::Up, 10), ""},
      {{"balance", "SW", "Synth", "-25"}, Cmd(Verb::Balance, "SW Synth", Change::Down, 25), ""},
      {{"balance", "101"}, std::nullopt, "\"101\" is no value"},
      {{"balance", "middle"}, std::nullopt, "\"middle\" is no value"},
      {{"balance"}, std::nullopt, "balance needs a value"},
      // mute: on, off, toggle in any case.
      {{"mute", "on"}, Cmd(Verb::Mute, "", Change::On), ""},
      {{"mute", "Wave", "OFF"}, Cmd(Verb::Mute, "Wave", Change::Off), ""},
      {{"mute", "Line", "In", "Toggle"}, Cmd(Verb::Mute, "Line In", Change::Toggle), ""},
      {{"--json", "--quiet", "mute", "toggle"},
       Json(Quiet(Cmd(Verb::Mute, "", Change::Toggle))),
       ""},
      {{"mute", "yes"}, std::nullopt, "\"yes\" is none of on, off, toggle"},
      {{"mute"}, std::nullopt, "mute needs on, off or toggle"},
      // choose, output, input: a name, which may have spaces.
      {{"choose", "Wave"}, Cmd(Verb::Choose, "Wave"), ""},
      {{"Choose", "Sim", "Codec", "97/Line", "In"}, Cmd(Verb::Choose, "Sim Codec 97/Line In"), ""},
      {{"choose"}, std::nullopt, "choose needs a line"},
      {{"choose", ""}, std::nullopt, "choose: an empty name"},
      {{"output", "USB", "Headphones"}, Cmd(Verb::Output, "USB Headphones"), ""},
      {{"output"}, std::nullopt, "output needs a device"},
      {{"input", "Mic", "--json"}, Json(Cmd(Verb::Input, "Mic")), ""},
      {{"input"}, std::nullopt, "input needs a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const script::Parsed parsed = script::ParseCommand(c.args);
    if (c.command) {
      // Stops before the optional is read, and shows the parser's own error when a command was
      // expected.
      ASSERT_TRUE(parsed.Command) << parsed.Error;
      EXPECT_EQ(*parsed.Command, *c.command);
      EXPECT_EQ(parsed.Error, "");
    } else {
      EXPECT_FALSE(parsed.Command);
      // A piece is enough here, so the wording around it may change; the check after it keeps the
      // whole error to a single line.
      EXPECT_NE(parsed.Error.find(c.error), std::string::npos) << parsed.Error;
      EXPECT_EQ(parsed.Error.find('\n'), std::string::npos) << "one line";
    }
  }
}

// --- Finding lines by name -----------------------------------------------------------------

// A small listing: two endpoints whose names begin alike, each with a "Wave" line, a program on
// the first, a second destination on the other, and a device that only has a number.
std::vector<sound::ListedDevice> Listing() {
  // The number goes into both the listed line and its identity, as the two must agree. A
  // connection of -1 stands for the destination's own line, the one called "Master Volume" below.
  const auto line = [](const std::string& device, int number, int destination, int connection,
                       std::string name, std::string program = {}) {
    // The device's and destination's names are left unset on purpose; a later test checks that
    // NamedLines fills them in.
    sound::ListedLine listed;
    listed.Mixer = number;
    listed.Destination = destination;
    listed.Connection = connection;
    listed.ConnectionName = std::move(name);
    listed.Id.Device = device;
    listed.Id.DeviceNumber = number;
    listed.Id.Destination = destination;
    listed.Id.Connection = connection;
    listed.Id.Program = std::move(program);
    return listed;
  };
  const auto device = [](const std::string& id, int number, std::string name,
                         std::vector<sound::ListedDestination> destinations) {
    sound::ListedDevice listed;
    listed.Id.Device = id;
    listed.Id.DeviceNumber = number;
    listed.Name = std::move(name);
    listed.Destinations = std::move(destinations);
    return listed;
  };
  // The two identities differ only in their last part, and the device names "Speakers" and
  // "Speakers USB" begin alike, so an exact match and a mere beginning give different answers.
  const std::string speakers = "{r}.{speakers}";
  const std::string usb = "{r}.{usb}";
  return {
      device(speakers, 0, "Speakers",
             {{0,
               "Playback",
               {line(speakers, 0, 0, -1, "Master Volume"), line(speakers, 0, 0, 0, "Wave"),
                line(speakers, 0, 0, 1, "Player", "c:\\player.exe")}}}),
      device(usb, 1, "Speakers USB",
             {{0,
               "Playback",
               {line(usb, 1, 0, -1, "Master Volume"), line(usb, 1, 0, 0, "Wave"),
                line(usb, 1, 0, 1, "Player", "c:\\player.exe")}},
              {1, "Recording", {line(usb, 1, 1, 0, "Microphone")}}}),
      device("", 2, "Sim Codec 97",
             {{0,
               "Volume Control",
               {line("", 2, 0, -1, "Master Volume"), line("", 2, 0, 3, "Line In")}}}),
  };
}

TEST(ScriptLineMatch, IdentitiesThenExactNamesThenTheOnlyBeginningInAnyCase) {
  const std::vector<script::NamedLine> lines = script::NamedLines(Listing());
  std::vector<script::Named> names;
  // FindNamed takes the names alone, in the same order as the lines, so an index it returns is
  // also an index into lines.
  for (const script::NamedLine& line : lines) names.push_back(line.Names);
  // The lines by listing position.
  enum {
    // The values follow the flattened listing: three lines of the speakers, four of the USB device
    // with its recording line last, then two of the codec. Changing Listing() means changing this
    // order too.
    SpeakersOwn,
    SpeakersWave,
    Player,
    UsbOwn,
    UsbWave,
    UsbPlayer,
    UsbMicrophone,
    CodecOwn,
    CodecLineIn
  };
  // Holds the enumeration to the listing: 3 + 4 + 2 lines.
  ASSERT_EQ(lines.size(), 9u);

  using Kind = script::Found::Kind;
  struct Case {
    const char* text;
    Kind kind;
    int index;  // for One
    std::vector<std::string> matches;
  };
  // The two texts stand for the "Wave" lines in the form used for matches: the full name, then in
  // brackets the identity that would pick just that line.
  const std::string speakersWave = "Speakers/Wave ({r}.{speakers}:0:0)";
  const std::string usbWave = "Speakers USB/Wave ({r}.{usb}:0:0)";
  // A stage is tried only when the one before finds nothing. "Speakers" is the whole name of one
  // line, so the longer "Speakers USB" does not compete, while "Speakers U" is only a beginning
  // and fits the four USB lines. "play" finds the program alone although "Playback/Wave" names two
  // lines in full, so the first destination's name does not count for beginnings. The player on
  // two devices is one match, the first listed, because both entries are the same program.
  const Case cases[] = {
      // Identities: a device's own line is the device's; a program's is "device|program".
      {"{r}.{speakers}", Kind::One, SpeakersOwn, {"Speakers ({r}.{speakers})"}},
      {"{R}.{SPEAKERS}", Kind::One, SpeakersOwn, {"Speakers ({r}.{speakers})"}},
      {"{r}.{usb}:0:0", Kind::One, UsbWave, {usbWave}},
      {"{r}.{usb}:1:0",
       Kind::One,
       UsbMicrophone,
       {"Speakers USB/Recording/Microphone ({r}.{usb}:1:0)"}},
      {"{r}.{speakers}|C:\\PLAYER.EXE",
       Kind::One,
       Player,
       {"Speakers/Player ({r}.{speakers}|c:\\player.exe)"}},
      // Without a device identity, the device's number.
      {"2:0:-1", Kind::One, CodecOwn, {"Sim Codec 97 (2:0:-1)"}},
      {"2:0:3", Kind::One, CodecLineIn, {"Sim Codec 97/Line In (2:0:3)"}},
      // An exact name before a longer name that begins with it.
      {"Speakers", Kind::One, SpeakersOwn, {"Speakers ({r}.{speakers})"}},
      {"speakers usb", Kind::One, UsbOwn, {"Speakers USB ({r}.{usb})"}},
      {"SPEAKERS/wave", Kind::One, SpeakersWave, {speakersWave}},
      {"Speakers USB/Wave", Kind::One, UsbWave, {usbWave}},
      {"Speakers USB/Recording/Microphone",
       Kind::One,
       UsbMicrophone,
       {"Speakers USB/Recording/Microphone ({r}.{usb}:1:0)"}},
      // Past the first destination, also as the list shows it.
      {"recording/microphone",
       Kind::One,
       UsbMicrophone,
       {"Speakers USB/Recording/Microphone ({r}.{usb}:1:0)"}},
      {"Speakers/Master Volume", Kind::One, SpeakersOwn, {"Speakers ({r}.{speakers})"}},
      // The only name that begins so.
      {"play", Kind::One, Player, {"Speakers/Player ({r}.{speakers}|c:\\player.exe)"}},
      {"Mic", Kind::One, UsbMicrophone, {"Speakers USB/Recording/Microphone ({r}.{usb}:1:0)"}},
      {"line", Kind::One, CodecLineIn, {"Sim Codec 97/Line In (2:0:3)"}},
      {"Speakers/P", Kind::One, Player, {"Speakers/Player ({r}.{speakers}|c:\\player.exe)"}},
      // A program listed under several devices is one match, the first listed; its device
      // names the other.
      {"Player", Kind::One, Player, {"Speakers/Player ({r}.{speakers}|c:\\player.exe)"}},
      {"Speakers USB/Player",
       Kind::One,
       UsbPlayer,
       {"Speakers USB/Player ({r}.{usb}|c:\\player.exe)"}},
      {"{r}.{usb}|c:\\player.exe",
       Kind::One,
       UsbPlayer,
       {"Speakers USB/Player ({r}.{usb}|c:\\player.exe)"}},
      // The destination tells a playback line from a recording source.
      {"Playback/Wave", Kind::Several, SpeakersWave, {speakersWave, usbWave}},
      {"Speakers USB/Playback/Wave", Kind::One, UsbWave, {usbWave}},
      // Several: each shown, in the listing's order.
      {"Wave", Kind::Several, SpeakersWave, {speakersWave, usbWave}},
      {"wav", Kind::Several, SpeakersWave, {speakersWave, usbWave}},
      {"Speakers U",
       Kind::Several,
       UsbOwn,
       {"Speakers USB ({r}.{usb})", usbWave, "Speakers USB/Player ({r}.{usb}|c:\\player.exe)",
        "Speakers USB/Recording/Microphone ({r}.{usb}:1:0)"}},
      // Nothing.
      {"Headphones", Kind::None, 0, {}},
      {"Wave/Speakers", Kind::None, 0, {}},
      {"Recording/Wave", Kind::None, 0, {}},
      {"", Kind::None, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const script::Found found = script::FindNamed(names, c.text);
    EXPECT_EQ(found.What, c.kind);
    EXPECT_EQ(found.Matches, c.matches);
    // The index means something only when something was found; for several matches it is expected
    // to be that of the first.
    if (c.kind != Kind::None) {
      EXPECT_EQ(found.Index, static_cast<std::size_t>(c.index));
    }
  }
}

TEST(ScriptLineMatch, TheErrorNamesWhatWasAskedForAndEveryLineThatMatched) {
  const std::vector<script::NamedLine> lines = script::NamedLines(Listing());
  std::vector<script::Named> names;
  for (const script::NamedLine& line : lines) names.push_back(line.Names);
  // The first argument is the noun for the message, so the same function serves lines and devices.
  // Several matches are listed with their identities, which a script can then use to name one of
  // them.
  EXPECT_EQ(script::NotFoundText("line", "wav", script::FindNamed(names, "wav")),
            "several lines are named \"wav\": Speakers/Wave ({r}.{speakers}:0:0), "
            "Speakers USB/Wave ({r}.{usb}:0:0)");
  EXPECT_EQ(script::NotFoundText("output device", "Phones", script::FindNamed(names, "Phones")),
            "no output device is named \"Phones\"");
}

TEST(ScriptLineMatch, EachLineKnowsItsDeviceAndItsNameAsShown) {
  const std::vector<script::NamedLine> lines = script::NamedLines(Listing());
  ASSERT_EQ(lines.size(), 9u);
  // The listing calls this line "Master Volume", but a script sees it under the name of its
  // device.
  EXPECT_EQ(lines[0].Name, "Speakers") << "a device's own line is named by its device";
  EXPECT_EQ(lines[2].Name, "Player");
  EXPECT_EQ(lines[2].Device, "Speakers");
  EXPECT_EQ(lines[6].Device, "Speakers USB");
  // The short name leaves out "Recording", which is part of the name only where a line is listed
  // or matched.
  EXPECT_EQ(lines[6].Name, "Microphone");
  // Handed on (to the level display, say), a line carries its device's and destination's texts.
  EXPECT_EQ(lines[2].Line.MixerName, "Speakers");
  // Listing() sets neither of these texts on its lines, so they must come from the device and
  // destination around them.
  EXPECT_EQ(lines[2].Line.DestinationName, "Playback");
  EXPECT_EQ(lines[6].Line.MixerName, "Speakers USB");
  EXPECT_EQ(lines[6].Line.DestinationName, "Recording");
}

// --- The messages ----------------------------------------------------------------------------

TEST(ScriptRequest, ArgumentsTravelAsTheyAre) {
  // The largest number of arguments that is still accepted; one more is refused in the next test.
  std::vector<std::string> many(script::MaxArguments, "x");
  // Exactly at the bound: 4096 bytes, the ends included.
  std::vector<std::string> full = {std::string(script::MaxRequestBytes - 1, 'a')};
  // An empty argument is an argument of its own, encoded as a lone zero byte, so {""} must come
  // back as one empty text and not as nothing.
  const std::vector<std::vector<std::string>> cases = {
      {"status"},
      {"volume", "Line In", "+5"},
      {"--json", "mute", "Lautst\xC3\xA4rke", "toggle"},
      {""},
      {"", "", "list"},
      many,
      full,
  };
  for (const std::vector<std::string>& args : cases) {
    // Cut to 80 characters, since the cases at the bounds would otherwise print thousands.
    SCOPED_TRACE(testing::PrintToString(args).substr(0, 80));
    const std::optional<std::string> bytes = script::EncodeRequest(args);
    ASSERT_TRUE(bytes);
    // The last argument has its closing zero too, which lets the decoder tell a complete request
    // from one that was cut short.
    EXPECT_EQ(bytes->back(), '\0');
    EXPECT_EQ(script::DecodeRequest(*bytes), args);
  }
}

TEST(ScriptRequest, WhatDoesNotFitOrIsMalformedIsRefusedWhole) {
  // On the companion's side.
  const std::vector<std::vector<std::string>> unsent = {
      {},
      std::vector<std::string>(script::MaxArguments + 1, "x"),
      {std::string(script::MaxRequestBytes, 'a')},
      {"volume", std::string("Wa\0ve", 5), "5"},
  };
  // The long argument has MaxRequestBytes characters and so exceeds the bound by its closing zero.
  // The zero inside "Wa\0ve" would make two arguments of one on the other side, so the request is
  // refused before it is sent.
  for (const std::vector<std::string>& args : unsent) {
    SCOPED_TRACE(testing::PrintToString(args).substr(0, 80));
    EXPECT_EQ(script::EncodeRequest(args), std::nullopt);
  }
  // On the program's side.
  std::string tooMany;
  // Runs up to and including MaxArguments, which makes one argument too many. The length of 2 is
  // given because a text built from the literal alone would end before the zero.
  for (std::size_t i = 0; i <= script::MaxArguments; ++i) tooMany += std::string("x\0", 2);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // "volume", its zero and "50" make 9 bytes, so that length leaves off the zero that the literal
  // adds at its end. The literal is split because \0 followed directly by 50 would read as one
  // octal escape.
  const Case unread[] = {
      {"empty", ""},
      {"no end to the last argument", std::string("volume\0"
                                                  "50",
                                                  9)},
      {"no end at all", "status"},
      {"too large", std::string(script::MaxRequestBytes, '\0') + std::string(1, '\0')},
      {"too large by a byte", std::string(script::MaxRequestBytes, 'a') + std::string(1, '\0')},
      {"too many arguments", tooMany},
  };
  for (const Case& c : unread) {
    SCOPED_TRACE(c.what);
    // The result is nothing at all and not the arguments read so far, so a damaged request cannot
    // be carried out in part.
    EXPECT_EQ(script::DecodeRequest(c.bytes), std::nullopt);
  }
}

TEST(ScriptReply, EveryCodeWithItsOutputAndErrorTravels) {
  // One reply for each of the five codes, with output only, with an error only, with both and with
  // neither; an empty text must stay empty and not be lost on the way.
  const Reply cases[] = {
      {Exit::Done, "line: Wave\nvolume: 40\n", ""},
      {Exit::BadUsage, "", "unknown command \"x\""},
      {Exit::NoSuchLine, "", "no line is named \"Phones\""},
      {Exit::NotAnswering, "", "Lorvanquil is still starting; try again"},
      {Exit::Refused, "partial\n", "Windows refused"},
      {Exit::Done, "", ""},
  };
  for (const Reply& reply : cases) {
    SCOPED_TRACE(reply.Out + reply.Error);
    EXPECT_EQ(script::DecodeReply(script::EncodeReply(reply)), reply);
  }
}

TEST(ScriptReply, ZeroBytesAndOversizeTextsAreMadeToFit) {
  const std::optional<Reply> zeros =
      script::DecodeReply(script::EncodeReply({Exit::Done, std::string("a\0b", 3), "c\0d"}));
  ASSERT_TRUE(zeros);
  // A zero byte separates the output from the error in the encoded reply, so one inside the output
  // is replaced with a space.
  EXPECT_EQ(zeros->Out, "a b");
  EXPECT_EQ(zeros->Error, "c");  // a C string ends at its zero byte

  // The output alone would fill the whole reply, so both texts have to give way.
  const Reply huge{Exit::Done, std::string(script::MaxReplyBytes, 'o'), std::string(5000, 'e')};
  const std::string bytes = script::EncodeReply(huge);
  // The cut reply uses the bound exactly. The error is shortened to its own bound and the output
  // gets the room that is left.
  EXPECT_EQ(bytes.size(), script::MaxReplyBytes);
  const std::optional<Reply> cut = script::DecodeReply(bytes);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->Error, std::string(script::MaxReplyErrorBytes, 'e'));
  // The mark at the end tells a reader that the output was cut, and the "o" before it shows that
  // the text runs right up to the mark.
  EXPECT_TRUE(cut->Out.ends_with("o...(cut)\n"));
}

TEST(ScriptReply, BytesThatAreNoReplyAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A reply is a code byte, the output, a zero byte and the error, which runs to the end without a
  // zero of its own. Lengths are given with the literals because they contain zeros: "\0out\0e\0r"
  // is 1 + 3 + 1 + 3 = 8 bytes. The last case stays within the size of a reply but has an error
  // one byte longer than EncodeReply produces.
  const Case cases[] = {
      {"empty", ""},
      {"a code alone", std::string(1, '\0')},
      {"an unknown code", std::string("\x01out\0", 5)},
      {"a code past the last", std::string("\x06out\0", 5)},
      {"no separator", std::string("\0out", 4)},
      {"a zero byte in the error", std::string("\0out\0e\0r", 8)},
      {"too large", std::string(1, '\0') + std::string(script::MaxReplyBytes, '\0')},
      {"an error longer than a program sends",
       std::string(2, '\0') + std::string(script::MaxReplyErrorBytes + 1, 'e')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(script::DecodeReply(c.bytes), std::nullopt);
  }
}

// --- In the running program ----------------------------------------------------------------

// The window answers a request as the companion sends it.
std::optional<Reply> Request(TMainWindow& window, const std::vector<std::string>& args) {
  const std::optional<std::string> bytes = script::EncodeRequest(args);
  // Arguments that cannot be encoded do not reach the window, just as the companion would not send
  // them.
  if (!bytes) return std::nullopt;
  const std::optional<ui::Form::Reply> answer = window.Request(script::RequestTag, *bytes);
  // A missing answer, an answer under another tag and one that cannot be decoded all come back as
  // no reply; a test that must tell them apart calls the window itself.
  if (!answer || answer->Tag != script::ReplyTag) return std::nullopt;
  return script::DecodeReply(answer->Data);
}

// The main window over the simulated classic codec, the master line under control (volume 75,
// balance in the centre, not muted).
class ScriptWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Set after the base class has done its own set-up, so that nothing there can put it back.
    Settings.LaunchAtStartup = false;
  }
  Reply Ask(const std::vector<std::string>& args) {
    const std::optional<Reply> reply = Request(*form, args);
    EXPECT_TRUE(reply) << "no reply";
    return reply.value_or(Reply{Exit::BadUsage, {}, "no reply"});
  }
  // Every value the mixer holds, to tell that nothing was written.
  std::vector<std::vector<std::uint32_t>> MixerValues() {
    std::vector<std::vector<std::uint32_t>> values;
    // Reads controls 1 to 20 of device 0 only; a test with a second device has to compare that
    // one's values separately.
    for (std::uint32_t id = 1; id <= 20; ++id) values.push_back(driver.ValuesOf(0, id));
    return values;
  }
};

TEST_F(ScriptWindow, OnlyRequestsUnderTheirTagAreAnswered) {
  TMainWindow& f = Open();
  // The seven bytes are "status" with its closing zero, a valid request, so the tag alone is the
  // reason that it gets no answer.
  EXPECT_EQ(f.Request(script::RequestTag + 1, std::string("status\0", 7)), std::nullopt);
  const std::optional<ui::Form::Reply> answer =
      f.Request(script::RequestTag, std::string("status\0", 7));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Tag, script::ReplyTag);
}

TEST_F(ScriptWindow, StatusTellsTheLineUnderControlOrTheLineNamed) {
  Open();
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The first two cases show that no name and the controlled line's own name lead to the same
  // line. An id is device number, destination and connection, with -1 for the device's own line.
  // The balance is told in per cent, so the centre is 50 although the slider's middle is 30. Only
  // the JSON form says whether the line is the one under control.
  const Case cases[] = {
      {{"status"},
       "line: Sim Codec 97\ndevice: Sim Codec 97\nid: 0:0:-1\npresent: yes\nvolume: 75\n"
       "balance: 50\nmute: off\n"},
      {{"status", "Sim", "Codec", "97"},
       "line: Sim Codec 97\ndevice: Sim Codec 97\nid: 0:0:-1\npresent: yes\nvolume: 75\n"
       "balance: 50\nmute: off\n"},
      {{"status", "wave"},
       "line: Wave\ndevice: Sim Codec 97\nid: 0:0:0\npresent: yes\nvolume: 61\nbalance: 50\n"
       "mute: off\n"},
      {{"status", "0:0:2"},
       "line: CD Audio\ndevice: Sim Codec 97\nid: 0:0:2\npresent: yes\nvolume: 31\nbalance: 50\n"
       "mute: on\n"},
      {{"--json", "status"},
       "{\"line\":\"Sim Codec 97\",\"device\":\"Sim Codec 97\",\"id\":\"0:0:-1\","
       "\"controlled\":true,\"present\":true,\"volume\":75,\"balance\":50,\"mute\":false}\n"},
      {{"status", "Wave", "--json"},
       "{\"line\":\"Wave\",\"device\":\"Sim Codec 97\",\"id\":\"0:0:0\",\"controlled\":false,"
       "\"present\":true,\"volume\":61,\"balance\":50,\"mute\":false}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Reply reply = Ask(c.args);
    EXPECT_EQ(reply.Code, Exit::Done) << reply.Error;
    EXPECT_EQ(reply.Out, c.out);
    // A successful status leaves the error empty, so a script may take text there as a sign of
    // failure.
    EXPECT_EQ(reply.Error, "");
  }
}

TEST_F(ScriptWindow, ListShowsEveryLineWithTheOneUnderControlMarked) {
  Open();
  const Reply text = Ask({"list"});
  EXPECT_EQ(text.Code, Exit::Done);
  // The column of ids is as wide as the longest name needs. The star marks the line under control,
  // sources are indented under their device, and those past the first destination carry its name
  // in front.
  EXPECT_EQ(text.Out,
            "* Sim Codec 97                    0:0:-1\n"
            "    Wave                          0:0:0\n"
            "    SW Synth                      0:0:1\n"
            "    CD Audio                      0:0:2\n"
            "    Line In                       0:0:3\n"
            "    Microphone                    0:0:4\n"
            "    Recording Control/CD Audio    0:1:0\n"
            "    Recording Control/Line In     0:1:1\n"
            "    Recording Control/Microphone  0:1:2\n"
            "    Recording Control/Stereo Mix  0:1:3\n");
  // Each name shown names its line, or is one of several that it names.
  std::istringstream lines(text.Out);
  // Feeds the names of the list back into status, so that what a user copies from the list is
  // known to lead back to its line.
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    // The search starts at the fifth character, since the indent of a source line is itself a run
    // of spaces and would be found first.
    const std::size_t gap = line.find("  ", 4);
    ASSERT_NE(gap, std::string::npos);
    const std::string name = line.substr(line.find_first_not_of("* "), gap - 4);
    // The id is the last column and contains no spaces, so it is whatever follows the last one.
    const std::string id = line.substr(line.find_last_of(' ') + 1);
    const Reply status = Ask({"status", name});
    if (status.Code == Exit::Done) {
      EXPECT_NE(status.Out.find("\nid: " + id + "\n"), std::string::npos) << status.Out;
    } else {
      EXPECT_EQ(status.Code, Exit::NoSuchLine);
      EXPECT_NE(status.Error.find("several lines"), std::string::npos) << status.Error;
      // A name shared by a playback and a recording line is allowed to fail, provided that the
      // error offers this line's id as the way out.
      EXPECT_NE(status.Error.find("(" + id + ")"), std::string::npos) << status.Error;
    }
  }
  const Reply json = Ask({"list", "--json"});
  EXPECT_EQ(json.Code, Exit::Done);
  // The device's own line appears as the device object itself and is not repeated among its lines.
  EXPECT_EQ(json.Out,
            "{\"devices\":[{\"name\":\"Sim Codec 97\",\"id\":\"0:0:-1\",\"controlled\":true,"
            "\"lines\":[{\"name\":\"Wave\",\"id\":\"0:0:0\",\"controlled\":false},"
            "{\"name\":\"SW Synth\",\"id\":\"0:0:1\",\"controlled\":false},"
            "{\"name\":\"CD Audio\",\"id\":\"0:0:2\",\"controlled\":false},"
            "{\"name\":\"Line In\",\"id\":\"0:0:3\",\"controlled\":false},"
            "{\"name\":\"Microphone\",\"id\":\"0:0:4\",\"controlled\":false},"
            "{\"name\":\"Recording Control/CD Audio\",\"id\":\"0:1:0\",\"controlled\":false},"
            "{\"name\":\"Recording Control/Line In\",\"id\":\"0:1:1\",\"controlled\":false},"
            "{\"name\":\"Recording Control/Microphone\",\"id\":\"0:1:2\",\"controlled\":false},"
            "{\"name\":\"Recording Control/Stereo Mix\",\"id\":\"0:1:3\",\"controlled\":false}"
            "]}]}\n");
}

TEST_F(ScriptWindow, ChangesOfTheLineUnderControlMoveThePanelAndTheMixer) {
  TMainWindow& f = Open();
  struct Case {
    std::vector<std::string> args;
    int volume;
    int balance;  // the slider's position, 0..60
    bool muted;
  };
  // Each from the state the one before left.
  const Case cases[] = {
      {{"volume", "40"}, 40, 30, false},
      {{"volume", "+15"}, 55, 30, false},
      {{"volume", "-60"}, 0, 30, false},
      {{"volume", "+100"}, 100, 30, false},
      {{"balance", "0"}, 100, 0, false},
      {{"balance", "+50"}, 100, 30, false},
      {{"balance", "100"}, 100, 60, false},
      {{"balance", "centre"}, 100, 30, false},
      {{"balance", "+1"}, 100, 31, false},
      {{"balance", "-1"}, 100, 30, false},
      {{"mute", "on"}, 100, 30, true},
      {{"mute", "toggle"}, 100, 30, false},
      {{"mute", "toggle"}, 100, 30, true},
      {{"mute", "off"}, 100, 30, false},
      {{"volume", "Sim", "Codec", "97", "70"}, 70, 30, false},
  };
  // Steps add to the present level and stop at the ends: 40 + 15 is 55, 55 - 60 stops at 0, and 0
  // + 100 is 100. Balance is asked for in per cent but held in 60 slider steps, so 100 becomes 60
  // and +50 from the left end becomes 30. One per cent is only 0.6 of a step, yet +1 moves the
  // slider from 30 to 31 and -1 brings it back.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Reply reply = Ask(c.args);
    EXPECT_EQ(reply.Code, Exit::Done) << reply.Error;
    driver.Pump();
    EXPECT_EQ(f.Line.Volume(), c.volume);
    EXPECT_EQ(f.VolumeSlider.Value(), c.volume);
    EXPECT_EQ(f.BalanceSlider.Value(), c.balance);
    EXPECT_EQ(f.MuteBox.Checked(), c.muted);
    // Control 2 of device 0 is the mute of the codec's master line, with 1 for muted; control 1 is
    // its volume, with one value for each channel.
    EXPECT_EQ(driver.ValuesOf(0, 2), std::vector<std::uint32_t>{c.muted ? 1u : 0u});
    // The reply tells the state after the change.
    EXPECT_NE(reply.Out.find("volume: " + std::to_string(c.volume) + "\n"), std::string::npos)
        << reply.Out;
    EXPECT_NE(reply.Out.find(std::string("mute: ") + (c.muted ? "on" : "off")), std::string::npos)
        << reply.Out;
  }
  // The mixer holds what the panel shows: louder left, right at 0 for the left end.
  Ask({"balance", "0"});
  const std::vector<std::uint32_t> master = driver.ValuesOf(0, 1);
  // Two channels are needed before the two values below are read.
  ASSERT_EQ(master.size(), 2u);
  // The volume stands at 70 after the last case, so the left channel should be near 0.7 * 65535 =
  // 45875 while the right one is silent.
  EXPECT_GT(master[0], 45000u);
  EXPECT_EQ(master[1], 0u);
}

TEST_F(ScriptWindow, TheLevelDisplayShowsForAScriptUnlessItIsQuiet) {
  TMainWindow& f = Open();
  driver.Pump();
  // The cases depend on this option; were it off, those that expect a display would fail for a
  // reason that has nothing to do with scripts.
  ASSERT_TRUE(f.Display.Options().ShowForInput);
  struct Case {
    std::vector<std::string> args;
    bool shown;
    ui::OsdContent::Kind kind;
    std::string value;
  };
  // The quiet commands still take effect: the mute after them shows 35%, the volume set quietly
  // two rows earlier. Rows that expect no display leave the kind and value empty, as these are not
  // compared.
  const Case cases[] = {
      {{"volume", "30"}, true, ui::OsdContent::Kind::Volume, "30%"},
      {{"--quiet", "volume", "35"}, false, {}, {}},
      {{"balance", "0"}, true, ui::OsdContent::Kind::Balance, "L 100 | R 0"},
      {{"balance", "centre", "--quiet"}, false, {}, {}},
      {{"mute", "on"}, true, ui::OsdContent::Kind::Volume, "35%"},
      {{"mute", "off", "--QUIET"}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Takes down what an earlier command may have shown, so that a visible window can only belong
    // to this one.
    f.Display.Window.Hide();
    EXPECT_EQ(Ask(c.args).Code, Exit::Done);
    driver.Pump();
    EXPECT_EQ(f.Display.Window.Visible(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(f.Display.ShownFor(), LineSource::Script);
    EXPECT_EQ(f.Display.Window.Content().Title, "Sim Codec 97");
    EXPECT_EQ(f.Display.Window.Content().Shows, c.kind);
    EXPECT_EQ(f.Display.Window.Content().Value, c.value);
  }
  // Off in the options, a script shows nothing, as a hot key would not.
  f.Display.Window.Hide();
  // The first two switches are turned off, and with them the display for a change made by a
  // script, even without the quiet option.
  f.Display.SetOptions({false, false, ui::OsdPlace::BottomCentre});
  Ask({"volume", "50"});
  EXPECT_FALSE(f.Display.Window.Visible());
}

TEST_F(ScriptWindow, AnotherLineIsWrittenAndTheLineUnderControlStays) {
  TMainWindow& f = Open();
  driver.Pump();
  const std::vector<std::uint32_t> master = driver.ValuesOf(0, 1);
  // A copy from before the commands, compared at the end to show that the panel's line was neither
  // written nor read anew as another.
  const TLineState controlled = f.Line.State();

  const Reply volume = Ask({"volume", "Wave", "20"});
  EXPECT_EQ(volume.Code, Exit::Done) << volume.Error;
  EXPECT_NE(volume.Out.find("line: Wave\n"), std::string::npos) << volume.Out;
  EXPECT_NE(volume.Out.find("volume: 20\n"), std::string::npos) << volume.Out;
  // 20 per cent of 65535 is exactly 13107, written to both channels because the balance of the
  // line is in the centre.
  EXPECT_EQ(driver.ValuesOf(0, 3), (std::vector<std::uint32_t>{13107, 13107}));
  const Reply mute = Ask({"mute", "wave", "toggle"});
  EXPECT_EQ(mute.Code, Exit::Done) << mute.Error;
  // Control 4 is the mute of the "Wave" line, whose volume is control 3. The line was not muted,
  // so the toggle gives 1.
  EXPECT_EQ(driver.ValuesOf(0, 4), std::vector<std::uint32_t>{1});
  driver.Pump();

  EXPECT_EQ(driver.ValuesOf(0, 1), master);
  EXPECT_EQ(driver.ValuesOf(0, 2), std::vector<std::uint32_t>{0});
  EXPECT_EQ(f.Line.State(), controlled);
  // Connection -1 is still the master line, so naming another line in a command does not choose
  // it.
  EXPECT_EQ(f.Line.CurrentLine().Connection, -1);
  EXPECT_EQ(f.VolumeSlider.Value(), 75);
  EXPECT_FALSE(f.MuteBox.Checked());
  // The display names the line changed, with its device, as for a program in front.
  ASSERT_TRUE(f.Display.Window.Visible());
  EXPECT_EQ(f.Display.ShownFor(), LineSource::Script);
  EXPECT_EQ(f.Display.Window.Content().Title, "Wave");
  EXPECT_EQ(f.Display.Window.Content().Detail, "Sim Codec 97");
  // The mute shows as silent while the value keeps the level of 20%, the one the line will have
  // when the mute is taken off.
  EXPECT_TRUE(f.Display.Window.Content().Silent);
  EXPECT_EQ(f.Display.Window.Content().Value, "20%");

  // A change that changes nothing writes nothing.
  const std::size_t sets = driver.Sets.size();
  EXPECT_EQ(Ask({"volume", "Wave", "20"}).Code, Exit::Done);
  EXPECT_EQ(driver.Sets.size(), sets);
}

TEST_F(ScriptWindow, ChoosePutsTheLineUnderControlAsADoubleClickDoes) {
  TMainWindow& f = Open();
  // "sw" is the beginning of just one name, so the short form is enough to choose the line.
  const Reply reply = Ask({"choose", "sw"});
  EXPECT_EQ(reply.Code, Exit::Done) << reply.Error;
  EXPECT_EQ(reply.Out,
            "line: SW Synth\ndevice: Sim Codec 97\nid: 0:0:1\npresent: yes\nvolume: 46\n"
            "balance: 50\nmute: off\n");
  const TxMixerControls& line = f.Line.CurrentLine();
  EXPECT_EQ(line.Destination, 0);
  EXPECT_EQ(line.Connection, 1);
  EXPECT_EQ(line.ConnectionName, "SW Synth");
  EXPECT_EQ(line.DestinationName, "Volume Control");
  EXPECT_EQ(line.MixerName, "Sim Codec 97");
  // Exactly one node is marked, so the mark has left the former line and not merely been added to
  // the new one.
  EXPECT_EQ(MarkedNodes(), 1);
  // The path is device, destination, then place under it. The destination's own line comes first
  // there, so connection 1 stands in place 2.
  EXPECT_EQ(Node({0, 0, 2}).ImageIndex(), ImageMarked);
  EXPECT_EQ(f.VolumeSlider.Value(), 46);

  // The same as a double click on the node makes of it.
  const TxMixerControls chosen = line;
  // Goes back to the master line first, so that the double click has a change to make and its
  // result is not simply what the command left.
  ASSERT_EQ(Ask({"choose", "0:0:-1"}).Code, Exit::Done);
  ASSERT_EQ(f.Line.CurrentLine().Connection, -1);
  f.TreeView.UserSelect(&Node({0, 0, 2}));
  f.TreeView.DoubleClick();
  const TxMixerControls& clicked = f.Line.CurrentLine();
  EXPECT_EQ(clicked.Id, chosen.Id);
  // Compares the numbers and the names field by field, so a line chosen by a script cannot differ
  // from a clicked one in the texts that the panel uses.
  EXPECT_EQ(std::tie(clicked.Mixer, clicked.Destination, clicked.Connection, clicked.MixerName,
                     clicked.DestinationName, clicked.ConnectionName),
            std::tie(chosen.Mixer, chosen.Destination, chosen.Connection, chosen.MixerName,
                     chosen.DestinationName, chosen.ConnectionName));

  // A change without a name now goes to the chosen line, which the next save keeps.
  Ask({"volume", "50"});
  // Control 5 is the volume of "SW Synth". Half of 65535 is 32767.5, which is rounded up to 32768.
  EXPECT_EQ(driver.ValuesOf(0, 5), (std::vector<std::uint32_t>{32768, 32768}));
  f.SaveSettings();
  // The choice lasts past this run through the settings, where the connection is stored as a
  // number.
  EXPECT_EQ(Settings.LineConnection, 1);
}

TEST_F(ScriptWindow, ANameThatIsNoLineOrSeveralChangesNothing) {
  TMainWindow& f = Open();
  driver.Pump();
  const auto before = MixerValues();
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // "CD" is the beginning of a playback and a recording line, and "microphone" is the full name of
  // two, so both are refused. Taking the first match would change a line that the script may not
  // have meant.
  const Case cases[] = {
      {{"status", "Headphones"}, "no line is named \"Headphones\""},
      {{"volume", "Headphones", "10"}, "no line is named \"Headphones\""},
      {{"choose", "Headphones"}, "no line is named \"Headphones\""},
      {{"mute", "CD", "on"},
       "several lines are named \"CD\": Sim Codec 97/CD Audio (0:0:2), "
       "Sim Codec 97/Recording Control/CD Audio (0:1:0)"},
      {{"balance", "microphone", "centre"},
       "several lines are named \"microphone\": Sim Codec 97/Microphone (0:0:4), "
       "Sim Codec 97/Recording Control/Microphone (0:1:2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Reply reply = Ask(c.args);
    EXPECT_EQ(reply.Code, Exit::NoSuchLine);
    EXPECT_EQ(reply.Error, c.error);
    EXPECT_EQ(reply.Out, "");
  }
  // Checked once after the whole table, so a write made by one of the cases shows here.
  EXPECT_EQ(MixerValues(), before);
  EXPECT_EQ(f.Line.CurrentLine().Connection, -1);
  EXPECT_FALSE(f.Display.Window.Visible());
}

TEST_F(ScriptWindow, WhatALineDoesNotHaveIsRefused) {
  // A second device whose one line is mono and has no mute.
  sim::Device beeper = sim::SimpleDevice("Beeper");
  // Assigns only the sim::Line part of the destination, which becomes mono and has a volume but no
  // mute control; what the destination holds beyond that part stays as SimpleDevice made it.
  static_cast<sim::Line&>(beeper.Destinations[0]) =
      sim::MakeLine(0xFFFF0000, "Master Volume", 1, {sim::Volume(1, 1, 30000)});
  driver.Devices.push_back(beeper);
  Open();
  driver.Pump();
  const auto before = MixerValues();
  // Kept apart because MixerValues reads the first device only.
  const std::vector<std::uint32_t> beeperBefore = driver.ValuesOf(1, 1);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The centre is refused as well as a number or a step: on a mono line there is no balance to
  // set, and a reply of success would claim a change that did not happen. The id 0:0:4 is used
  // because "Microphone" alone would name two lines.
  const Case cases[] = {
      // The codec's playback microphone is mono.
      {{"balance", "0:0:4", "0"}, "\"Microphone\" has no balance"},
      {{"balance", "0:0:4", "+5"}, "\"Microphone\" has no balance"},
      {{"balance", "Beeper", "centre"}, "\"Beeper\" has no balance"},
      {{"mute", "Beeper", "toggle"}, "\"Beeper\" has no mute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Reply reply = Ask(c.args);
    EXPECT_EQ(reply.Code, Exit::Refused);
    EXPECT_EQ(reply.Error, c.error);
  }
  // Under control, the same.
  ASSERT_EQ(Ask({"choose", "0:0:4"}).Code, Exit::Done);
  const Reply reply = Ask({"balance", "centre"});
  EXPECT_EQ(reply.Code, Exit::Refused);
  EXPECT_EQ(reply.Error, "\"Microphone\" has no balance");
  EXPECT_EQ(MixerValues(), before);
  EXPECT_EQ(driver.ValuesOf(1, 1), beeperBefore);
  // What the line has still changes.
  EXPECT_EQ(Ask({"volume", "Beeper", "50"}).Code, Exit::Done);
  // One channel, so one value: half of 65535, rounded up. The missing controls do not keep the
  // line from taking a volume.
  EXPECT_EQ(driver.ValuesOf(1, 1), std::vector<std::uint32_t>{32768});
}

TEST_F(ScriptWindow, ARequestThatIsNoCommandChangesNothing) {
  TMainWindow& f = Open();
  driver.Pump();
  const auto before = MixerValues();
  const TLineState state = f.Line.State();
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  // These bytes are written by hand because EncodeRequest would refuse to make the first three.
  // The lengths count the closing zeros: "volume", "loud" and their zeros are 7 + 5 = 12, and
  // "volume", "--now", "50" with theirs are 7 + 6 + 3 = 16. The last three cases are well formed,
  // and it is the command parser that turns them down.
  const Case cases[] = {
      {"no end",
       std::string("volume\0"
                   "50",
                   9),
       "the request could not be read"},
      {"empty", "", "the request could not be read"},
      {"too large", std::string(script::MaxRequestBytes + 1, '\0'),
       "the request could not be read"},
      {"no level", std::string("volume\0loud\0", 12), "volume: \"loud\" is no level"},
      {"an unknown option",
       std::string("volume\0--now\0"
                   "50\0",
                   16),
       "unknown option \"--now\""},
      {"nothing", std::string("--quiet\0", 8), "no command given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Calls the handler directly, past the check of the tag. Even an unreadable request gets a
    // proper reply, so the companion has an error to print.
    const std::optional<Reply> reply = script::DecodeReply(f.ScriptRequest(c.bytes));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Code, Exit::BadUsage);
    EXPECT_NE(reply->Error.find(c.error), std::string::npos) << reply->Error;
    EXPECT_EQ(reply->Out, "");
  }
  driver.Pump();
  EXPECT_EQ(MixerValues(), before);
  EXPECT_EQ(f.Line.State(), state);
  EXPECT_FALSE(f.Display.Window.Visible());
}

// A request that arrives while a start-up error box holds the program, before the line is under
// control, is told to come again and changes nothing.
TEST_F(ScriptWindow, BeforeStartUpIsOverTheProgramIsNotAnswering) {
  Settings.SkinName = "Gone";
  // Taken from the driver before the window opens, so the comparison below also covers what
  // start-up itself might write.
  const auto before = MixerValues();
  std::vector<std::optional<Reply>> replies;
  // Runs while the error box for the missing skin is open and Open() has not yet returned, so the
  // window is reached through the fixture's pointer.
  backend.WhileErrorShown = [&] {
    replies.push_back(Request(*form, {"volume", "10"}));
    replies.push_back(Request(*form, {"status"}));
  };
  TMainWindow& f = Open();
  // Two replies mean one box. Without this check a start with no box at all would leave the loop
  // below with nothing to look at.
  ASSERT_EQ(replies.size(), 2u) << "no start-up error box";
  for (const std::optional<Reply>& reply : replies) {
    // The window does reply, with a code of its own, so that a script can tell a program still
    // starting from a mistake in its command.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Code, Exit::NotAnswering);
    EXPECT_EQ(reply->Error, "Lorvanquil is still starting; try again");
  }
  EXPECT_EQ(MixerValues(), before);
  // Once it is, the same request is carried out.
  ASSERT_TRUE(f.StartedUp);
  EXPECT_EQ(Ask({"volume", "10"}).Code, Exit::Done);
  EXPECT_EQ(f.VolumeSlider.Value(), 10);
}

// This window runs over winmm, where the two verbs are refused with a hint at what they need, even
// though the device named exists.
TEST_F(ScriptWindow, WindowsDefaultDevicesCannotBeChangedUnderWinmm) {
  Open();
  for (const char* verb : {"output", "input"}) {
    SCOPED_TRACE(verb);
    const Reply reply = Ask({verb, "Sim", "Codec", "97"});
    EXPECT_EQ(reply.Code, Exit::Refused);
    EXPECT_NE(reply.Error.find("Core Audio"), std::string::npos) << reply.Error;
  }
}

// Makes an endpoint Windows' default as asked, or refuses every call.
class SwitchingPolicy : public mixer::DefaultEndpointPolicy {
 public:
  explicit SwitchingPolicy(std::shared_ptr<endpointfakes::SourceState> system)
      : system_(std::move(system)) {}
  Answer SetDefault(const std::string& id, mixer::EndpointRole role) override {
    // Counted before the refusal, so a test can tell a switch that was refused here from one that
    // was not tried.
    ++calls;
    if (refuse) return Answer::Refused;
    // The other roles are accepted without effect, so the recorded default changes only with the
    // console role. A caller that left that role out would be noticed by the tests.
    if (role != mixer::EndpointRole::Console) return Answer::Done;
    for (const auto& endpoint : system_->endpoints) {
      if (endpoint->id == id) {
        (endpoint->flow == mixer::EndpointFlow::Render ? system_->defaultOutput
                                                       : system_->defaultInput) = id;
      }
    }
    return Answer::Done;
  }
  bool Answers() override { return true; }

  bool refuse = false;
  int calls = 0;

 private:
  std::shared_ptr<endpointfakes::SourceState> system_;
};

// The main window over endpoints: speakers (the default output), headphones, a microphone, and a
// player on the speakers.
class ScriptEndpoints : public EndpointWindowTest {
 protected:
  void SetUp() override {
    // The base class sets up the services first; the endpoints, the defaults and the policy have
    // to be in place before a test calls Start.
    EndpointWindowTest::SetUp();
    Settings.LaunchAtStartup = false;
    speakers = Add("Speakers", "{0.0.0}.{1-speakers}");
    headphones = Add("USB Headphones", "{0.0.0}.{2-headphones}");
    microphone = Add("Microphone", "{0.0.1}.{1-mic}", EndpointFlow::Capture);
    system->defaultOutput = speakers->id;
    system->defaultInput = microphone->id;
    player = endpointfakes::NewState("Player", EndpointFlow::Render, 2);
    player->id = "c:\\player.exe";
    speakers->sessions = {player};
    // The window reaches the policy through this pointer. It belongs to the fixture, so a test can
    // still change refuse after the window has started.
    services.DefaultEndpoints = &policy;
  }
  Reply Ask(const std::vector<std::string>& args) {
    const std::optional<Reply> reply = Request(*form, args);
    EXPECT_TRUE(reply) << "no reply";
    return reply.value_or(Reply{Exit::BadUsage, {}, "no reply"});
  }

  std::shared_ptr<EndpointState> speakers, headphones, microphone, player;
  // Shares the state object of the base class, so a switch made through the policy shows in the
  // defaults that the tests read.
  SwitchingPolicy policy{system};
};

TEST_F(ScriptEndpoints, OutputAndInputMakeADeviceWindowsDefault) {
  Start();
  struct Case {
    std::vector<std::string> args;
    Exit code;
    std::string out;
    std::string error;
    std::string defaultOutput;
    std::string defaultInput;
  };
  const std::string speakersId = speakers->id;
  const std::string headphonesId = headphones->id;
  const std::string microphoneId = microphone->id;
  // Each case starts from the defaults that the one before left, so the two refused cases expect
  // those of the last success unchanged. A device can be named by the beginning of its name, by
  // its full name in another case or by its identity. The microphone exists but is no output, so
  // the error speaks of output devices.
  const Case cases[] = {
      {{"output", "usb"}, Exit::Done, "output: USB Headphones\n", "", headphonesId, microphoneId},
      {{"output", "SPEAKERS", "--json"},
       Exit::Done,
       "{\"output\":{\"name\":\"Speakers\",\"id\":\"{0.0.0}.{1-speakers}\"}}\n",
       "",
       speakersId,
       microphoneId},
      {{"output", "{0.0.0}.{2-headphones}"},
       Exit::Done,
       "output: USB Headphones\n",
       "",
       headphonesId,
       microphoneId},
      {{"input", "Micro"}, Exit::Done, "input: Microphone\n", "", headphonesId, microphoneId},
      // Each flow its own devices.
      {{"output", "Microphone"},
       Exit::NoSuchLine,
       "",
       "no output device is named \"Microphone\"",
       headphonesId,
       microphoneId},
      {{"input", "Speakers"},
       Exit::NoSuchLine,
       "",
       "no input device is named \"Speakers\"",
       headphonesId,
       microphoneId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Reply reply = Ask(c.args);
    EXPECT_EQ(reply.Code, c.code);
    EXPECT_EQ(reply.Out, c.out);
    EXPECT_EQ(reply.Error, c.error);
    // Both defaults are checked every time, as a switch of the output must leave the input alone
    // and the other way round.
    EXPECT_EQ(system->defaultOutput, c.defaultOutput);
    EXPECT_EQ(system->defaultInput, c.defaultInput);
  }
}

TEST_F(ScriptEndpoints, ASwitchWindowsRefusesIsTold) {
  Start();
  // Turned on after the start, so the window opens as usual and it is the command that meets the
  // refusal.
  policy.refuse = true;
  const Reply reply = Ask({"output", "USB", "Headphones"});
  EXPECT_EQ(reply.Code, Exit::Refused);
  EXPECT_EQ(reply.Error, "Windows refused to make \"USB Headphones\" its default");
  EXPECT_EQ(system->defaultOutput, speakers->id);
  // Shows that the policy was really asked, so the error stems from its answer and not from a
  // check made before.
  EXPECT_GT(policy.calls, 0);
}

TEST_F(ScriptEndpoints, AnotherDevicesLineOrAProgramIsWrittenAndShownByItsName) {
  TMainWindow& f = Start();
  const TLineState controlled = f.Line.State();
  const Reply device = Ask({"volume", "USB", "Headphones", "20"});
  EXPECT_EQ(device.Code, Exit::Done) << device.Error;
  // The level is a float set from 20 per cent, so it is compared with a small tolerance.
  EXPECT_NEAR(headphones->master, 0.2f, 0.001f);
  ASSERT_TRUE(f.Display.Window.Visible());
  EXPECT_EQ(f.Display.Window.Content().Title, "USB Headphones");

  // Hidden so that the next check sees a display raised by the second command.
  f.Display.Window.Hide();
  // The device in front of the name makes clear which of the program's entries is meant, here the
  // session on the speakers.
  const Reply program = Ask({"volume", "Speakers/Player", "30"});
  EXPECT_EQ(program.Code, Exit::Done) << program.Error;
  EXPECT_NEAR(player->master, 0.3f, 0.001f);
  EXPECT_FLOAT_EQ(speakers->master, 0.5f) << "the device's own level is left alone";
  ASSERT_TRUE(f.Display.Window.Visible());
  EXPECT_EQ(f.Display.Window.Content().Title, "Player");
  EXPECT_EQ(f.Display.Window.Content().Detail, "Speakers");

  EXPECT_EQ(f.Line.State(), controlled);
  // The line under control follows the default output and carries that in its name, and the writes
  // to another device and to a program have not replaced it.
  EXPECT_EQ(f.Line.CurrentLine().MixerName, "Default output - Speakers");
}

// --- Without the program -------------------------------------------------------------------

// A location whose user folder lies in the test's folder too, so that anything made there shows.
class UserLocation : public fakes::FakeLocation {
 public:
  UserLocation(std::filesystem::path exe, std::filesystem::path user)
      : FakeLocation(std::move(exe)), user_(std::move(user)) {}
  // Points into the test's folder in place of the fake's own answer, so that files made for the
  // user are caught by Snapshot().
  std::filesystem::path UserDataFolder() override { return user_; }

 private:
  std::filesystem::path user_;
};

// The companion alone over the simulated classic codec.
class ScriptAlone : public ::testing::Test, protected ProcessFakes {
 protected:
  void SetUp() override {
    // Starts from known settings, because Settings and Options are globals that earlier tests in
    // the same process may have changed.
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    Options = {};
    driver.Devices = {sim::ClassicCodec()};
    services = WireFakes();
    // Made beforehand, so the folder itself is part of the first snapshot and only something put
    // into it counts as a change.
    std::filesystem::create_directories(folder.Path() / "AppData");
    // Set after WireFakes, which fills in the services and would replace it. The location is a
    // member of the fixture, so the pointer holds for the whole test.
    services.Location = &userLocation;
  }

  // The settings as the program saved them last, choosing Line In (the codec's 4th source).
  void SaveChoosingLineIn() {
    // Has to come before the two writes, which then go to the test's folder.
    SetProgramFolder(folder.Path());
    // Changes a copy and leaves the global at the master line, so the companion can learn of the
    // choice only by reading the file.
    TSettings saved = Settings;
    saved.LineMixer = 0;
    saved.LineDestination = 0;
    saved.LineConnection = 3;
    // In a helper, ASSERT leaves the helper and not the test, so the caller checks for itself that
    // the file is there.
    ASSERT_TRUE(WriteSettingsFile(saved));
    ASSERT_TRUE(SaveOptions());
  }

  // Every file and folder under the test's folder, with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    // The map is sorted by relative name, so two snapshots compare equal whatever order the folder
    // is walked in.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
      const std::string name = entry.path().lexically_relative(folder.Path()).generic_string();
      if (entry.is_directory()) {
        // Folders are entered too; otherwise an empty one made by the companion would go
        // unnoticed.
        files[name] = "(folder)";
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      files[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
  }

  Reply Run(const std::vector<std::string>& args) {
    // Goes through the real parser, so the tests give arguments as a user types them. A parse
    // error is recorded, and an empty command is then run instead of reading a missing one.
    const script::Parsed parsed = script::ParseCommand(args);
    EXPECT_TRUE(parsed.Command) << parsed.Error;
    return RunAlone(services, parsed.Command.value_or(Command{}));
  }

  platform::Services services;
  UserLocation userLocation{folder.Path() / "lorvanquil.exe", folder.Path() / "AppData"};
};

TEST_F(ScriptAlone, TheSavedChoiceIsTheLineUnderControlAndNoSettingsAreWritten) {
  SaveChoosingLineIn();
  const auto before = Snapshot();
  // Makes sure that the settings were saved at all, since two empty snapshots would be equal as
  // well.
  ASSERT_EQ(before.count("lorvanquil.ini"), 1u);

  const Reply status = Run({"status"});
  EXPECT_EQ(status.Code, Exit::Done) << status.Error;
  EXPECT_EQ(status.Out,
            "line: Line In\ndevice: Sim Codec 97\nid: 0:0:3\npresent: yes\nvolume: 15\n"
            "balance: 50\nmute: on\n");

  // Line In stands at 15, so +35 makes 50, which is 32768 on both channels. The step is thus
  // counted from the saved choice's level and not from the master line's 75.
  const Reply volume = Run({"volume", "+35"});
  EXPECT_EQ(volume.Code, Exit::Done) << volume.Error;
  EXPECT_EQ(driver.ValuesOf(0, 9), (std::vector<std::uint32_t>{32768, 32768}));
  EXPECT_EQ(Run({"mute", "off"}).Code, Exit::Done);
  // Control 10 is the mute of Line In; its volume is control 9.
  EXPECT_EQ(driver.ValuesOf(0, 10), std::vector<std::uint32_t>{0});
  // A line that is named is written whatever the saved choice is, just as in the running program.
  EXPECT_EQ(Run({"volume", "Wave", "0"}).Code, Exit::Done);
  EXPECT_EQ(driver.ValuesOf(0, 3), (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(Run({"--json", "list"}).Code, Exit::Done);

  // Compared after reading, writing and listing, so none of these commands may touch a file or
  // leave a temporary one.
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScriptAlone, WithoutSettingsTheMasterLineIsUnderControlAndNoneAreMade) {
  // Nothing was saved in this test, so the snapshot holds no settings file and the companion has
  // to manage without one.
  const auto before = Snapshot();
  const Reply status = Run({"status", "--json"});
  EXPECT_EQ(status.Code, Exit::Done) << status.Error;
  EXPECT_EQ(status.Out,
            "{\"line\":\"Sim Codec 97\",\"device\":\"Sim Codec 97\",\"id\":\"0:0:-1\","
            "\"controlled\":true,\"present\":true,\"volume\":75,\"balance\":50,\"mute\":false}\n");
  EXPECT_EQ(Run({"balance", "0"}).Code, Exit::Done);
  // Balance 0 silences the right channel, while the left one keeps exactly the 49151 that the
  // master line had.
  EXPECT_EQ(driver.ValuesOf(0, 1), (std::vector<std::uint32_t>{49151, 0}));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScriptAlone, ChooseNeedsTheProgram) {
  SaveChoosingLineIn();
  const auto before = Snapshot();
  const Reply reply = Run({"choose", "Wave"});
  // The same code as for a program still starting: the command itself is sound, but there is
  // nobody to carry it out. A choice made here would have to be stored in the settings, which the
  // companion leaves alone.
  EXPECT_EQ(reply.Code, Exit::NotAnswering);
  EXPECT_EQ(reply.Error, "Lorvanquil is not running; choose needs it");
  // The refusal comes before the mixer is written, and the snapshot below shows the same for the
  // files.
  EXPECT_TRUE(driver.Sets.empty());
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScriptAlone, WithoutADeviceThereIsNoLine) {
  driver.Devices.clear();
  // Reading, writing and listing must agree on this answer; an empty list reported as a success
  // would hide from a script that there is no device.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"volume", "50"},
        std::vector<std::string>{"list"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Reply reply = Run(args);
    EXPECT_EQ(reply.Code, Exit::NoSuchLine);
    EXPECT_EQ(reply.Error, "there is no sound device");
  }
}

TEST_F(ScriptAlone, HelpNeedsNothingAtAll) {
  // Takes away the last thing the companion could ask for, so the usage text must come without a
  // mixer or saved settings.
  driver.Devices.clear();
  const Reply reply = Run({"--help"});
  EXPECT_EQ(reply.Code, Exit::Done);
  EXPECT_EQ(reply.Out, script::UsageText());
}

}  // namespace
