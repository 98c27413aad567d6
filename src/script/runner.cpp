/*
 * Carries out one parsed command against a Host and answers with an exit code, output and error
 * text. Run picks the handler; those that work on a line first get a Target from Resolve, take its
 * levels with Read and let StatusText word the answer. The target's UnderControl flag decides the
 * route: the controlled line is read and changed through the host's TLineModel, another line
 * straight through sound::Lines. After a change the line is read again, so the reply shows what
 * was read back and not what was asked for.
 */
#include "script/runner.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "script/linematch.h"

namespace script {

namespace {

using sound::ListedLine;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

const char* Bool(bool value) {
  return value ? "true" : "false";
}

Reply Failed(Exit code, std::string error) {
  return {code, {}, std::move(error)};
}

// A line a command works on, with the names a reply gives it.
struct Target {
  ListedLine Line;
  std::string Device;
  std::string Name;
  // Sends Read and ChangeLine through the model instead of the line list.
  bool UnderControl = false;
};

bool IsDeviceLine(const ListedLine& line) {
  return line.Destination == 0 && line.Connection == -1;
}

// Builds the target from the model alone, without a search of the listed lines. A device's own
// line takes the device's name as its own.
Target UnderControl(TLineModel& model) {
  const ListedLine& line = model.CurrentLine();
  return {line, line.MixerName, IsDeviceLine(line) ? line.MixerName : line.ConnectionName, true};
}

// The line the command names, or the line under control; none with the reply's error set.
std::optional<Target> Resolve(const Command& command, Host& host, Reply& reply) {
  TLineModel& model = host.Line();
  if (command.Line.empty()) return UnderControl(model);
  const std::vector<NamedLine> lines = NamedLines(host.Lines().List());
  std::vector<Named> names;
  names.reserve(lines.size());
  for (const NamedLine& line : lines) names.push_back(line.Names);
  const Found found = FindNamed(names, command.Line);
  if (found.What != Found::Kind::One) {
    reply = Failed(Exit::NoSuchLine, NotFoundText("line", command.Line, found));
    return std::nullopt;
  }
  // names was filled in the order of lines, so an index found in one fits the other.
  const NamedLine& named = lines[found.Index];
  // Naming the controlled line must not bypass the model, so the target comes from there and only
  // its names are replaced by the listed ones.
  if (sound::SameLine(named.Line.Id, model.CurrentLine().Id)) {
    Target target = UnderControl(model);
    target.Name = named.Name;
    target.Device = named.Device;
    return target;
  }
  return Target{named.Line, named.Device, named.Name, false};
}

struct Reading {
  TLineState State;
  bool Present = false;
  std::string Note;
};

Reading Read(const Target& target, Host& host) {
  Reading reading;
  if (target.UnderControl) {
    TLineModel& model = host.Line();
    reading.State = model.State();
    reading.Present = !model.LineMissing() && !model.LineAbsent() && !model.ChoiceAbsent();
    reading.Note = model.LineNote();
  } else {
    reading.Present = host.Lines().Read(target.Line.Id, reading.State);
  }
  return reading;
}

std::string StatusText(const Command& command, const Target& target, const Reading& reading) {
  const TLineState& state = reading.State;
  const std::string id = IdentityText(target.Line.Id);
  if (command.Json) {
    std::string json = "{\"line\":" + Quoted(target.Name) + ",\"device\":" + Quoted(target.Device) +
                       ",\"id\":" + Quoted(id) + ",\"controlled\":" + Bool(target.UnderControl) +
                       ",\"present\":" + Bool(reading.Present);
    // The levels are left out when the line is not present, so a script must look at "present"
    // before it looks for them.
    if (reading.Present) {
      json += ",\"volume\":" + std::to_string(state.Volume) +
              ",\"balance\":" + std::to_string(BalanceShown(state.Balance)) +
              ",\"mute\":" + Bool(state.Silent());
    }
    return json + "}\n";
  }
  std::string text = "line: " + target.Name + "\ndevice: " + target.Device + "\nid: " + id +
                     "\npresent: " + (reading.Present ? "yes" : "no");
  // The note goes into the plain text only; the JSON answer has no field for it.
  if (!reading.Present && !reading.Note.empty()) text += " (" + reading.Note + ")";
  text += "\n";
  if (reading.Present) {
    text += "volume: " + std::to_string(state.Volume) +
            "\nbalance: " + std::to_string(BalanceShown(state.Balance)) +
            "\nmute: " + (state.Silent() ? "on" : "off") + "\n";
  }
  return text;
}

// Lists the devices with their lines, as JSON or as aligned text with "* " before the controlled
// line. listed[d] holds the lines of devices[d], so both must keep the same order.
std::string ListText(const Command& command, Host& host) {
  const std::vector<sound::ListedDevice> devices = host.Lines().List();
  const sound::LineId controlled = host.Line().CurrentLine().Id;
  // Each device with its lines; the device's own line, listed first, stands for the device.
  std::vector<std::vector<NamedLine>> listed;
  for (const sound::ListedDevice& device : devices) listed.push_back(NamedLines({device}));
  const auto shownName = [](const NamedLine& line) {
    if (IsDeviceLine(line.Line)) return line.Name;
    // Past the first destination, a line goes with its destination's name.
    return line.Line.Destination > 0 && line.Names.WholeNames.size() > 1 ? line.Names.WholeNames[1]
                                                                         : line.Name;
  };
  const auto isControlled = [&](const NamedLine& line) {
    return sound::SameLine(line.Line.Id, controlled);
  };
  std::string out;
  if (command.Json) {
    out = "{\"devices\":[";
    for (std::size_t d = 0; d < listed.size(); ++d) {
      const std::vector<NamedLine>& lines = listed[d];
      // Without an own line the device's entry gets no id and no controlled field, and its lines
      // start at index 0 instead of 1.
      const bool own = !lines.empty() && IsDeviceLine(lines.front().Line);
      out += (d ? ",{\"name\":" : "{\"name\":") + Quoted(devices[d].Name);
      if (own) {
        out += ",\"id\":" + Quoted(lines.front().Names.Id) +
               ",\"controlled\":" + Bool(isControlled(lines.front()));
      }
      out += ",\"lines\":[";
      for (std::size_t i = own ? 1 : 0; i < lines.size(); ++i) {
        out += (i > (own ? 1u : 0u) ? ",{\"name\":" : "{\"name\":") + Quoted(shownName(lines[i])) +
               ",\"id\":" + Quoted(lines[i].Names.Id) +
               ",\"controlled\":" + Bool(isControlled(lines[i])) + "}";
      }
      out += "]}";
    }
    return out + "]}\n";
  }
  std::size_t width = 0;
  for (const sound::ListedDevice& device : devices) width = std::max(width, device.Name.size());
  for (const std::vector<NamedLine>& lines : listed)
    for (const NamedLine& line : lines) width = std::max(width, shownName(line).size() + 2);
  // A name wider than 48 bytes is not cut but pushes its own id to the right, so that one long
  // name does not widen every row.
  width = std::min<std::size_t>(width, 48);
  for (std::size_t d = 0; d < listed.size(); ++d) {
    const std::vector<NamedLine>& lines = listed[d];
    const bool own = !lines.empty() && IsDeviceLine(lines.front().Line);
    if (!own) out += "  " + devices[d].Name + "\n";
    for (const NamedLine& line : lines) {
      std::string name = (IsDeviceLine(line.Line) ? "" : "  ") + shownName(line);
      if (name.size() < width) name.resize(width, ' ');
      out += (isControlled(line) ? "* " : "  ") + name + "  " + line.Names.Id + "\n";
    }
  }
  return out;
}

// The state after the change the command asks for.
TLineState Changed(const Command& command, TLineState state) {
  switch (command.What) {
    case Verb::Volume:
      if (command.How == Change::Set) state.Volume = command.Amount;
      if (command.How == Change::Up) state.Volume += command.Amount;
      if (command.How == Change::Down) state.Volume -= command.Amount;
      // Clamped after the step: down 10 from 5 gives -5 and then 0.
      state.Volume = std::clamp(state.Volume, 0, sound::MaxVolume);
      break;
    case Verb::Balance: {
      if (command.How == Change::Centre) {
        state.Balance = sound::CentreBalance;
      } else if (command.How == Change::Set) {
        state.Balance = BalancePosition(command.Amount);
      } else {
        const int sign = command.How == Change::Up ? 1 : -1;
        // The step is made on the shown scale and then turned back into a position: from a shown
        // 50, up 5 aims at 55 and takes the position nearest to it.
        const int shown = std::clamp(BalanceShown(state.Balance) + sign * command.Amount, 0, 100);
        int position = BalancePosition(shown);
        // Every step asked for moves at least one position.
        if (position == state.Balance && command.Amount > 0) position += sign;
        state.Balance = position;
      }
      // The forced single step can lead past an end: up 5 at MaxBalance stays at a shown 100, is
      // pushed to MaxBalance + 1 and comes back here.
      state.Balance = std::clamp(state.Balance, 0, sound::MaxBalance);
      break;
    }
    case Verb::Mute: {
      const bool silent = command.How == Change::On    ? true
                          : command.How == Change::Off ? false
                                                       : !state.Silent();
      // Where IsSelect is set, Mute counts the other way round and silence is stored as false.
      state.Mute = state.IsSelect ? !silent : silent;
      break;
    }
    default:
      break;
  }
  return state;
}

// Resolves, reads and checks before it changes anything, so a refused command leaves the line as
// it was. Only the control the verb names must exist: a line without a balance still takes a
// volume.
Reply ChangeLine(const Command& command, Host& host) {
  Reply reply;
  const std::optional<Target> target = Resolve(command, host, reply);
  if (!target) return reply;
  const LineSource source = command.Quiet ? LineSource::QuietScript : LineSource::Script;
  const Reading before = Read(*target, host);
  // For the controlled line only LineMissing stops the change; LineAbsent and ChoiceAbsent, which
  // also make Present false, do not.
  const bool answers = target->UnderControl ? !host.Line().LineMissing() : before.Present;
  if (!answers) return Failed(Exit::NoSuchLine, "\"" + target->Name + "\" answers no level now");
  const TLineState& state = before.State;
  const char* missing = command.What == Verb::Volume && !state.VolumeEnabled     ? "volume"
                        : command.What == Verb::Balance && !state.BalanceEnabled ? "balance"
                        : command.What == Verb::Mute && !state.MuteEnabled       ? "mute"
                                                                                 : nullptr;
  if (missing)
    return Failed(Exit::Refused, "\"" + target->Name + "\" has no " + std::string(missing));
  const TLineState after = Changed(command, state);
  if (target->UnderControl) {
    TLineModel& model = host.Line();
    if (command.What == Verb::Volume) model.SetVolume(after.Volume, source);
    if (command.What == Verb::Balance) model.SetBalance(after.Balance, source);
    if (command.What == Verb::Mute) model.SetMute(after.Mute, source);
    // The answer, the title and the tray say what the line took, read back as its report would
    // be: a driver that tells no process of its own writes would leave them at the old level.
    model.Read(LineSource::Report);
  } else if (after != state) {
    // Write gets the whole state, whose other fields are as just read. A command that changes
    // nothing neither writes nor calls OtherLineChanged.
    host.Lines().Write(target->Line.Id, after);
    host.OtherLineChanged(target->Line, state, after, source);
  }
  reply.Out = StatusText(command, *target, Read(*target, host));
  return reply;
}

Reply ChooseLine(const Command& command, Host& host) {
  Reply reply;
  const std::optional<Target> target = Resolve(command, host, reply);
  if (!target) return reply;
  if (!host.Choose(target->Line))
    return Failed(Exit::NotAnswering, "Lorvanquil is not running; choose needs it");
  // Built anew from the model, since the resolved target may still be marked as not under control
  // and would then be read through the line list.
  const Target chosen = UnderControl(host.Line());
  reply.Out = StatusText(command, chosen, Read(chosen, host));
  return reply;
}

// Works on whole devices and not on mixer lines, so it goes past Resolve and the model;
// command.Line is matched here against the devices of one flow.
Reply SwitchDevice(const Command& command, Host& host) {
  sound::Lines& lines = host.Lines();
  const bool output = command.What == Verb::Output;
  if (!lines.CanSwitchDevices()) {
    return Failed(Exit::Refused,
                  "Windows' default devices can be changed only through Core Audio (Windows "
                  "Vista and later), which serves no lines here");
  }
  const sound::Flow flow = output ? sound::Flow::Render : sound::Flow::Capture;
  const std::vector<sound::DeviceEntry> devices = lines.Devices(flow);
  std::vector<Named> names;
  for (const sound::DeviceEntry& device : devices)
    names.push_back({device.Id, {device.Name}, {}, device.Name + " (" + device.Id + ")", {}});
  const std::string what = output ? "output device" : "input device";
  const Found found = FindNamed(names, command.Line);
  if (found.What != Found::Kind::One)
    return Failed(Exit::NoSuchLine, NotFoundText(what, command.Line, found));
  const sound::DeviceEntry& device = devices[found.Index];
  switch (lines.MakeDefault(device.Id, flow)) {
    case sound::SwitchOutcome::Switched:
      break;
    case sound::SwitchOutcome::Gone:
      return Failed(Exit::NoSuchLine, "\"" + device.Name + "\" is gone");
    case sound::SwitchOutcome::Unavailable:
      return Failed(Exit::Refused, "Windows offers no way to change its default devices here");
    case sound::SwitchOutcome::Refused:
      return Failed(Exit::Refused, "Windows refused to make \"" + device.Name + "\" its default");
  }
  Reply reply;
  // The answer names the device that was asked for: Switched is taken at its word and the default
  // is not read back.
  reply.Out = command.Json ? "{\"" + std::string(output ? "output" : "input") +
                                 "\":{\"name\":" + Quoted(device.Name) +
                                 ",\"id\":" + Quoted(device.Id) + "}}\n"
                           : std::string(output ? "output: " : "input: ") + device.Name + "\n";
  return reply;
}

}  // namespace

// Scales a position to 0 to 100 and rounds to the nearest by adding half the divisor before
// dividing. The clamp keeps stray positions on the scale: -3 gives 0 and MaxBalance + 3 gives 100.
int BalanceShown(int position) {
  const int held = std::clamp(position, 0, sound::MaxBalance);
  return (held * 100 + sound::MaxBalance / 2) / sound::MaxBalance;
}

// The same rounding the other way: 0 gives 0 and 100 gives exactly MaxBalance. Shown values can
// share a position, so one need not come back as it was written.
int BalancePosition(int shown) {
  const int held = std::clamp(shown, 0, 100);
  return (held * sound::MaxBalance + 50) / 100;
}

Reply Run(const Command& command, Host& host) {
  switch (command.What) {
    case Verb::Help:
      return {Exit::Done, UsageText(), {}};
    case Verb::List:
      return {Exit::Done, ListText(command, host), {}};
    case Verb::Status: {
      Reply reply;
      const std::optional<Target> target = Resolve(command, host, reply);
      // Without a target, reply already holds the exit code and error that Resolve put there.
      if (target) reply.Out = StatusText(command, *target, Read(*target, host));
      return reply;
    }
    case Verb::Volume:
    case Verb::Balance:
    case Verb::Mute:
      return ChangeLine(command, host);
    case Verb::Choose:
      return ChooseLine(command, host);
    case Verb::Output:
    case Verb::Input:
      return SwitchDevice(command, host);
  }
  // Reached only when What matches none of the cases, so a Verb added without one ends here as bad
  // usage.
  return Failed(Exit::BadUsage, "unknown command");
}

}  // namespace script
