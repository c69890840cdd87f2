// One copy per session: what each answer of the system to the named mutex means
// for a start, through a fake that gives any answer (Wine gives no mutex made by
// an elevated copy), and the real mutex once.
#include <gtest/gtest.h>

#include "platform/win32/session_lock.h"

namespace orvanth {
namespace {

using win32::MutexCalls;
using win32::StartDecision;

// Answers with a chosen error; a handle when `gives_handle`, a real one, so that
// the lock's owner has something to close.
class FakeMutexCalls : public MutexCalls {
 public:
  FakeMutexCalls(bool gives_handle, DWORD error) : gives_handle_(gives_handle), error_(error) {}
  Answer CreateNamedMutex(const std::wstring& name) override {
    asked.push_back(name);
    return {gives_handle_ ? ::CreateMutexW(nullptr, FALSE, nullptr) : nullptr, error_};
  }
  std::vector<std::wstring> asked;

 private:
  bool gives_handle_;
  DWORD error_;
};

constexpr wchar_t kName[] = L"Local\\RestartOrvanth.Watchdog";

struct Row {
  const char* what;
  bool gives_handle;
  DWORD error;
  StartDecision decision;
  bool holds_mutex;
};

const Row kRows[] = {
    {"made new", true, ERROR_SUCCESS, StartDecision::kFirstCopy, true},
    {"made new, a stale code left", true, ERROR_FILE_NOT_FOUND, StartDecision::kFirstCopy, true},
    {"opened the running copy's", true, ERROR_ALREADY_EXISTS, StartDecision::kAlreadyRunning, false},
    {"refused: an elevated copy's", false, ERROR_ACCESS_DENIED, StartDecision::kAlreadyRunning, false},
    {"another program's object of the name", false, ERROR_INVALID_HANDLE, StartDecision::kRunWithoutLock, false},
    {"out of memory", false, ERROR_NOT_ENOUGH_MEMORY, StartDecision::kRunWithoutLock, false},
    {"out of resources", false, ERROR_NO_SYSTEM_RESOURCES, StartDecision::kRunWithoutLock, false},
    {"a bad name", false, ERROR_BAD_PATHNAME, StartDecision::kRunWithoutLock, false},
};

TEST(SessionLock, EachAnswerOfTheSystemDecidesTheStart) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    FakeMutexCalls calls(row.gives_handle, row.error);
    const win32::SessionLock lock = win32::TakeSessionLock(calls, kName);
    EXPECT_EQ(calls.asked, std::vector<std::wstring>{kName});
    EXPECT_EQ(lock.decision, row.decision);
    EXPECT_EQ(static_cast<bool>(lock.mutex), row.holds_mutex);
    EXPECT_EQ(lock.error, row.decision == StartDecision::kRunWithoutLock ? row.error : 0u)
        << "the reason goes with a start without the check, and only there";

    // The program runs, or the running copy is asked forward: never both.
    int programs = 0;
    int activations = 0;
    const int code = win32::RunOncePerSession(
        calls, kName, [&] { ++activations; },
        [&](const win32::SessionLock& held) {
          ++programs;
          EXPECT_EQ(held.decision, row.decision);
          EXPECT_EQ(static_cast<bool>(held.mutex), row.holds_mutex) << "the mutex is held while the program runs";
          return 7;
        });
    const bool runs = row.decision != StartDecision::kAlreadyRunning;
    EXPECT_EQ(programs, runs ? 1 : 0);
    EXPECT_EQ(activations, runs ? 0 : 1);
    EXPECT_EQ(code, runs ? 7 : 0);
  }
}

TEST(SessionLock, ACopyRunningElevatedEndsTheStartBeforeAnythingIsRead) {
  // A normal copy may not open the mutex of a copy running as administrator:
  // CreateMutexW gives null with access denied. The start ends there; the
  // program, which reads the settings and writes the log, never begins.
  FakeMutexCalls calls(false, ERROR_ACCESS_DENIED);
  std::vector<std::string> steps;
  const int code = win32::RunOncePerSession(
      calls, kName, [&] { steps.push_back("asked the running copy forward"); },
      [&](const win32::SessionLock&) {
        steps.push_back("read the settings, wrote the log");
        return 1;
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(steps, std::vector<std::string>{"asked the running copy forward"});
}

TEST(SessionLock, TheRealMutexIsHeldUntilItsOwnerGoes) {
  const std::wstring name = L"Local\\RestartOrvanth.SessionLockTest." + std::to_wstring(::GetCurrentProcessId());
  {
    win32::SessionLock first = win32::TakeSessionLock(win32::SystemMutexCalls(), name);
    EXPECT_EQ(first.decision, StartDecision::kFirstCopy);
    EXPECT_TRUE(first.mutex);
    const win32::SessionLock second = win32::TakeSessionLock(win32::SystemMutexCalls(), name);
    EXPECT_EQ(second.decision, StartDecision::kAlreadyRunning);
    EXPECT_FALSE(second.mutex);
  }
  EXPECT_EQ(win32::TakeSessionLock(win32::SystemMutexCalls(), name).decision, StartDecision::kFirstCopy)
      << "the name is free once the first copy has gone";
}

TEST(SessionLock, AnotherProgramsObjectOfTheNameLeavesTheProgramRunning) {
  const std::wstring name = L"Local\\RestartOrvanth.SessionLockEvent." + std::to_wstring(::GetCurrentProcessId());
  const win32::UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
  ASSERT_TRUE(event);
  const win32::SessionLock lock = win32::TakeSessionLock(win32::SystemMutexCalls(), name);
  EXPECT_EQ(lock.decision, StartDecision::kRunWithoutLock);
  EXPECT_EQ(lock.error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace orvanth
