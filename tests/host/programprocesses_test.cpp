// The processes behind the programs' sessions, over a stand-in for the system's processes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mixer/programprocesses.h"

namespace {

using mixer::ProcessSystem;
using mixer::ProgramProcesses;
using State = ProgramProcesses::Process::State;

// Processes by id as a test arranges them; handles and waits are numbers it hands out and
// expects back exactly once.
class FakeProcesses : public ProcessSystem {
 public:
  struct Process {
    std::uint64_t created = 1;
    std::string path;
    bool denied = false;
    bool ended = false;
    bool unreadable = false;
  };

  Opening Open(std::uint32_t processId, Opened& opened) override {
    ++opens;
    const auto it = processes.find(processId);
    if (it == processes.end() || it->second.ended) return Opening::Gone;
    if (it->second.denied) return Opening::Denied;
    opened.Handle = Number(++lastNumber);
    opened.Created = it->second.created;
    handles[opened.Handle] = processId;
    created[opened.Handle] = it->second.created;
    return Opening::Opened;
  }
  void LookUp(void* handle, std::string& programId, std::string& name) override {
    ++lookUps;
    const Process* process = Of(handle);
    if (!process || process->unreadable) return;
    programId = process->path;
    name = "name of " + process->path;
  }
  bool HasEnded(void* handle) override {
    const Process* process = Of(handle);
    return !process || process->ended;
  }
  void* Watch(void* handle) override {
    EXPECT_TRUE(handles.count(handle)) << "a wait on a handle not open";
    if (!waitsWork) return nullptr;
    void* wait = Number(++lastNumber);
    waits.insert(wait);
    return wait;
  }
  void Close(void* handle, void* wait) override {
    EXPECT_EQ(handles.erase(handle), 1u) << "a handle closed that is not open";
    if (wait) {
      EXPECT_EQ(waits.erase(wait), 1u) << "a wait ended that was not started";
    }
  }

  std::map<std::uint32_t, Process> processes;
  std::map<void*, std::uint32_t> handles;
  std::map<void*, std::uint64_t> created;
  std::set<void*> waits;
  bool waitsWork = true;
  int opens = 0;
  int lookUps = 0;

 private:
  static void* Number(std::uintptr_t n) { return reinterpret_cast<void*>(n); }
  // The process a handle was opened on, if it is still the one with that id.
  const Process* Of(void* handle) const {
    const auto id = handles.find(handle);
    if (id == handles.end()) return nullptr;
    const auto process = processes.find(id->second);
    if (process == processes.end() || process->second.created != created.at(handle)) {
      return nullptr;
    }
    return &process->second;
  }

  std::uintptr_t lastNumber = 0;
};

class ProgramProcessesTest : public ::testing::Test {
 protected:
  // One reading that finds these ids, in order.
  std::vector<ProgramProcesses::Process> Reading(const std::vector<std::uint32_t>& ids) {
    std::vector<ProgramProcesses::Process> found;
    registry.StartReading();
    for (const std::uint32_t id : ids) found.push_back(registry.Find(id));
    registry.EndReading();
    return found;
  }

  FakeProcesses system;
  ProgramProcesses registry{system};
};

TEST_F(ProgramProcessesTest, EachProcessIsOpenedAndLookedUpOnceWhileSessionsNameIt) {
  system.processes[8] = {1, "c:\\player.exe"};
  system.processes[12] = {1, "c:\\browser.exe"};
  for (int reading = 0; reading < 3; ++reading) {
    // Two sessions of one process, and one of another.
    const auto found = Reading({8, 12, 8});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Now, State::Running);
    EXPECT_EQ(found[0].ProgramId, "c:\\player.exe");
    EXPECT_EQ(found[0].Name, "name of c:\\player.exe");
    EXPECT_EQ(found[1].ProgramId, "c:\\browser.exe");
    EXPECT_EQ(found[2].ProgramId, "c:\\player.exe");
  }
  EXPECT_EQ(system.opens, 2);
  EXPECT_EQ(system.lookUps, 2);
  EXPECT_EQ(system.waits.size(), 2u) << "each process is waited for once";
}

TEST_F(ProgramProcessesTest, AProcessNoSessionNamesIsLetGoOfWithItsWait) {
  system.processes[8] = {1, "c:\\player.exe"};
  system.processes[12] = {1, "c:\\browser.exe"};
  Reading({8, 12});
  ASSERT_EQ(system.waits.size(), 2u);
  Reading({12});
  EXPECT_EQ(system.handles.size(), 1u);
  EXPECT_EQ(system.waits.size(), 1u);
  EXPECT_EQ(registry.HeldCount(), 1u);
  registry.Clear();
  EXPECT_TRUE(system.handles.empty());
  EXPECT_TRUE(system.waits.empty());
}

TEST_F(ProgramProcessesTest, EverythingIsLetGoOfWithTheRegistry) {
  system.processes[8] = {1, "c:\\player.exe"};
  system.processes[16] = {1, "c:\\admin.exe", true};
  {
    ProgramProcesses own(system);
    own.StartReading();
    own.Find(8);
    own.Find(16);
    own.EndReading();
    ASSERT_EQ(system.handles.size(), 1u);
  }
  EXPECT_TRUE(system.handles.empty());
  EXPECT_TRUE(system.waits.empty());
}

TEST_F(ProgramProcessesTest, AnEndedProcessIsLeftOutAndAReusedIdIsANewProgram) {
  system.processes[8] = {1, "c:\\player.exe"};
  ASSERT_EQ(Reading({8})[0].Now, State::Running);
  system.processes[8].ended = true;
  // Its sessions still name it until they expire: the process they name has ended.
  EXPECT_EQ(Reading({8})[0].Now, State::Ended);
  EXPECT_EQ(Reading({8})[0].Now, State::Ended);
  EXPECT_EQ(system.opens, 1) << "the id was opened again while the old process was held";
  // Once no session names it, the id may be another process's.
  Reading({});
  EXPECT_TRUE(system.handles.empty());
  system.processes[8] = {2, "c:\\editor.exe"};
  const auto found = Reading({8});
  EXPECT_EQ(found[0].Now, State::Running);
  EXPECT_EQ(found[0].ProgramId, "c:\\editor.exe");
  EXPECT_EQ(system.lookUps, 2);
}

// A program whose sessions go and come back (a player between two tracks) is the same process:
// what was looked up of it is kept by its id and creation time.
TEST_F(ProgramProcessesTest, AProcessFoundAgainIsLookedUpAgainOnlyWhenItIsAnotherOne) {
  struct Case {
    const char* what;
    std::uint64_t createdAfter;
    std::string pathAfter;
    int lookUps;
    std::string programId;
  };
  const Case cases[] = {
      {"the same process", 1, "c:\\player.exe", 1, "c:\\player.exe"},
      {"another with the same id", 2, "c:\\editor.exe", 2, "c:\\editor.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcesses processes;
    ProgramProcesses own(processes);
    processes.processes[8] = {1, "c:\\player.exe"};
    own.StartReading();
    own.Find(8);
    own.EndReading();
    own.StartReading();
    own.EndReading();
    processes.processes[8] = {c.createdAfter, c.pathAfter};
    own.StartReading();
    const auto found = own.Find(8);
    own.EndReading();
    EXPECT_EQ(found.ProgramId, c.programId);
    EXPECT_EQ(processes.lookUps, c.lookUps);
    EXPECT_EQ(processes.waits.size(), 1u) << "a process found again is waited for again";
  }
}

TEST_F(ProgramProcessesTest, AProcessThatCannotBeOpenedOrLookedUpIsUnnamedButKept) {
  system.processes[16] = {1, "c:\\admin.exe", true};
  system.processes[20] = {1, "c:\\odd.exe", false, false, true};
  auto found = Reading({16, 20});
  EXPECT_EQ(found[0].Now, State::Unnamed);
  EXPECT_EQ(found[1].Now, State::Unnamed);
  EXPECT_TRUE(found[0].ProgramId.empty() && found[0].Name.empty());
  EXPECT_TRUE(found[1].ProgramId.empty() && found[1].Name.empty());
  // The one that opened is waited for; the other has no handle to wait on.
  EXPECT_EQ(system.waits.size(), 1u);

  // Asked for again at each reading, since nothing tells of its end: when it is gone, and when
  // its id names a process that opens.
  EXPECT_EQ(Reading({16})[0].Now, State::Unnamed);
  system.processes[16].ended = true;
  EXPECT_EQ(Reading({16})[0].Now, State::Ended);
  system.processes[16] = {2, "c:\\editor.exe"};
  found = Reading({16});
  EXPECT_EQ(found[0].Now, State::Running);
  EXPECT_EQ(found[0].ProgramId, "c:\\editor.exe");
}

TEST_F(ProgramProcessesTest, WithoutAWaitAProcessIsStillHeldAndLetGoOf) {
  system.waitsWork = false;
  system.processes[8] = {1, "c:\\player.exe"};
  EXPECT_EQ(Reading({8})[0].Now, State::Running);
  EXPECT_EQ(system.handles.size(), 1u);
  system.processes[8].ended = true;
  EXPECT_EQ(Reading({8})[0].Now, State::Ended) << "its end is seen at a reading";
  Reading({});
  EXPECT_TRUE(system.handles.empty());
}

}  // namespace
