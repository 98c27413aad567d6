// The devices' rules, the scenes and the scene hot keys in the options file: what is written reads
// back, each damaged entry costs only itself, and the file at its largest still reads.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/options.h"

namespace {

// Builds options as values or as raw text, passes them through FormatOptions and ParseOptions, and
// compares what comes back with complete expected lists, so that an entry too many fails as surely
// as one missing. Small builders make the rules, scenes and keys, and the PrintTo overloads make a
// mismatch legible. The tests go from a plain round trip through damaged entries and input that
// cannot be written to a file at its size limit. Text written by hand must start with the heading
// line below, followed by one entry per line. Each test builds its own options, so their order
// does not matter.
const std::string Head = "Lorvanquil options 1\r\n";

// A missing number prints as "-", so a failure shows the difference between no cap and a cap of 0,
// which are different rules.
std::string Field(std::optional<int> value) {
  return value ? std::to_string(*value) : "-";
}

}  // namespace

// Readable failures: the rules and scenes as their fields.
static void PrintTo(const TDeviceRule& rule, std::ostream* out) {
  *out << "{" << rule.Device << " \"" << rule.Name << "\" cap " << Field(rule.Cap) << " arrival "
       << Field(rule.Arrival) << " mute "
       << (rule.ArrivalMute ? (*rule.ArrivalMute ? "on" : "off") : "-") << "}";
}

// GoogleTest finds PrintTo by the type of its argument, and that lookup does not reach into an
// unnamed namespace. This is why both overloads stand outside it and are static instead.
static void PrintTo(const TScene& scene, std::ostream* out) {
  *out << "{\"" << scene.Name << "\" output " << scene.Output.value_or("-") << " input "
       << scene.Input.value_or("-") << ", " << scene.Lines.size() << " lines:";
  // Each line prints as device/program=volume,balance,mute. Nothing after the slash means the
  // device's own line, and mute shows as 0 or 1.
  for (const TSceneLine& line : scene.Lines)
    *out << " " << line.Device << "/" << line.Program << "=" << line.Volume << "," << line.Balance
         << "," << line.Mute;
  *out << "}";
}

namespace {

// The name comes last here although it is the second field, so most calls can leave it at
// "Speakers". The cap has no default: a rule without one has to say so with {}, which means no
// value and not 0.
TDeviceRule Rule(std::string device, std::optional<int> cap, std::optional<int> arrival = {},
                 std::optional<bool> mute = {}, std::string name = "Speakers") {
  return {std::move(device), std::move(name), cap, arrival, mute};
}

// An output or input left out is an absent value, not an empty string. Lines come second here as
// in the struct, since the braces below fill the fields by position.
TScene Scene(std::string name, std::vector<TSceneLine> lines = {},
             std::optional<std::string> output = {}, std::optional<std::string> input = {}) {
  return {std::move(name), std::move(lines), std::move(output), std::move(input)};
}

// The setting starts zeroed, so a field that is not set here cannot hold a stray value and spoil
// an equality check. The three modifiers are in the order the file writes them: Ctrl, Alt, Shift.
THotKeySetting Key(bool enabled, bool ctrl, bool alt, bool shift, const char* name) {
  THotKeySetting key{};
  key.Enabled = enabled;
  key.Ctrl = ctrl;
  key.Alt = alt;
  key.Shift = shift;
  key.KeyName = name;
  return key;
}

TEST(DeviceRulesAndScenes, WhatIsWrittenReadsBack) {
  TOptions options;
  // The third name holds both separators, the bar and the equals sign. It survives because the
  // name is the last field of a rule, so whatever follows the fourth bar belongs to it. The fourth
  // rule has a cap of 0 and no mute, and must come back as 0|100| and not as a rule without a cap.
  options.DeviceRules = {
      Rule("{0.0.0.00000000}.{a}", 80),
      Rule("{0.0.1.00000000}.{mic}", {}, 40, true, "Microphone (USB)"),
      Rule("winmm:0", 100, 0, false, "Line | out = rear"),
      Rule("winmm:1", 0, 100, {}, ""),
  };
  // The first two lines of "Evening" name the same device and differ in the program. Both must
  // come back, because a scene line is identified by the pair and not by the device alone. The
  // program is the last field, so it too may contain a bar.
  options.Scenes = {
      Scene("Evening",
            {{"{0.0.0.00000000}.{a}", "", 35, 30, false},
             {"{0.0.0.00000000}.{a}", "c:\\Program Files\\player|x.exe", 0, 60, true},
             {"winmm:0", "", 100, 0, false}},
            "{0.0.0.00000000}.{a}", "{0.0.1.00000000}.{mic}"),
      Scene("Quiet | night = 2", {{"winmm:1", "c:\\a.exe", 10, 30, true}}, {}, "winmm:1"),
      Scene("Nothing yet"),
  };
  // A key that is off still keeps its modifiers and name: the second one is written as "off Shift
  // F9", so switching it on again needs no new choice.
  options.SceneHotKeys = {Key(true, true, true, false, "1"), Key(false, false, false, true, "F9"),
                          Key(true, false, false, false, "Numpad+"),
                          Key(false, true, true, false, "4")};
  // A program level and an unknown entry ride along, so the comparison of whole options also shows
  // that rules and scenes leave their neighbours in the file alone.
  options.ProgramLevels = {{"{0.0.0}.{b}", "c:\\p.exe", 70, 30, false}};
  options.Unknown = {{"later option", "7"}};
  const std::string text = FormatOptions(options);
  EXPECT_EQ(ParseOptions(text), options) << text;

  // The forms a user reads and edits.
  for (const char* line : {"device rule=80|||{0.0.0.00000000}.{a}|Speakers\r\n",
                           "device rule=|40|on|{0.0.1.00000000}.{mic}|Microphone (USB)\r\n",
                           "device rule=0|100||winmm:1|\r\n",
                           "scene=Evening\r\nscene output={0.0.0.00000000}.{a}\r\n"
                           "scene input={0.0.1.00000000}.{mic}\r\n"
                           "scene line=35|30|off|{0.0.0.00000000}.{a}|\r\n",
                           "scene=Nothing yet\r\n", "scene hot key 1=on Ctrl Alt 1\r\n",
                           "scene hot key 2=off Shift F9\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(DeviceRulesAndScenes, SceneHotKeysAreOffCtrlAltDigitsUntilSet) {
  const TSceneHotKeys defaults = DefaultSceneHotKeys();
  const char* const digits[] = {"1", "2", "3", "4"};
  for (int i = 0; i < SceneHotKeyCount; ++i)
    EXPECT_EQ(defaults[i], Key(false, true, true, false, digits[i])) << i;
  // Fresh options already hold these keys, so a file that does not mention scene hot keys reads as
  // the same defaults.
  EXPECT_EQ(TOptions{}.SceneHotKeys, defaults);

  // A damaged key gives its own default; the others read.
  const TOptions read = ParseOptions(Head +
                                     "scene hot key 1=on Shift Home\r\n"
                                     "scene hot key 2=maybe Ctrl 9\r\n"
                                     "scene hot key 3=on Ctrl Ctrl 3\r\n"
                                     "scene hot key 4=on Alt 0123456789abcdefg\r\n");
  // Only the first key is well formed. The second is neither on nor off, the third repeats Ctrl,
  // and the fourth has a key name of 17 characters. Each falls back to the default of its own
  // position, so key 3 becomes Ctrl Alt 3, switched off.
  EXPECT_EQ(read.SceneHotKeys[0], Key(true, false, false, true, "Home"));
  for (int i = 1; i < SceneHotKeyCount; ++i) EXPECT_EQ(read.SceneHotKeys[i], defaults[i]) << i;
  // A damaged hot key is still a known entry. Kept as unknown, it would be written out again
  // beside the default that replaced it.
  EXPECT_TRUE(read.Unknown.empty());
}

TEST(DeviceRulesAndScenes, EachDamagedEntryCostsOnlyItself) {
  // Each text here has its parsed twin. In most rule rows the good entry follows the damaged one,
  // so the reader has to carry on past the damage to pass.
  const std::string good = "device rule=50|||winmm:0|Speakers\r\n";
  const TDeviceRule goodRule = Rule("winmm:0", 50);
  const TSceneLine lineA{"winmm:0", "", 20, 30, false};
  const std::string lineAText = "scene line=20|30|off|winmm:0|\r\n";

  std::string manyRules;
  std::vector<TDeviceRule> firstRules;
  // The loop runs one past the limit, and only the entries below it are expected. The remainder by
  // 101 keeps each cap within 0 to 100: entry 100 gets cap 100 and entry 101 would get 0 again.
  for (std::size_t i = 0; i <= MaxDeviceRules; ++i) {
    manyRules += "device rule=" + std::to_string(i % 101) + "|||winmm:" + std::to_string(i) +
                 "|Speakers\r\n";
    if (i < MaxDeviceRules)
      firstRules.push_back(Rule("winmm:" + std::to_string(i), static_cast<int>(i % 101)));
  }
  std::string manyScenes;
  std::vector<TScene> firstScenes;
  // Again one more than the limit. The scenes all carry the same line, which is allowed because a
  // line has to be unique only within its own scene.
  for (std::size_t i = 0; i <= MaxScenes; ++i) {
    manyScenes += "scene=S" + std::to_string(i) + "\r\n" + lineAText;
    if (i < MaxScenes) firstScenes.push_back(Scene("S" + std::to_string(i), {lineA}));
  }
  // The lines are shared by all scenes: the first scene takes most, the second the rest.
  std::string manyLines = "scene=A\r\n";
  std::vector<TSceneLine> linesOfA, linesOfB;
  for (std::size_t i = 0; i <= MaxSceneLines; ++i) {
    // The heading of B comes when i is MaxSceneLines - 2, so A takes that many lines and B the
    // next two. The last one, at i equal to MaxSceneLines, is dropped although B holds only two,
    // which only a count over all scenes can explain.
    if (i == MaxSceneLines - 2) manyLines += "scene=B\r\n";
    manyLines += "scene line=1|30|off|winmm:" + std::to_string(i) + "|\r\n";
    if (i < MaxSceneLines)
      (i < MaxSceneLines - 2 ? linesOfA : linesOfB)
          .push_back({"winmm:" + std::to_string(i), "", 1, 30, false});
  }

  // Both lists are the full expected result. An empty one is a check in itself: nothing of that
  // kind may have been read.
  struct Case {
    const char* what;
    std::string entries;
    std::vector<TDeviceRule> rules;
    std::vector<TScene> scenes;
  };
  // These three are exactly as long as allowed. A row uses one as it is to show that the limit
  // itself is accepted, and adds one character to show that the next length is refused.
  const std::string device512(MaxRememberedDevice, 'd');
  const std::string name255(MaxDeviceRuleName, 'n');
  const std::string scene63(MaxSceneName, 's');
  // Two kinds of row are easy to misread. A refused value does not use up its place: after an
  // empty and an overlong output, the good winmm:2 is still taken as the first. A refused scene
  // heading, on the other hand, takes its following lines with it until the next heading;
  // otherwise they would land in the scene before. So "EVENING" loses its output and line, while
  // "Evening" keeps just its own and B starts empty.
  const Case cases[] = {
      // Device rules.
      {"a rule's cap not a number", "device rule=8x|||winmm:1|X\r\n" + good, {goodRule}, {}},
      {"a rule's cap over 100", "device rule=101|||winmm:1|X\r\n" + good, {goodRule}, {}},
      {"a rule's arrival over 100", "device rule=|101||winmm:1|X\r\n" + good, {goodRule}, {}},
      {"a rule's number negative", "device rule=-1|||winmm:1|X\r\n" + good, {goodRule}, {}},
      {"a rule's mute another word", "device rule=|50|yes|winmm:1|X\r\n" + good, {goodRule}, {}},
      {"a rule's mute without a level", "device rule=80||on|winmm:1|X\r\n" + good, {goodRule}, {}},
      {"a rule missing a field", "device rule=80||winmm:1\r\n" + good, {goodRule}, {}},
      {"a rule with an empty device", "device rule=80||||X\r\n" + good, {goodRule}, {}},
      {"a rule saying nothing", "device rule=|||winmm:1|X\r\n" + good, {goodRule}, {}},
      {"a device twice: the first wins",
       good + "device rule=90|||winmm:0|Other\r\n",
       {goodRule},
       {}},
      {"a device key at its longest",
       "device rule=5|||" + device512 + "|X\r\n",
       {Rule(device512, 5, {}, {}, "X")},
       {}},
      {"a device key too long", "device rule=5|||" + device512 + "d|X\r\n" + good, {goodRule}, {}},
      {"a name at its longest",
       "device rule=5|||winmm:1|" + name255 + "\r\n",
       {Rule("winmm:1", 5, {}, {}, name255)},
       {}},
      {"a name too long", "device rule=5|||winmm:1|" + name255 + "n\r\n" + good, {goodRule}, {}},
      {"a name unprintable", "device rule=5|||winmm:1|a\x01z\r\n" + good, {goodRule}, {}},
      {"a device unprintable", "device rule=5|||winmm:\t1|X\r\n" + good, {goodRule}, {}},
      {"too many rules: the first are kept", manyRules, firstRules, {}},
      // Scenes.
      {"a scene line before any scene",
       "scene line=20|30|off|winmm:9|\r\nscene output=winmm:9\r\nscene=A\r\n" + lineAText,
       {},
       {Scene("A", {lineA})}},
      {"the same name in another case: dropped with its lines",
       "scene=Evening\r\n" + lineAText + "scene=EVENING\r\nscene output=winmm:9\r\n" +
           "scene line=1|2|on|winmm:9|\r\nscene=B\r\n",
       {},
       {Scene("Evening", {lineA}), Scene("B")}},
      {"an empty name", "scene=\r\n" + lineAText + "scene=A\r\n", {}, {Scene("A")}},
      {"a name at its longest", "scene=" + scene63 + "\r\n", {}, {Scene(scene63)}},
      {"a name too long",
       "scene=" + scene63 + "s\r\n" + lineAText + "scene=A\r\n",
       {},
       {Scene("A")}},
      {"a name unprintable", "scene=Eve\x7fning\r\n" + lineAText, {}, {}},
      {"a scene line's volume over 100",
       "scene=A\r\nscene line=101|30|off|winmm:1|\r\n" + lineAText,
       {},
       {Scene("A", {lineA})}},
      {"a scene line's balance over 60",
       "scene=A\r\nscene line=20|61|off|winmm:1|\r\n" + lineAText,
       {},
       {Scene("A", {lineA})}},
      {"a scene line's mute another word",
       "scene=A\r\nscene line=20|30|On|winmm:1|\r\n" + lineAText,
       {},
       {Scene("A", {lineA})}},
      {"a scene line missing a field",
       "scene=A\r\nscene line=20|30|winmm:1\r\n" + lineAText,
       {},
       {Scene("A", {lineA})}},
      {"a scene line with an empty device",
       "scene=A\r\nscene line=20|30|off||c:\\a.exe\r\n" + lineAText,
       {},
       {Scene("A", {lineA})}},
      {"a scene line's program unprintable",
       "scene=A\r\nscene line=20|30|off|winmm:1|c:\\\x1b.exe\r\n" + lineAText,
       {},
       {Scene("A", {lineA})}},
      {"a scene line twice: the first wins",
       "scene=A\r\n" + lineAText + "scene line=90|0|on|winmm:0|\r\n",
       {},
       {Scene("A", {lineA})}},
      {"a scene's output empty, then one too long, then a good one",
       "scene=A\r\nscene output=\r\nscene output=" + device512 +
           "d\r\nscene output=winmm:2\r\nscene input=a|b\r\n",
       {},
       {Scene("A", {}, "winmm:2")}},
      {"a scene's output twice: the first wins",
       "scene=A\r\nscene output=winmm:2\r\nscene output=winmm:3\r\n",
       {},
       {Scene("A", {}, "winmm:2")}},
      {"too many scenes: the last is dropped with its lines", manyScenes, {}, firstScenes},
      {"too many lines in all", manyLines, {}, {Scene("A", linesOfA), Scene("B", linesOfB)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The damage sits between a known entry and an unknown one, and both must come through. In the
    // scene rows the unknown entry arrives while a scene may still be open, and must not be lost
    // with it.
    const TOptions options =
        ParseOptions(Head + "display place=top centre\r\n" + c.entries + "later=kept\r\n");
    EXPECT_EQ(options.DeviceRules, c.rules);
    EXPECT_EQ(options.Scenes, c.scenes);
    EXPECT_EQ(options.Display.Place, DisplayPlace::TopCentre);
    EXPECT_EQ(options.Unknown, (std::vector<TextEntry>{{"later", "kept"}}))
        << "known entries, damaged or not, are never carried as unknown";
  }
}

TEST(DeviceRulesAndScenes, ALaterProgramsEntriesAmongAScenesAreKeptAndTheSceneStaysWhole) {
  // Both foreign keys begin like known ones, "scene" and "device rule", but only a full match
  // counts. They do not close the scene either: the line and the input after them still belong to
  // A.
  const TOptions read = ParseOptions(Head +
                                     "scene=A\r\nscene colour=red\r\n"
                                     "scene line=20|30|off|winmm:0|\r\n"
                                     "device rule 2=x\r\nscene input=winmm:1\r\n");
  EXPECT_EQ(read.Scenes,
            (std::vector<TScene>{Scene("A", {{"winmm:0", "", 20, 30, false}}, {}, "winmm:1")}));
  EXPECT_EQ(read.Unknown,
            (std::vector<TextEntry>{{"scene colour", "red"}, {"device rule 2", "x"}}));
  // Written after the scenes, so they do not read as part of one.
  EXPECT_EQ(ParseOptions(FormatOptions(read)), read);
}

// What the program hands in and would not read back is left out, or made to fit where it is only
// a name shown while the device is absent.
TEST(DeviceRulesAndScenes, WhatWouldNotReadBackIsNotWritten) {
  TOptions options;
  // The last character takes two bytes, so the name is one byte over the limit. A cut at the limit
  // would leave half a character; the writer goes back to the 254 bytes before it.
  const std::string longName = std::string(MaxDeviceRuleName - 1, 'n') + "\xC3\xA9";  // "é"
  options.DeviceRules = {
      Rule("winmm:0", {}, {}, {}),              // says nothing
      Rule("a|b", 10),                          // would split
      Rule("winmm:1", 10, {}, true),            // a mute without a level: not read back
      Rule("winmm:2", 10, {}, {}, longName),    // cut before the character that would not fit
      Rule("winmm:3", 10, {}, {}, "Two\r\nX"),  // its line would bend
      Rule("winmm:2", 20),                      // a device again
      Rule("winmm:4", 101),                     // out of range
  };
  options.Scenes = {
      Scene("A", {{"winmm:0", "", 10, 30, false}, {"winmm:0", "", 20, 30, false}}, "x|y"),
      // A scene the reader would drop must not lend its lines to the one before.
      Scene("a", {{"winmm:5", "", 50, 30, false}}),
      Scene("", {{"winmm:6", "", 50, 30, false}}),
      Scene("Bent\nname", {{"winmm:7", "", 50, 30, false}}),
      Scene("B", {{"winmm:8", "", 101, 30, false}, {"winmm:8", "", 10, 30, false}}),
  };
  const TOptions read = ParseOptions(FormatOptions(options));
  // Two of the seven rules are left. For winmm:2 the first rule wins, with cap 10, although its
  // name had to be shortened; for winmm:3 both line break characters go, which leaves "TwoX".
  EXPECT_EQ(read.DeviceRules,
            (std::vector<TDeviceRule>{Rule("winmm:2", 10, {}, {}, std::string(254, 'n')),
                                      Rule("winmm:3", 10, {}, {}, "TwoX")}));
  // A loses its output, which contains a bar, but stays, with the first of its two equal lines. In
  // B the line with volume 101 is dropped before it counts as the first, so the one with volume 10
  // is kept. A scene name is looked up and not only shown, so a bent one is not repaired like a
  // rule's name: the scene goes.
  EXPECT_EQ(read.Scenes, (std::vector<TScene>{Scene("A", {{"winmm:0", "", 10, 30, false}}),
                                              Scene("B", {{"winmm:8", "", 10, 30, false}})}));
}

TEST(DeviceRulesAndScenes, FindSceneIgnoresOnlyAsciiCase) {
  TOptions options;
  options.Scenes = {Scene("Evening"), Scene("\xC3\x89t\xC3\xA9"), Scene("Film | 2")};  // "Été"
  struct Case {
    const char* name;
    const TScene* found;
  };
  // The expected values are pointers into options.Scenes, so the list must not change once they
  // are taken. The third name differs from the stored one only in the ASCII letter T and is found.
  // The fourth has a small first "é", another byte outside ASCII, and is not. A trailing space
  // counts as part of the name.
  const Case cases[] = {
      {"Evening", &options.Scenes[0]},
      {"eVENING", &options.Scenes[0]},
      {"\xC3\x89T\xC3\xA9", &options.Scenes[1]},
      {"\xC3\xA9t\xC3\xA9", nullptr},
      {"film | 2", &options.Scenes[2]},
      {"Evening ", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindScene(options, c.name), c.found) << c.name;
}

// Everything at its longest: every identity as long as the file keeps, every list full.
TOptions Largest() {
  // The start must not be longer than the size, or the unsigned subtraction wraps round. It also
  // carries the number that keeps entries apart; equal ones would be dropped as duplicates.
  auto padded = [](const std::string& start, std::size_t size, char fill) {
    return start + std::string(size - start.size(), fill);
  };
  TOptions options;
  TLineIdentity line;
  line.Device = padded("{line}", MaxRememberedDevice, 'l');
  line.DeviceName = padded("Line", 255, 'n');
  line.Program = padded("c:\\line", MaxRememberedProgram, 'p');
  line.ProgramName = padded("Program", 255, 'n');
  options.Line = line;
  for (auto& key : options.SceneHotKeys) key = Key(true, true, true, true, "0123456789abcde");
  // The values are the widest a rule can have: 100 takes three digits, and "off" is one character
  // longer than "on".
  for (std::size_t i = 0; i < MaxDeviceRules; ++i)
    options.DeviceRules.push_back(
        Rule(padded("{rule" + std::to_string(i) + "}", MaxRememberedDevice, 'd'), 100, 100, false,
             padded("Name", MaxDeviceRuleName, 'n')));
  for (std::size_t i = 0; i < MaxScenes; ++i) {
    TScene scene = Scene(padded("Scene " + std::to_string(i), MaxSceneName, 's'), {},
                         padded("{out" + std::to_string(i) + "}", MaxRememberedDevice, 'o'),
                         padded("{in" + std::to_string(i) + "}", MaxRememberedDevice, 'i'));
    // The division shares the common line limit among the scenes, so the total never exceeds it.
    // Within a scene the program is the same throughout and the device number j keeps the lines
    // distinct.
    for (std::size_t j = 0; j < MaxSceneLines / MaxScenes; ++j)
      scene.Lines.push_back({padded("{dev" + std::to_string(j) + "}", MaxRememberedDevice, 'd'),
                             padded("c:\\" + std::to_string(i), MaxRememberedProgram, 'p'), 100, 60,
                             false});
    options.Scenes.push_back(std::move(scene));
  }
  return options;
}

TEST(DeviceRulesAndScenes, TheFileAtItsLargestReadsBackWhole) {
  const TOptions largest = Largest();
  const std::string text = FormatOptions(largest);
  EXPECT_LE(text.size(), MaxOptionsFileSize);
  EXPECT_EQ(ParseOptions(text), largest);

  // With every program's level at its longest too, the least recently used programs give way;
  // the rules and scenes stay whole.
  TOptions crowded = largest;
  // The program adds up to exactly its limit: three characters of "c:\", the filler, and three
  // digits. Counting from 100 keeps the number at three digits, so the entries are equally long
  // and differ only there.
  for (std::size_t i = 0; i < MaxProgramLevels; ++i)
    crowded.ProgramLevels.push_back(
        {std::string(MaxRememberedDevice, 'd'),
         "c:\\" + std::string(MaxRememberedProgram - 3 - 3, 'p') + std::to_string(100 + i), 100, 60,
         true});
  crowded.Unknown = {{"later", std::string(1000, 'x')}};
  const std::string crowdedText = FormatOptions(crowded);
  EXPECT_LE(crowdedText.size(), MaxOptionsFileSize);
  const TOptions read = ParseOptions(crowdedText);
  EXPECT_EQ(read.DeviceRules, largest.DeviceRules);
  EXPECT_EQ(read.Scenes, largest.Scenes);
  EXPECT_EQ(read.Line, largest.Line);
  EXPECT_EQ(read.SceneHotKeys, largest.SceneHotKeys);
  EXPECT_EQ(read.Unknown, crowded.Unknown) << "programs give way before a later program's entries";
  // Some levels must be left and some must be gone, or the comparison below would prove nothing.
  // Both checks stop the test on failure, and the second also keeps the iterator below from
  // running past the end of the list.
  ASSERT_FALSE(read.ProgramLevels.empty());
  ASSERT_LT(read.ProgramLevels.size(), MaxProgramLevels);
  EXPECT_EQ(read.ProgramLevels,
            std::vector<TProgramLevel>(crowded.ProgramLevels.begin(),
                                       crowded.ProgramLevels.begin() +
                                           static_cast<std::ptrdiff_t>(read.ProgramLevels.size())))
      << "the most recently used are kept";
}

// Should the rest ever leave too little room, the last scenes go whole, never a heading without
// its lines, before any rule.
TEST(DeviceRulesAndScenes, ScenesGoWholeFromTheLastWhenTheRestLeavesTooLittleRoom) {
  // Dropping the unknown entry frees a fifth of the file, but the overlong device name still takes
  // a tenth more than the lists leave room for, so scenes have to go as well. The line itself must
  // come back untouched.
  TOptions options = Largest();
  options.Unknown = {{"later", std::string(MaxOptionsFileSize / 5, 'x')}};
  options.Line->DeviceName = std::string(MaxOptionsFileSize / 10, 'n');
  const std::string text = FormatOptions(options);
  EXPECT_LE(text.size(), MaxOptionsFileSize);
  const TOptions read = ParseOptions(text);
  EXPECT_EQ(read.Line, options.Line);
  EXPECT_EQ(read.DeviceRules, options.DeviceRules);
  // Unknown entries give way before the first scene does. The comparison below then takes whole
  // scenes from the front, so a last scene kept with only some of its lines would fail.
  EXPECT_TRUE(read.Unknown.empty());
  ASSERT_FALSE(read.Scenes.empty());
  ASSERT_LT(read.Scenes.size(), options.Scenes.size());
  EXPECT_EQ(read.Scenes, std::vector<TScene>(options.Scenes.begin(),
                                             options.Scenes.begin() +
                                                 static_cast<std::ptrdiff_t>(read.Scenes.size())));
}

}  // namespace
