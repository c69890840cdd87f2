// The watchdog's own crash, end to end: an access violation made in a watchdog
// that has run for a minute, by a thread that the test starts in it at address
// 0, is told in its log with its dump beside it, ends the process at once with
// no box, and a new copy of the program takes over beside the same studio.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Unit1.h"
#include "program_fixture.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::LogOf;
using testing::Program;
using testing::WaitUntil;

// The program's window shown by a process other than `old_pid`.
DWORD NewCopy(DWORD old_pid) {
  const HWND window = ::FindWindowW(kMainWindowClass, kMainWindowCaption);
  const DWORD pid = window ? testing::WindowOwner(window) : 0;
  return pid == old_pid ? 0 : pid;
}

TEST_F(Program, ACrashOfTheWatchdogIsToldAndDumpedAndANewCopyWatchesTheSameStudio) {
  const auto studio = WatchFound("");
  ASSERT_TRUE(studio) << LogOf(scratch_.path());
  const std::size_t starts = testing::ReadStandInLog(studio_.parent_path()).size();
  // Past its first minute: a copy that crashes sooner is not started again.
  testing::Pump(62s);
  const DWORD old_pid = program_->pid();
  const HANDLE crasher =
      ::CreateRemoteThread(program_->handle(), nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(0), nullptr, 0,
                           nullptr);
  ASSERT_NE(crasher, nullptr) << ::GetLastError();
  ::CloseHandle(crasher);

  // Ended by its own handler, with the exception's code: no box of the
  // system's holds it. Its dump comes first, which Windows writes in a fraction
  // of a second and Wine in seconds (docs/WINDOWS.md): the end is awaited 5 s
  // past the dump's own limit, and the time printed.
  const auto crashed_at = std::chrono::steady_clock::now();
  ASSERT_EQ(::WaitForSingleObject(program_->handle(), 35000), WAIT_OBJECT_0) << LogOf(scratch_.path());
  std::printf("the crashed watchdog ended %.1f s after its crash\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - crashed_at).count());
  DWORD code = 0;
  ::GetExitCodeProcess(program_->handle(), &code);
  EXPECT_EQ(code, 0xC0000005u);

  DWORD new_pid = 0;
  ASSERT_TRUE(WaitUntil([&] { return (new_pid = NewCopy(old_pid)) != 0; }, 10s)) << LogOf(scratch_.path());
  struct EndCopy {
    DWORD pid;
    ~EndCopy() {
      if (const HANDLE copy = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        ::TerminateProcess(copy, 0);
        ::WaitForSingleObject(copy, 5000);
        ::CloseHandle(copy);
      }
    }
  } end_copy{new_pid};

  ASSERT_TRUE(WaitUntil([&] {
    return LogOf(scratch_.path()).find("RestartOrvanth started again after its crash") != std::string::npos;
  }, 10s)) << LogOf(scratch_.path());
  const std::string log = LogOf(scratch_.path());
  const std::string crashed = "  RestartOrvanth crashed: exception 0xC0000005 at 0x0; dump RestartOrvanth-" +
                              std::to_string(old_pid) + "-";
  EXPECT_NE(log.find(crashed), std::string::npos) << log;
  EXPECT_NE(log.find("-crash.dmp; started again as process " + std::to_string(new_pid) + "\r\n"), std::string::npos)
      << log;

  // The dump beside the log, named for the crashed process.
  int dumps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path() / "Dumps")) {
    const std::string name = entry.path().filename().string();
    dumps += name.rfind("RestartOrvanth-" + std::to_string(old_pid) + "-", 0) == 0 &&
             name.size() > 10 && name.substr(name.size() - 10) == "-crash.dmp";
  }
  EXPECT_EQ(dumps, 1);

  // The same studio, watched by the new copy: none launched beside it.
  testing::Pump(3s);
  const HWND target = testing::FindTargetWindow();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(testing::WindowOwner(target), *studio);
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), starts);
  EXPECT_NE(LogOf(scratch_.path()).find("Studio window found: process " + std::to_string(*studio)),
            std::string::npos);
}

}  // namespace
}  // namespace orvanth
