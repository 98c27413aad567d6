/*
 * Tests how a fixed record of 1528 bytes is laid out, loaded, clamped and saved, and how a save
 * gets to disk when files are held, locked or in a folder that takes no new ones. The first tests
 * build a record as raw bytes, put it on disk, run the start sequence and compare the global
 * Settings or the saved bytes with numbers written out by hand. Later ones install an object that
 * scripts the answers of the file calls, so held and refused files can be played through without
 * real waits. Settings, Options, the chosen folders and the installed file calls are global, so
 * the order of set-up calls within a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "base/atomicfile.h"
#include "settings/lineidentity.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "support/fakes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Fixture for tests that go through the global Settings. It gives them a folder of their own to
// act as the program folder and helpers to move whole records between memory and disk.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetDefaultSettings is not relied on to clear fill bytes and string tails, so the whole
    // record is zeroed first. Without this, bytes left by an earlier test could show up in a
    // comparison.
    std::memset(&Settings, 0, sizeof Settings);
    SetProgramFolder(folder.Path());
  }

  void WriteFile(const Bytes& bytes) {
    // Opening for output truncates, so a shorter record written after a longer one leaves no old
    // bytes behind.
    std::ofstream out(SettingsPath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // A missing file reads as an empty vector, the same as an empty file. Tests that care about the
  // difference check for existence separately.
  Bytes ReadFile() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // What the program does at start with the file.
  void StartUp() {
    TSettingsBuffer buffer{};
    // The defaults go in before the load, so a load that returns false leaves a complete set of
    // values. Clamping comes after the copy because the copy takes the stored numbers as they are.
    SetDefaultSettings();
    // The record is copied whole, fill and string tails included, which is what lets those bytes
    // reach the next save unchanged.
    if (LoadSettings(buffer)) std::memcpy(&Settings, buffer.data(), sizeof Settings);
    ClampSettings();
    LoadOptions();
  }

  // Works through the global Settings and leaves it at the defaults, so a test must call this
  // before it sets values or runs StartUp, not between that and its checks.
  static Bytes DefaultBytes() {
    std::memset(&Settings, 0, sizeof Settings);
    SetDefaultSettings();
    const auto* p = reinterpret_cast<const unsigned char*>(&Settings);
    return Bytes(p, p + sizeof Settings);
  }

  // Patches one field by its offset in the record, in the byte order of the machine. The caller
  // keeps offset + 4 within the vector, as nothing is checked here.
  static void PutInt(Bytes& bytes, std::size_t offset, std::int32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
  }

  // A whole record of the defaults with another volume, its folder made first.
  static void WriteRecordWithVolume(const std::filesystem::path& file, std::int32_t volume) {
    // WriteRecordWithVolume goes through DefaultBytes and so resets Settings too; callers prepare
    // their files first and run StartUp afterwards.
    std::filesystem::create_directories(file.parent_path());
    Bytes b = DefaultBytes();
    PutInt(b, 0x00C, volume);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  // The test framework builds a new fixture object for each test, so each gets its own folder. As
  // a member it exists before SetUp passes its path on.
  fakes::TempFolder folder;
};

std::int32_t IntAt(const Bytes& b, std::size_t offset) {
  std::int32_t v;
  // Copied rather than read through a cast pointer, which would break the aliasing and alignment
  // rules for a byte buffer.
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

// Strings are stored as a length byte followed by the text. At 0x025 the default holds 7, and the
// text "Default" fills 0x026 to 0x02C.
std::string StringAt(const Bytes& b, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(b.data() + offset + 1), b[offset]);
}

// Pins the layout with literal offsets instead of member names, so moving, resizing or reordering
// a field fails here even if the program would still agree with itself.
TEST_F(SettingsFile, DefaultsLieAtTheirOffsetsWithZeroFill) {
  const Bytes b = DefaultBytes();
  ASSERT_EQ(b.size(), 1528u);
  EXPECT_EQ(IntAt(b, 0x000), 0);
  EXPECT_EQ(IntAt(b, 0x004), 0);
  EXPECT_EQ(IntAt(b, 0x008), -1);
  EXPECT_EQ(IntAt(b, 0x00C), 50);
  EXPECT_EQ(IntAt(b, 0x010), 30);
  EXPECT_EQ(IntAt(b, 0x014), 100);
  EXPECT_EQ(IntAt(b, 0x018), 70);
  EXPECT_EQ(IntAt(b, 0x01C), 0);
  EXPECT_EQ(IntAt(b, 0x020), 5);
  EXPECT_EQ(b[0x024], 0);
  // A long string takes 256 bytes, one for the length and 255 for text, so the field at 0x025 ends
  // where the one at 0x125 begins.
  EXPECT_EQ(StringAt(b, 0x025), "Default");
  EXPECT_EQ(StringAt(b, 0x125), "");
  EXPECT_EQ(b[0x225], 0);
  EXPECT_EQ(StringAt(b, 0x226), "default");
  EXPECT_EQ(StringAt(b, 0x326), "default");
  EXPECT_EQ(b[0x426], 0);
  EXPECT_EQ(IntAt(b, 0x428), 1);
  EXPECT_EQ(b[0x42C], 0);
  EXPECT_EQ(StringAt(b, 0x42D), "English");
  EXPECT_EQ(b[0x52D], 1);

  const char* keys[10] = {"Up", "Down", "Left", "Right", "End", "Home", "T", "Numpad*", "W", "M"};
  for (int i = 0; i < 10; ++i) {
    // A hot key entry takes 20 bytes: four flags, a length byte and 15 of text. Ten of them from
    // 0x52E end at 0x5F6, and two fill bytes bring the record to 1528.
    const std::size_t at = 0x52E + 20 * static_cast<std::size_t>(i);
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(b[at + 0], 0);  // disabled
    EXPECT_EQ(b[at + 1], 1);  // Ctrl
    EXPECT_EQ(b[at + 2], 1);  // Alt
    EXPECT_EQ(b[at + 3], 0);  // Shift
    EXPECT_EQ(StringAt(b, at + 4), keys[i]);
    // Starts just behind the text. For "Up" the length is 2, so the bytes from at + 7 to at + 19
    // must be zero.
    for (std::size_t k = at + 5 + b[at + 4]; k < at + 20; ++k) EXPECT_EQ(b[k], 0) << k;
  }
  // Fill and the unused tails of the strings stay zero in a record never loaded.
  EXPECT_EQ(b[0x427], 0);
  EXPECT_EQ(b[0x5F6], 0);
  EXPECT_EQ(b[0x5F7], 0);
  // Begins at 0x02D, the first byte after "Default", and runs to the end of that field.
  for (std::size_t k = 0x025 + 1 + 7; k < 0x125; ++k) ASSERT_EQ(b[k], 0) << k;
}

TEST_F(SettingsFile, FileSizeDecidesWhetherItIsUsed) {
  struct Case {
    std::size_t size;
    bool used;
  };
  // One byte short is rejected as a whole, while extra bytes at the end are ignored. The sizes
  // 1527 and 1528 sit on either side of the limit.
  for (const Case c : {Case{0, false}, Case{1527, false}, Case{1528, true}, Case{2000, true}}) {
    SCOPED_TRACE(c.size);
    Bytes b = DefaultBytes();
    PutInt(b, 0x00C, 77);  // Volume
    // Cuts the record or pads it with 0xAB, a value that would be noticed if it were taken for
    // data. The size 2000 adds 472 such bytes.
    b.resize(c.size, 0xAB);
    WriteFile(b);
    StartUp();
    // 77 proves the file was used and 50 is the default, so the volume alone tells the two
    // outcomes apart.
    EXPECT_EQ(Settings.Volume, c.used ? 77 : 50);
    EXPECT_EQ(Settings.SkinName.Str(), "Default");
  }
}

TEST_F(SettingsFile, MissingFileLeavesDefaults) {
  TSettingsBuffer buffer{};
  EXPECT_FALSE(LoadSettings(buffer));
  StartUp();
  EXPECT_TRUE(Settings.LaunchAtStartup);
  EXPECT_EQ(Settings.TrayMode, 1);
  // Hot keys are numbered from 1, so number 8 is the eighth entry, at index 7 in the list of
  // default keys.
  EXPECT_EQ(Settings.HotKey(8).KeyName.Str(), "Numpad*");
  EXPECT_FALSE(Settings.HotKey(8).Enabled);
}

// A value out of range goes back to the default of its field, not to the nearest limit: a TrayMode
// of 4 becomes 1 and not 3, and a VolumeStep of 11 becomes 5 and not 10.
TEST_F(SettingsFile, ClampsOnlyTheThreeRangedFields) {
  struct Case {
    std::size_t offset;
    std::int32_t stored;
    std::int32_t loaded;
  };
  const Case cases[] = {
      {0x428, 0, 1},   {0x428, 4, 1},     {0x428, 3, 3},         {0x428, 1, 1},  // TrayMode
      {0x01C, 5, 0},   {0x01C, -1, 0},    {0x01C, 4, 4},  // DoubleClickAction
      {0x020, 11, 5},  {0x020, -1, 5},    {0x020, 0, 0},         {0x020, 7, 7},  // VolumeStep
      {0x020, 10, 10}, {0x00C, 999, 999}, {0x014, -5000, -5000},                 // not clamped here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " value " << c.stored);
    Bytes b = DefaultBytes();
    PutInt(b, c.offset, c.stored);
    WriteFile(b);
    StartUp();
    const auto* p = reinterpret_cast<const unsigned char*>(&Settings);
    // Reads the result from the raw bytes of Settings, so a row of the table needs only an offset
    // and no member name.
    EXPECT_EQ(IntAt(Bytes(p, p + sizeof Settings), c.offset), c.loaded);
  }
}

TEST_F(SettingsFile, BooleanByteOtherThanOneReadsTrueAndIsKept) {
  Bytes b = DefaultBytes();
  b[0x024] = 2;     // SwapButtons
  b[0x52E] = 0xFF;  // hot key 1 enabled
  WriteFile(b);
  StartUp();
  EXPECT_TRUE(Settings.SwapButtons);
  EXPECT_TRUE(Settings.HotKey(1).Enabled);
  // Only 0 and 1 may serve as an index.
  EXPECT_EQ(static_cast<int>(static_cast<bool>(Settings.SwapButtons)), 1);
  // The byte must come back as 2, not as 1: reading a flag as true may not rewrite what is stored.
  WriteSettingsFile(Settings);
  EXPECT_EQ(ReadFile()[0x024], 2);
}

TEST_F(SettingsFile, FillBytesAndStringTailsSurviveLoadAndSave) {
  Bytes b = DefaultBytes();
  b[0x427] = 0x5A;
  b[0x5F6] = 0x11;
  b[0x5F7] = 0x22;
  // "Default" with the remains of a longer earlier name behind it.
  const char tail[] = "Default-of-long-ago";
  // Copies 19 characters without the closing zero. With the length byte set to 7 below, only
  // "Default" counts as the name and the other 12 are tail.
  std::memcpy(b.data() + 0x026, tail, sizeof tail - 1);
  b[0x025] = 7;
  // The 0xEE bytes lie beyond the record and must not return in the saved file, unlike the fill
  // bytes inside it.
  b.resize(2000, 0xEE);
  WriteFile(b);
  StartUp();
  EXPECT_EQ(Settings.SkinName.Str(), "Default");
  // Only the length byte and four characters change, so the stored text area then begins
  // "Blueult-of-long-ago".
  Settings.SkinName = "Blue";  // a shorter value keeps the rest of the tail
  WriteSettingsFile(Settings);

  Bytes saved = ReadFile();
  ASSERT_EQ(saved.size(), 1528u);
  // Turns the loaded bytes into the expected file: the extra bytes cut off, the length 4 and the
  // new name in place, everything else as it was.
  b.resize(1528);
  b[0x025] = 4;
  std::memcpy(b.data() + 0x026, "Blue", 4);
  EXPECT_EQ(saved, b);
}

TEST_F(SettingsFile, OverlongLengthByteReadsAsCapacity) {
  Bytes b = DefaultBytes();
  const std::size_t key1 = 0x52E + 4;
  // A length of 200 taken at its word would read far past this entry into the following hot keys;
  // it has to be cut to 15.
  b[key1] = 200;  // capacity is 15
  std::memcpy(b.data() + key1 + 1, "ABCDEFGHIJKLMNO", 15);
  // 255 is the largest value a length byte can hold and also the capacity of this field, so
  // nothing is cut here.
  b[0x42D] = 255;  // LanguageName at full capacity is still inside its field
  WriteFile(b);
  StartUp();
  EXPECT_EQ(Settings.HotKey(1).KeyName.Str(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(Settings.LanguageName.Str().size(), 255u);
}

TEST_F(SettingsFile, WritersCutTextAtTheCapacity) {
  SetDefaultSettings();
  Settings.SoundFile = std::string(300, 'x');
  Settings.HotKey(3).KeyName = "AVeryLongKeyNameIndeed";
  EXPECT_EQ(Settings.SoundFile.Str(), std::string(255, 'x'));
  // The first 15 characters of the name are kept. One more would land in the first flag of hot key
  // 4.
  EXPECT_EQ(Settings.HotKey(3).KeyName.Str(), "AVeryLongKeyNam");
  EXPECT_EQ(Settings.HotKey(4).KeyName.Str(), "Right");  // the neighbour is untouched
}

TEST_F(SettingsFile, SaveWritesExactlyTheRecord) {
  // The old file is longer than the record, so a save that merely wrote over its beginning would
  // leave 2000 bytes.
  Bytes old(2000, 0x33);
  WriteFile(old);
  SetDefaultSettings();
  Settings.Volume = 12;
  ASSERT_TRUE(WriteSettingsFile(Settings));
  const Bytes saved = ReadFile();
  ASSERT_EQ(saved.size(), 1528u);
  EXPECT_EQ(0, std::memcmp(saved.data(), &Settings, 1528));
  EXPECT_FALSE(std::filesystem::exists(TemporaryPathFor(SettingsPath())));
}

TEST_F(SettingsFile, FailedSaveKeepsTheOldFileWhole) {
  Bytes old = DefaultBytes();
  PutInt(old, 0x00C, 88);
  WriteFile(old);
  // The temporary file cannot be created: a folder is in its way.
  std::filesystem::create_directory(TemporaryPathFor(SettingsPath()));
  SetDefaultSettings();
  Settings.Volume = 5;
  // The save fails before there is a replacement to refuse, so writing in place is not tried and
  // the old record stays byte for byte.
  EXPECT_FALSE(WriteSettingsFile(Settings));
  EXPECT_EQ(ReadFile(), old);
}

// A save does not create a program folder that is missing; it reports failure and leaves the disk
// as it was.
TEST_F(SettingsFile, SaveIntoAMissingFolderChangesNothing) {
  SetProgramFolder(folder.Path() / "gone");
  SetDefaultSettings();
  EXPECT_FALSE(WriteSettingsFile(Settings));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "gone"));
}

TEST(AtomicFile, ReplacesAnExistingFileAndLeavesNoTemporary) {
  fakes::TempFolder folder;
  const auto target = folder.Path() / "data.bin";
  const std::byte first[3] = {std::byte{1}, std::byte{2}, std::byte{3}};
  const std::byte second[1] = {std::byte{9}};
  ASSERT_TRUE(WriteFileAtomically(target, first));
  // The second content is shorter than the first, so a size of 1 shows that the file was replaced
  // and not partly overwritten.
  ASSERT_TRUE(WriteFileAtomically(target, second));
  EXPECT_EQ(std::filesystem::file_size(target), 1u);
  EXPECT_FALSE(std::filesystem::exists(TemporaryPathFor(target)));
}

TEST(AtomicFile, WorksInAFolderWithCharactersOutsideAnyAnsiCodePage) {
  fakes::TempFolder folder;
  // The u8 literal is taken as UTF-8 whatever the code page of the system, so the folder gets
  // exactly these characters.
  const auto sub = folder.Path() / std::filesystem::path(u8"Lautstärke 音量");
  std::filesystem::create_directory(sub);
  SetProgramFolder(sub);
  // This test does not use the fixture, so it has to clear what earlier tests left in Settings
  // itself.
  std::memset(&Settings, 0, sizeof Settings);
  SetDefaultSettings();
  ASSERT_TRUE(WriteSettingsFile(Settings));
  TSettingsBuffer buffer{};
  EXPECT_TRUE(LoadSettings(buffer));
  EXPECT_EQ(std::filesystem::file_size(sub / "lorvanquil.ini"), 1528u);
}

// The portable file calls with a process tag of the test's choosing, folders that refuse new
// files, files that can be neither replaced nor written (read-only, or locked for good), a
// replacement that another program's open handle refuses, and files held for a while (the
// next so many attempts answer Held). Pauses are recorded, not waited.
class ScriptedCalls : public PortableFileCalls {
 public:
  // Installs itself for the whole process, and the destructor installs nullptr rather than
  // whatever was there before. When two of these are nested, the outer one must be installed again
  // once the inner one is gone.
  explicit ScriptedCalls(std::string tag) : tag_(std::move(tag)) { UseFileCalls(this); }
  ~ScriptedCalls() override { UseFileCalls(nullptr); }
  std::string ProcessTag() override { return tag_; }
  FileStatus Replace(const std::filesystem::path& source,
                     const std::filesystem::path& target) override {
    // The hook is taken out before it is called, so it runs once, even if it leads to another
    // replacement through this object.
    if (BeforeReplace) std::exchange(BeforeReplace, nullptr)();
    // Recorded ahead of any answer, so held and refused attempts count as well.
    replaced.push_back(source.filename().string());
    // Each held answer uses up one from the counter. With 2 the first two attempts are held and
    // the third goes on to the checks below.
    if (HeldReplaces > 0) {
      --HeldReplaces;
      return FileStatus::Held;
    }
    // Failed is a final answer, whereas Held invites another attempt. The lock is looked up by the
    // target, so the temporary file itself is not affected.
    if (RefuseReplace || locked.count(target)) return FileStatus::Failed;
    return PortableFileCalls::Replace(source, target);
  }
  FileStatus WriteInPlace(const std::filesystem::path& file,
                          std::span<const std::byte> data) override {
    ++inPlaceAttempts;
    if (HeldWrites > 0) {
      --HeldWrites;
      return FileStatus::Held;
    }
    if (locked.count(file)) return FileStatus::Failed;
    return PortableFileCalls::WriteInPlace(file, data);
  }
  bool CanCreateFileIn(const std::filesystem::path& folder) override {
    // Only the question whether new files can be made is answered from this set. Files in such a
    // folder can still be replaced or written unless they are also in locked.
    return !unwritable.count(folder) && PortableFileCalls::CanCreateFileIn(folder);
  }
  FileStatus CanWrite(const std::filesystem::path& file) override {
    if (HeldProbes > 0) {
      --HeldProbes;
      return FileStatus::Held;
    }
    if (locked.count(file)) return FileStatus::Failed;
    return PortableFileCalls::CanWrite(file);
  }
  // Keeping the durations lets a test compare the exact schedule without spending the time.
  void Pause(std::chrono::milliseconds time) override { paused.push_back(time); }

  bool RefuseReplace = false;
  int HeldReplaces = 0;
  int HeldWrites = 0;
  int HeldProbes = 0;
  std::function<void()> BeforeReplace;
  std::vector<std::string> replaced;
  int inPlaceAttempts = 0;
  std::vector<std::chrono::milliseconds> paused;
  std::set<std::filesystem::path> unwritable;
  std::set<std::filesystem::path> locked;

 private:
  std::string tag_;
};

std::vector<std::byte> Data(std::initializer_list<int> values) {
  std::vector<std::byte> data;
  for (int v : values) data.push_back(static_cast<std::byte>(v));
  return data;
}

// Reads byte by byte with get, which skips no white space. A file that does not exist gives an
// empty result.
std::vector<std::byte> Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::byte> data;
  for (char c; in.get(c);) data.push_back(static_cast<std::byte>(c));
  return data;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The order of a directory listing is unspecified, so the names are sorted to be comparable.
  // Names of subfolders are listed too.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, EachProcessHasATemporaryNameOfItsOwn) {
  fakes::TempFolder folder;
  const auto target = folder.Path() / "lorvanquil.ini";
  std::filesystem::path first, second;
  {
    // Each object lives in its own block, so the first is uninstalled before the second takes
    // over.
    ScriptedCalls calls("111");
    first = TemporaryPathFor(target);
  }
  {
    ScriptedCalls calls("222");
    second = TemporaryPathFor(target);
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent_path(), folder.Path());  // the same folder, so the move is a rename
  EXPECT_EQ(first.filename().string(), "lorvanquil.ini.111.tmp");
}

// Two saves of the same file overlap at the worst point: the second runs from start to finish
// while the first has written its temporary file but not yet moved it.
TEST(AtomicFile, TwoCopiesSavingAtOnceBothLandWhole) {
  fakes::TempFolder folder;
  const auto target = folder.Path() / "lorvanquil.ini";
  const auto mine = Data({1, 1, 1, 1});
  const auto theirs = Data({2, 2, 2, 2});
  ScriptedCalls calls("111");
  // The other copy writes and replaces between this one's write and its replacement.
  calls.BeforeReplace = [&] {
    {
      ScriptedCalls other("222");
      EXPECT_TRUE(WriteFileAtomically(target, theirs));
    }
    EXPECT_EQ(Contents(target), theirs);
    // The destructor of the inner object has just uninstalled the file calls, so this copy's own
    // are put back before its replacement goes on.
    UseFileCalls(&calls);
  };
  EXPECT_TRUE(WriteFileAtomically(target, mine));
  EXPECT_EQ(Contents(target), mine);  // the last save wins, whole
  // Neither temporary is left: the tags 111 and 222 kept them apart, and each was moved onto the
  // target.
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"lorvanquil.ini"});
}

TEST(AtomicFile, ARefusedReplacementWritesTheRecordInPlace) {
  fakes::TempFolder folder;
  const auto target = folder.Path() / "lorvanquil.ini";
  ScriptedCalls calls("111");
  calls.RefuseReplace = true;
  struct Case {
    const char* what;
    std::vector<std::byte> old;
  };
  // Writing in place must shorten a longer file and extend a shorter one. Six old bytes followed
  // by three new ones have to leave three.
  for (const Case& c : {Case{"a longer old file", Data({9, 9, 9, 9, 9, 9})},
                        Case{"a shorter old file", Data({9})}}) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.old.data()),
                static_cast<std::streamsize>(c.old.size()));
    }
    calls.replaced.clear();
    EXPECT_TRUE(WriteFileAtomically(target, Data({1, 2, 3})));
    // A single entry shows that a refusal is not tried again; it leads straight to writing in
    // place.
    EXPECT_EQ(calls.replaced, std::vector<std::string>{"lorvanquil.ini.111.tmp"});
    EXPECT_EQ(Contents(target), Data({1, 2, 3}));
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"lorvanquil.ini"});
  }
  // With no file to write over, the refused save fails and leaves nothing behind.
  std::filesystem::remove(target);
  // Writing in place needs an existing file. It does not create one, and the temporary file is
  // cleaned up on this path too.
  EXPECT_FALSE(WriteFileAtomically(target, Data({1, 2, 3})));
  EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

// A scanner holds the new temporary file or the record for a moment: each step is tried again
// after short pauses, a bounded number of times, and then the next way is taken.
TEST(AtomicFile, AHeldFileIsTriedAgainAFewTimesWithinAMoment) {
  using std::chrono::milliseconds;
  // Four pauses separate at most five attempts, 150 milliseconds together.
  const std::vector<milliseconds> allPauses = {milliseconds(10), milliseconds(20), milliseconds(40),
                                               milliseconds(80)};
  struct Case {
    const char* what;
    int heldReplaces, heldWrites;
    bool saved;
    std::size_t replaceAttempts;
    int inPlaceAttempts;
    std::vector<milliseconds> pauses;
  };
  // Replacing and writing in place each have their own five attempts, and the pauses start again
  // at 10 for the second. A count of 100 simply exceeds what is ever tried. With 100 and 2, five
  // replacements are held, then the third write succeeds, giving 10, 20, 40, 80, 10, 20.
  const Case cases[] = {
      {"held once: replaced at the second attempt", 1, 0, true, 2, 0, {milliseconds(10)}},
      {"held four times: replaced at the last attempt", 4, 0, true, 5, 0, allPauses},
      {"held throughout: written in place", 100, 0, true, 5, 1, allPauses},
      {"both held a while: in place at the third attempt",
       100,
       2,
       true,
       5,
       3,
       {milliseconds(10), milliseconds(20), milliseconds(40), milliseconds(80), milliseconds(10),
        milliseconds(20)}},
      {"both held throughout: the old file stays",
       100,
       100,
       false,
       5,
       5,
       {milliseconds(10), milliseconds(20), milliseconds(40), milliseconds(80), milliseconds(10),
        milliseconds(20), milliseconds(40), milliseconds(80)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::TempFolder folder;
    const auto target = folder.Path() / "lorvanquil.ini";
    {
      std::ofstream out(target, std::ios::binary);
      out.write("\x09\x09", 2);
    }
    ScriptedCalls calls("111");
    calls.HeldReplaces = c.heldReplaces;
    calls.HeldWrites = c.heldWrites;
    EXPECT_EQ(WriteFileAtomically(target, Data({1, 2, 3})), c.saved);
    EXPECT_EQ(calls.replaced.size(), c.replaceAttempts);
    EXPECT_EQ(calls.inPlaceAttempts, c.inPlaceAttempts);
    EXPECT_EQ(calls.paused, c.pauses);
    // When both ways are used up, the two old bytes must still be there: a held write may not have
    // emptied the file.
    EXPECT_EQ(Contents(target), c.saved ? Data({1, 2, 3}) : Data({9, 9}));
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"lorvanquil.ini"});
  }
}

// Only the temporary names of this program's saves, beside the record, are removed at start.
TEST_F(SettingsFile, TemporariesLeftByAKilledSaveAreRemovedAndNothingElse) {
  const auto program = folder.Path() / "Program";
  const auto user = folder.Path() / "AppData" / "Lorvanquil";
  // The tag between the record's name and .tmp may hold digits or letters, and temporaries of the
  // .line file belong to the saves as well.
  const std::vector<std::string> left = {"lorvanquil.ini.1234.tmp", "lorvanquil.ini.0badf00d.tmp",
                                         "lorvanquil.line.77.tmp"};
  // Near misses that must stay: no tag, an empty one, one with a dot or a hyphen, one of 17
  // characters, something after .tmp, and names of other files.
  const std::vector<std::string> kept = {"lorvanquil.ini",
                                         "lorvanquil.line",
                                         "lorvanquil.ini.tmp",
                                         "lorvanquil.ini..tmp",
                                         "lorvanquil.ini.12.34.tmp",
                                         "lorvanquil.ini.12-3.tmp",
                                         "lorvanquil.ini.12.tmp.bak",
                                         "lorvanquil.ini.12345678901234567.tmp",
                                         "lorvanquil.log.12.tmp",
                                         "other.ini.12.tmp",
                                         "notes.txt"};
  for (const bool usersFolder : {false, true}) {
    SCOPED_TRACE(usersFolder ? "settings in the user's folder" : "settings beside the program");
    // This deletes the test folder itself as well; create_directories below makes it again.
    std::filesystem::remove_all(folder.Path());
    std::vector<std::filesystem::path> folders = {program};
    if (usersFolder) folders.push_back(user);
    for (const auto& place : folders) {
      std::filesystem::create_directories(place);
      for (const auto& name : left) std::ofstream(place / name) << "x";
      for (const auto& name : kept) std::ofstream(place / name) << "x";
      // A folder of a temporary's name is no file of a save.
      std::filesystem::create_directory(place / "lorvanquil.ini.99.tmp");
    }
    // The tag 1 matches none of the leftovers, so they must be recognised by the form of the name
    // and not by the tag of the running process.
    ScriptedCalls calls("1");
    if (usersFolder) calls.unwritable.insert(program);
    SetProgramFolder(program);
    ChooseSettingsFolder(user);
    RemoveLeftSaves();
    std::vector<std::string> expected = kept;
    expected.push_back("lorvanquil.ini.99.tmp");
    std::sort(expected.begin(), expected.end());
    // Once the user's folder is chosen, both places are swept, the program folder included, even
    // though it takes no new files.
    for (const auto& place : folders) EXPECT_EQ(FilesIn(place), expected) << place;
  }
}

// The program folder takes new files, but its record can be neither replaced nor written (made
// read-only, or locked by another program): the settings are saved in the user's folder, and
// the next start reads them there.
TEST_F(SettingsFile, ARecordThatCannotBeWrittenSendsTheSaveToTheUsersFolder) {
  const auto program = folder.Path() / "Program";
  const auto user = folder.Path() / "AppData" / "Lorvanquil";
  const auto programIni = program / "lorvanquil.ini";
  const auto userIni = user / "lorvanquil.ini";
  // The 33 is the volume expected at 0x00C after the save. It differs from the 11 and 22 in the
  // prepared files, so it can only come from here.
  const TLiveSettings live{10, 20, 0, 0, -1, 33, 30};
  TLineIdentity identity;
  identity.Device = "{0.0.0.00000000}.{speakers}";
  identity.DeviceName = "Speakers";
  struct Case {
    const char* what;
    bool lockedAtStart;  // otherwise locked after the start, while the program runs
    bool userFile;       // the user's folder holds a record already
    bool userFolderKnown;
    std::int32_t loadedVolume;
    bool savedForTheUser;
  };
  // The lock decides what is read only if it is there at start. In the second row the program's
  // record is still writable then, so 11 is loaded although the user's folder holds 22; with the
  // lock in place at start, 22 wins.
  const Case cases[] = {
      {"locked while running", false, false, true, 11, true},
      {"locked while running, an old user's record", false, true, true, 11, true},
      {"locked at start: its values read, saved for the user", true, false, true, 11, true},
      {"locked at start, the user's record read", true, true, true, 22, true},
      {"no user's folder: nothing to fall back on", false, false, false, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder.Path());
    std::filesystem::create_directories(program);
    const auto write = WriteRecordWithVolume;
    const auto read = [](const std::filesystem::path& file) {
      std::ifstream in(file, std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    write(programIni, 11);
    if (c.userFile) write(userIni, 22);
    const Bytes programBefore = read(programIni);

    ScriptedCalls calls("1");
    if (c.lockedAtStart) calls.locked.insert(programIni);
    SetProgramFolder(program);
    // An empty path stands for a user's folder that is not known.
    ChooseSettingsFolder(c.userFolderKnown ? user : std::filesystem::path());
    StartUp();
    EXPECT_EQ(Settings.Volume, c.loadedVolume);
    // Now the record is locked in each case; for those locked at start the insertion changes
    // nothing.
    calls.locked.insert(programIni);
    EXPECT_TRUE(SaveSettings(live, identity));
    EXPECT_EQ(read(programIni), programBefore);  // never touched
    if (!c.savedForTheUser) {
      EXPECT_EQ(SettingsPath(), programIni);
      EXPECT_FALSE(std::filesystem::exists(user));
      continue;
    }
    // The save itself has moved the settings path, without another call to ChooseSettingsFolder.
    EXPECT_EQ(SettingsPath(), userIni);
    EXPECT_EQ(IntAt(read(userIni), 0x00C), 33);
    EXPECT_EQ(read(userIni).size(), 1528u);
    // The line's identity went with the record it names.
    EXPECT_TRUE(std::filesystem::exists(user / "lorvanquil.options"));
    // The next start, with the record still locked, finds the settings and the line there.
    SetProgramFolder(program);
    // Choosing again repeats the decision from the beginning, as a new process would, instead of
    // relying on what the save left in memory.
    ChooseSettingsFolder(user);
    EXPECT_EQ(SettingsReadPath(), userIni);
    // StartUp also loads the options, and that is what fills Options.Line for the checks below.
    StartUp();
    EXPECT_EQ(Settings.Volume, 33);
    const auto loaded = Options.Line;
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->Device, identity.Device);
  }
}

// A record held only for a moment at start keeps the settings beside the program; one held
// throughout the bounded retry counts as one that cannot be written.
TEST_F(SettingsFile, ARecordHeldForAMomentAtStartStaysBesideTheProgram) {
  const auto program = folder.Path() / "Program";
  const auto user = folder.Path() / "AppData" / "Lorvanquil";
  // Four held probes are still within the bounded retry and the fifth succeeds; 100 outlast it,
  // and the user's folder is chosen.
  for (const auto& [held, folderChosen] :
       {std::pair{1, program}, std::pair{4, program}, std::pair{100, user}}) {
    SCOPED_TRACE(held);
    std::filesystem::remove_all(folder.Path());
    std::filesystem::create_directories(program);
    // The content does not matter, since only the choice of folder is tested and the record is
    // never loaded.
    std::ofstream(program / "lorvanquil.ini") << "x";
    ScriptedCalls calls("1");
    calls.HeldProbes = held;
    SetProgramFolder(program);
    ChooseSettingsFolder(user);
    EXPECT_EQ(SettingsPath(), folderChosen / "lorvanquil.ini");
    EXPECT_LE(calls.paused.size(), std::size(HeldRetryPauses));
  }
}

// Where the settings live: beside the program when it can be written, otherwise in the user's
// folder, where the user's own file wins over the program folder's.
TEST_F(SettingsFile, AProgramFolderThatCannotBeWrittenMovesTheSettingsToTheUsersFolder) {
  const auto program = folder.Path() / "Program";
  const auto user = folder.Path() / "AppData" / "Lorvanquil";
  struct Case {
    const char* what;
    bool writable;
    bool programFile;
    bool userFile;
    bool knownUserFolder;
    std::int32_t loadedVolume;  // 0: defaults (50)
    std::filesystem::path saved;
  };
  // Reading and saving can use different places. In the fourth row the program's record supplies
  // 11, but the save goes to the user's folder and leaves that record alone.
  const Case cases[] = {
      {"writable, both files: the program folder's", true, true, true, true, 11, program},
      {"writable, only the user's file: still beside the program", true, false, true, true, 50,
       program},
      {"read-only, both files: the user's wins", false, true, true, true, 22, user},
      {"read-only, only the program folder's: read, then saved for the user", false, true, false,
       true, 11, user},
      {"read-only, no file: defaults, saved for the user", false, false, false, true, 50, user},
      {"read-only, no user folder known: beside the program", false, true, false, false, 11,
       program},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder.Path());
    std::filesystem::create_directories(program);
    const auto write = WriteRecordWithVolume;
    if (c.programFile) write(program / "lorvanquil.ini", 11);
    if (c.userFile) write(user / "lorvanquil.ini", 22);
    const auto before = [&](const std::filesystem::path& file) {
      std::ifstream in(file, std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    const Bytes programBefore = before(program / "lorvanquil.ini");
    // A missing file gives an empty snapshot, so a file that appears later counts as changed.
    const Bytes userBefore = before(user / "lorvanquil.ini");

    ScriptedCalls calls("1");
    // The refusal is scripted, not a real permission. That is why the last case can still save
    // beside the program.
    if (!c.writable) calls.unwritable.insert(program);
    SetProgramFolder(program);
    ChooseSettingsFolder(c.knownUserFolder ? user : std::filesystem::path());
    StartUp();
    EXPECT_EQ(Settings.Volume, c.loadedVolume);
    // 33 matches none of the loaded values 11, 22 and 50, so finding it in the file proves that
    // this save wrote it.
    Settings.Volume = 33;
    ASSERT_TRUE(WriteSettingsFile(Settings));
    EXPECT_EQ(SettingsPath(), c.saved / "lorvanquil.ini");
    EXPECT_EQ(IntAt(before(c.saved / "lorvanquil.ini"), 0x00C), 33);
    // The other place's file is left as it was.
    const bool inUserFolder = c.saved == user;
    // Exactly one of the two files may change. When saved for the user, the user's file must
    // differ from its snapshot and the program's must equal it; otherwise it is the other way
    // round.
    EXPECT_EQ(before(user / "lorvanquil.ini") == userBefore, !inUserFolder);
    EXPECT_EQ(before(program / "lorvanquil.ini") == programBefore, inUserFolder);
    EXPECT_EQ(ProgramFolder(), program);  // languages and skins stay beside the program
  }
}

}  // namespace
