// The single-instance marker: a named kernel mutex.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "win32/system/processservices.h"

namespace {

std::string TestName(const char* what) {
  return "lorvanquil_test_" + std::to_string(GetCurrentProcessId()) + "_" + what;
}

TEST(MutexInstance, SecondHolderOfTheNameIsTold) {
  const std::string name = TestName("pair");
  win32::MutexInstance first;
  win32::MutexInstance second;
  EXPECT_TRUE(first.Acquire(name));
  EXPECT_FALSE(second.Acquire(name));
  first.Release();
  second.Release();
}

// A mutex that grants nobody anything: its creator keeps a handle, every open is refused, as
// for the marker of a copy run by another user or elevated.
HANDLE RefusingMutex(const std::string& name) {
  SECURITY_DESCRIPTOR descriptor;
  ACL empty;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  InitializeAcl(&empty, sizeof empty, ACL_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  return CreateMutexA(&attributes, FALSE, name.c_str());
}

// "Already running" exactly when the marker is there, whatever else the system reports.
TEST(MutexInstance, AlreadyRunningExactlyWhenTheMarkerExists) {
  struct Case {
    const char* label;
    std::string name;
    // What is there before the start: another process's object, or nothing (null).
    std::function<HANDLE(const std::string&)> before;
    bool acquired;
  };
  const Case cases[] = {
      {"no marker, a stale error before", TestName("fresh"),
       [](const std::string&) {
         SetLastError(ERROR_ALREADY_EXISTS);
         return HANDLE{};
       },
       true},
      {"marker held", TestName("held"),
       [](const std::string& name) { return CreateMutexA(nullptr, TRUE, name.c_str()); }, false},
      {"marker held, opening refused", TestName("refused"), RefusingMutex, false},
      {"name taken by an event", TestName("event"),
       [](const std::string& name) { return CreateEventA(nullptr, TRUE, FALSE, name.c_str()); },
       true},
      {"name in a namespace that does not exist", "NoSuchNamespace\\" + TestName("path"),
       [](const std::string&) { return HANDLE{}; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const HANDLE other = c.before(c.name);
    win32::MutexInstance instance;
    EXPECT_EQ(instance.Acquire(c.name), c.acquired);
    instance.Release();
    if (other) CloseHandle(other);
  }
}

// The refusal the case above relies on, as the system reports it.
TEST(MutexInstance, RefusedOpenReportsAccessDenied) {
  const std::string name = TestName("denied");
  const HANDLE other = RefusingMutex(name);
  ASSERT_NE(other, nullptr);
  SetLastError(0);
  const HANDLE opened = CreateMutexA(nullptr, TRUE, name.c_str());
  const DWORD error = GetLastError();
  if (opened) CloseHandle(opened);
  CloseHandle(other);
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
