#pragma once
// The processes of the programs playing sound, as one reading of an endpoint's sessions after
// another finds them: each process is opened and its program looked up once, and held and
// watched while sessions name it. Held, its id names no other process; let go of, a process
// with the same id later is another program, opened and looked up anew.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

namespace mixer {

// The system's processes, as the registry uses them.
class ProcessSystem {
 public:
  virtual ~ProcessSystem() = default;

  // What a process id names now. A process is told from a later one with the same id by the
  // time it was created.
  enum class Opening { Opened, Denied, Gone };
  struct Opened {
    void* Handle = nullptr;
    std::uint64_t Created = 0;
  };
  // Opens the process with rights enough to look it up and wait for it. Denied: it runs but may
  // not be opened (an elevated or protected process); Gone: no process has the id.
  virtual Opening Open(std::uint32_t processId, Opened& opened) = 0;
  // The look-up: the program's identity (empty when its image cannot be read) and name.
  virtual void LookUp(void* handle, std::string& programId, std::string& name) = 0;
  virtual bool HasEnded(void* handle) = 0;
  // Starts a wait that tells, on a thread of its own, when the process ends; null when
  // none can be had (the end is then seen at the next reading).
  virtual void* Watch(void* handle) = 0;
  // Ends the wait (once it no longer waits on the handle) and closes the handle.
  virtual void Close(void* handle, void* wait) = 0;
};

// User-interface thread only.
class ProgramProcesses {
 public:
  explicit ProgramProcesses(ProcessSystem& system) : system_(system) {}
  ~ProgramProcesses() { Clear(); }

  ProgramProcesses(const ProgramProcesses&) = delete;
  ProgramProcesses& operator=(const ProgramProcesses&) = delete;

  struct Process {
    // Unnamed: it runs, but its program is not known (it may not be opened, or its image not
    // read); the caller names it otherwise.
    enum class State { Running, Unnamed, Ended };
    State Now = State::Ended;
    // Set while running.
    std::string ProgramId;
    std::string Name;
  };

  // A reading starts: processes not found during it are let go of when it ends (their waits
  // ended).
  void StartReading() { ++reading_; }
  // The process an id names in this reading.
  Process Find(std::uint32_t processId);
  void EndReading();
  // Lets go of every process.
  void Clear();

  // How many processes are held.
  std::size_t HeldCount() const { return held_.size(); }

 private:
  struct Held {
    std::uint32_t Id = 0;
    ProcessSystem::Opened Opened;
    void* Wait = nullptr;
    Process Known;
    unsigned LastReading = 0;
  };

  // Lets go of the process; what was looked up of it is remembered.
  void Release(Held& held);

  // Processes let go of keep what was looked up, by id and creation time, so a program whose
  // sessions come back is not looked up again; this many at most.
  static constexpr std::size_t MaxRemembered = 64;
  using Key = std::pair<std::uint32_t, std::uint64_t>;

  ProcessSystem& system_;
  std::map<std::uint32_t, Held> held_;
  std::map<Key, Process> remembered_;
  std::deque<Key> rememberedOrder_;
  unsigned reading_ = 0;
};

}  // namespace mixer
