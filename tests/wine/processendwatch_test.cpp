// The watch for the ends of processes. A manual-reset event stands in for a process: both stay
// signalled once set, as a process does once it ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "win32/audio/processendwatch.h"
#include "wine/messageloop.h"

namespace {

class StandInProcess {
 public:
  StandInProcess() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~StandInProcess() { CloseHandle(handle_); }
  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;
  HANDLE Handle() const { return handle_; }
  void End() { SetEvent(handle_); }

 private:
  HANDLE handle_;
};

class ProcessEndWatchTest : public ::testing::Test {
 protected:
  // Each end told sets the event; the test waits for it, then counts. Closed after the watch
  // ended.
  struct Event {
    HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Event() { CloseHandle(handle); }
  } told;
  std::atomic<int> ends{0};
  win32::ProcessEndWatch watch{[this] {
    ++ends;
    SetEvent(told.handle);
  }};
  bool Told() { return WaitForSingleObject(told.handle, WaitMs) == WAIT_OBJECT_0; }
};

TEST_F(ProcessEndWatchTest, AnEndIsToldOnceAndTheProcessIsNoLongerWatched) {
  StandInProcess program;
  ASSERT_TRUE(watch.Add(program.Handle()));
  EXPECT_EQ(watch.Count(), 1u);
  program.End();
  ASSERT_TRUE(Told());
  EXPECT_EQ(watch.Count(), 0u);

  // Still signalled, it is not told again: a later end shows the thread went on waiting.
  StandInProcess later;
  ASSERT_TRUE(watch.Add(later.Handle()));
  later.End();
  ASSERT_TRUE(Told());
  EXPECT_EQ(ends.load(), 2);
}

TEST_F(ProcessEndWatchTest, AProcessEndedBeforeItIsWatchedIsToldAtOnce) {
  StandInProcess program;
  program.End();
  ASSERT_TRUE(watch.Add(program.Handle()));
  ASSERT_TRUE(Told());
  EXPECT_EQ(ends.load(), 1);
}

TEST_F(ProcessEndWatchTest, ARemovedProcessIsNotToldAndItsHandleMayBeClosed) {
  auto removed = std::make_unique<StandInProcess>();
  StandInProcess kept;
  ASSERT_TRUE(watch.Add(removed->Handle()));
  ASSERT_TRUE(watch.Add(kept.Handle()));
  watch.Remove(removed->Handle());
  removed->End();
  removed.reset();  // closed: the watch must no longer wait on it
  kept.End();
  ASSERT_TRUE(Told());
  EXPECT_EQ(ends.load(), 1) << "the removed process was told";
  // Removing what is not watched (any more) changes nothing.
  watch.Remove(kept.Handle());
  EXPECT_EQ(watch.Count(), 0u);
}

TEST_F(ProcessEndWatchTest, TheSameHandleTwiceIsOneWatch) {
  StandInProcess program;
  ASSERT_TRUE(watch.Add(program.Handle()));
  ASSERT_TRUE(watch.Add(program.Handle()));
  EXPECT_EQ(watch.Count(), 1u);
  program.End();
  ASSERT_TRUE(Told());
  EXPECT_EQ(ends.load(), 1);
}

// One wait takes 63 processes; the 64th is refused (its end is then seen at a reading) until a
// place is free again, and the last of them is still told.
TEST_F(ProcessEndWatchTest, PastTheMostAProcessIsRefusedUntilAPlaceIsFree) {
  std::vector<std::unique_ptr<StandInProcess>> programs;
  for (std::size_t i = 0; i <= win32::ProcessEndWatch::MostWatched; ++i)
    programs.push_back(std::make_unique<StandInProcess>());
  for (std::size_t i = 0; i < win32::ProcessEndWatch::MostWatched; ++i)
    ASSERT_TRUE(watch.Add(programs[i]->Handle())) << i;
  EXPECT_FALSE(watch.Add(programs.back()->Handle()));
  watch.Remove(programs.front()->Handle());
  ASSERT_TRUE(watch.Add(programs.back()->Handle()));
  programs.back()->End();
  ASSERT_TRUE(Told());
  programs[win32::ProcessEndWatch::MostWatched - 1]->End();
  ASSERT_TRUE(Told());
  EXPECT_EQ(ends.load(), 2);
}

// A watch that ends while processes are watched ends its thread and tells nothing more.
TEST(ProcessEndWatch, EndingWithProcessesWatchedEndsTheThread) {
  StandInProcess program;
  int ends = 0;
  {
    win32::ProcessEndWatch watch([&] { ++ends; });
    ASSERT_TRUE(watch.Add(program.Handle()));
  }
  program.End();
  EXPECT_EQ(ends, 0);
}

}  // namespace
