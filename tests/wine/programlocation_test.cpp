// Where the running program lives, as Windows reports it.
#include <gtest/gtest.h>

#include <filesystem>

#include "win32/system/processservices.h"

namespace {

TEST(ModuleLocation, NamesTheRunningExecutable) {
  win32::ModuleLocation location;
  const auto exe = location.ExecutablePath();
  EXPECT_EQ(exe.filename(), "lorvanquil_wine_tests.exe");
  EXPECT_TRUE(std::filesystem::exists(exe));
}

}  // namespace
