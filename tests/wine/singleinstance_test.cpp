// The single-instance marker: a named kernel mutex.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "win32/services.h"

namespace {

TEST(MutexInstance, SecondHolderOfTheNameIsTold) {
  const std::string name = "lorvanquil_test_" + std::to_string(GetCurrentProcessId());
  win32::MutexInstance first;
  win32::MutexInstance second;
  EXPECT_TRUE(first.Acquire(name));
  EXPECT_FALSE(second.Acquire(name));
  first.Release();
  second.Release();
}

}  // namespace
