// The studio's process held by one handle: opened once per process, with a
// fallback for a studio run as administrator, refused once, and every question
// asked through that handle. The refusals that Windows gives and Wine never does
// come from a fake of the process calls; the handle's move from one process to
// another, and the end of the right one, are shown against the stand-in studio.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/text.h"
#include "test_support.h"
#include "watch/win32/studio_watch.h"
#include "watch/win32/target_process.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::WaitUntil;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr DWORD kEveryRight = SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION;
constexpr DWORD kWaitAndAsk = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

std::string Rights(DWORD access) {
  if (access == kEveryRight) return "every right";
  if (access == kWaitAndAsk) return "wait and ask";
  return "rights " + std::to_string(access);
}

// The process calls made through it, as lines in the order made, over the
// calls of the fake or of the system. Handles and waits are named in the order
// they came ("h1", "w1"), so that a line says which one a call went to.
class RecordedCalls : public ProcessCalls {
 public:
  explicit RecordedCalls(ProcessCalls& inner) : inner_(inner) {}

  // The lines since the last look.
  Lines Take() { return std::exchange(lines_, {}); }

  HANDLE Open(DWORD access, DWORD pid, DWORD& error) override {
    const HANDLE process = inner_.Open(access, pid, error);
    Note("open " + Rights(access) + " " + std::to_string(pid) + " = " +
         (process ? Name(process, "h") : "error " + std::to_string(error)));
    return process;
  }
  DWORD WindowProcess(HWND window) override {
    const DWORD pid = inner_.WindowProcess(window);
    Note("window = " + std::to_string(pid));
    return pid;
  }
  DWORD Terminate(HANDLE process, UINT exit_code) override {
    return Answered("terminate " + NameOf(process) + " " + std::to_string(exit_code),
                    inner_.Terminate(process, exit_code));
  }
  DWORD CreationTime(HANDLE process, FILETIME& created) override {
    return Answered("times " + NameOf(process), inner_.CreationTime(process, created));
  }
  DWORD ExitCode(HANDLE process, DWORD& code) override {
    return Answered("exit code " + NameOf(process), inner_.ExitCode(process, code));
  }
  DWORD MemoryCounters(HANDLE process, PROCESS_MEMORY_COUNTERS_EX& counters) override {
    return Answered("memory " + NameOf(process), inner_.MemoryCounters(process, counters));
  }
  DWORD HasEnded(HANDLE process, bool& ended) override {
    return Answered("ended? " + NameOf(process), inner_.HasEnded(process, ended));
  }
  HANDLE WaitForEnd(HANDLE process, WAITORTIMERCALLBACK ended, void* context, DWORD& error) override {
    const HANDLE wait = inner_.WaitForEnd(process, ended, context, error);
    Note("wait " + NameOf(process) + " = " + (wait ? Name(wait, "w") : "error " + std::to_string(error)));
    return wait;
  }
  void StopWaiting(HANDLE wait) override {
    Note("stop " + NameOf(wait));
    inner_.StopWaiting(wait);
  }
  void Close(HANDLE handle) override {
    Note("close " + NameOf(handle));
    inner_.Close(handle);
  }

 private:
  void Note(std::string line) { lines_.push_back(std::move(line)); }
  DWORD Answered(const std::string& call, DWORD error) {
    Note(error ? call + " = error " + std::to_string(error) : call);
    return error;
  }
  // A name for a handle just given out: the system may give a closed handle's
  // value again, which is then a new handle.
  std::string Name(HANDLE handle, const char* kind) {
    return names_[handle] = kind + std::to_string(++counts_[kind]);
  }
  std::string NameOf(HANDLE handle) {
    const auto it = names_.find(handle);
    return it == names_.end() ? "unknown handle" : it->second;
  }

  ProcessCalls& inner_;
  Lines lines_;
  std::map<HANDLE, std::string> names_;
  std::map<std::string, int> counts_;
};

// The process calls as Windows answers them, over processes and windows that a
// test sets up. An open asks for one of the two sets of rights the watchdog
// asks for; each set answers with the error the test gives it (0: granted). A
// call on a handle needs the right that Microsoft documents for it, and is
// refused with access denied without it, as a handle opened without the right
// to end a studio run as administrator is.
class FakeProcessCalls : public ProcessCalls {
 public:
  struct FakeProcess {
    DWORD every_right = ERROR_SUCCESS;  // the answer to an open with every right
    DWORD wait_and_ask = ERROR_SUCCESS;  // the answer to an open to wait and ask only
    bool ended = false;
    DWORD exit_code = STILL_ACTIVE;
    FILETIME created{0xDDE96000, 0x01DB4EE8};  // 2024-12-15 12:00:00 UTC
    SIZE_T private_usage = 0;
    SIZE_T pagefile_usage = 0;
    bool basic_counters_only = false;  // fills PROCESS_MEMORY_COUNTERS alone, as Wine 8 does
  };
  std::map<DWORD, FakeProcess> processes;  // by id
  std::map<HWND, DWORD> windows;           // a window and the process that shows it
  DWORD wait_error = ERROR_SUCCESS;        // the answer to a wait's registration

  // Handles and waits still open; the studio leaves none behind.
  int OpenHandles() const {
    int n = 0;
    for (const auto& [handle, held] : handles_) n += held.open;
    return n;
  }
  int ActiveWaits() const {
    int n = 0;
    for (const auto& [wait, registered] : waits_) n += registered.active;
    return n;
  }

  HANDLE Open(DWORD access, DWORD pid, DWORD& error) override {
    const auto it = processes.find(pid);
    // An id that no process has, as after the process ended: invalid parameter.
    if (it == processes.end()) {
      error = ERROR_INVALID_PARAMETER;
      return nullptr;
    }
    if (access == kEveryRight) {
      error = it->second.every_right;
    } else if (access == kWaitAndAsk) {
      error = it->second.wait_and_ask;
    } else {
      ADD_FAILURE() << "asked for " << Rights(access);
      error = ERROR_ACCESS_DENIED;
    }
    if (error) return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000 + 4 * handles_.size()));
    handles_[handle] = {pid, access, true};
    return handle;
  }
  DWORD WindowProcess(HWND window) override {
    const auto it = windows.find(window);
    return it == windows.end() ? 0 : it->second;
  }
  DWORD Terminate(HANDLE process, UINT exit_code) override {
    FakeProcess* p = nullptr;
    if (const DWORD error = Use(process, PROCESS_TERMINATE, p)) return error;
    // Documented: a process that has ended refuses it with access denied.
    if (p->ended) return ERROR_ACCESS_DENIED;
    p->ended = true;
    p->exit_code = exit_code;
    return ERROR_SUCCESS;
  }
  DWORD CreationTime(HANDLE process, FILETIME& created) override {
    FakeProcess* p = nullptr;
    if (const DWORD error = Use(process, PROCESS_QUERY_LIMITED_INFORMATION, p)) return error;
    created = p->created;
    return ERROR_SUCCESS;
  }
  DWORD ExitCode(HANDLE process, DWORD& code) override {
    FakeProcess* p = nullptr;
    if (const DWORD error = Use(process, PROCESS_QUERY_LIMITED_INFORMATION, p)) return error;
    code = p->ended ? p->exit_code : STILL_ACTIVE;
    return ERROR_SUCCESS;
  }
  DWORD MemoryCounters(HANDLE process, PROCESS_MEMORY_COUNTERS_EX& counters) override {
    FakeProcess* p = nullptr;
    // Documented: the right to ask (and PROCESS_VM_READ besides, on Windows XP
    // and Server 2003 only).
    if (const DWORD error = Use(process, PROCESS_QUERY_LIMITED_INFORMATION, p)) return error;
    counters = {};
    counters.cb = p->basic_counters_only ? sizeof(PROCESS_MEMORY_COUNTERS) : sizeof counters;
    counters.PagefileUsage = p->pagefile_usage;
    if (!p->basic_counters_only) counters.PrivateUsage = p->private_usage;
    return ERROR_SUCCESS;
  }
  DWORD HasEnded(HANDLE process, bool& ended) override {
    FakeProcess* p = nullptr;
    if (const DWORD error = Use(process, SYNCHRONIZE, p)) return error;
    ended = p->ended;
    return ERROR_SUCCESS;
  }
  HANDLE WaitForEnd(HANDLE process, WAITORTIMERCALLBACK, void*, DWORD& error) override {
    FakeProcess* p = nullptr;
    if ((error = Use(process, SYNCHRONIZE, p))) return nullptr;
    if ((error = wait_error)) return nullptr;
    const HANDLE wait = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x8000 + 4 * waits_.size()));
    waits_[wait] = {process, true};
    return wait;
  }
  void StopWaiting(HANDLE wait) override {
    const auto it = waits_.find(wait);
    ASSERT_TRUE(it != waits_.end() && it->second.active) << "a wait stopped that was not registered";
    // A wait must go before its handle: waiting on a closed handle is undefined.
    EXPECT_TRUE(handles_[it->second.process].open) << "the handle was closed under its wait";
    it->second.active = false;
  }
  void Close(HANDLE handle) override {
    const auto it = handles_.find(handle);
    ASSERT_TRUE(it != handles_.end() && it->second.open) << "a handle closed that was not open";
    it->second.open = false;
  }

 private:
  struct Held {
    DWORD pid;
    DWORD access;
    bool open;
  };
  struct Registered {
    HANDLE process;
    bool active;
  };
  DWORD Use(HANDLE handle, DWORD right, FakeProcess*& process) {
    const auto it = handles_.find(handle);
    if (it == handles_.end() || !it->second.open) return ERROR_INVALID_HANDLE;
    if ((it->second.access & right) != right) return ERROR_ACCESS_DENIED;
    process = &processes[it->second.pid];
    return ERROR_SUCCESS;
  }
  std::map<HANDLE, Held> handles_;
  std::map<HANDLE, Registered> waits_;
};

HWND FakeWindow(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }
StudioWindow Seen(std::uintptr_t window, unsigned long pid) { return {window, pid}; }

// A window of the test's own to post the end to: any window will do for the
// fake, whose waits never fire.
const HWND kPostTo = FakeWindow(0x99);
constexpr UINT kEnded = WM_APP + 1;

TEST(StudioProcess, OpensWithEveryRightOrToWaitAndAskOnlyOrIsRefusedOnce) {
  const std::string denied = win32::ErrorText(ERROR_ACCESS_DENIED);
  const std::string invalid = win32::ErrorText(ERROR_INVALID_PARAMETER);
  const struct {
    const char* name;
    DWORD every_right;   // the open with every right
    DWORD wait_and_ask;  // the open to wait and ask only
    FollowResult result;
    Lines calls;
    std::string end;      // End(): "" when ended
    bool start_known;     // StartTime() and ExitCode() answer
  } cases[] = {
      {"granted", 0, 0, FollowResult::kOpened,
       {"open every right 4120 = h1", "window = 4120", "wait h1 = w1"}, "", true},
      {"the studio runs as administrator, the watchdog does not", ERROR_ACCESS_DENIED, 0, FollowResult::kLimited,
       {"open every right 4120 = error 5", "open wait and ask 4120 = h1", "window = 4120", "wait h1 = w1"},
       denied, true},
      {"another user's studio", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, FollowResult::kRefused,
       {"open every right 4120 = error 5", "open wait and ask 4120 = error 5"}, denied, false},
      {"ended between the two opens", ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER, FollowResult::kRefused,
       {"open every right 4120 = error 5", "open wait and ask 4120 = error 87"}, invalid, false},
      // Not a matter of rights: no second try.
      {"ended before the open", ERROR_INVALID_PARAMETER, 0, FollowResult::kRefused,
       {"open every right 4120 = error 87"}, invalid, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcessCalls fake;
    fake.processes[4120] = {c.every_right, c.wait_and_ask};
    fake.windows[FakeWindow(10)] = 4120;
    RecordedCalls calls(fake);
    {
      StudioProcess studio(calls, kPostTo, kEnded);
      EXPECT_EQ(studio.Follow(Seen(10, 4120)), c.result);
      EXPECT_EQ(calls.Take(), c.calls);
      EXPECT_EQ(studio.Pid(), 4120u);
      // The ticks that follow, with the same window: no call at all, and the
      // refusal is not met again (the program logs it when it is met).
      for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kUnchanged);
      EXPECT_EQ(calls.Take(), Lines());
      // The memory condition asks only of a process the watchdog may end.
      EXPECT_EQ(studio.MayEnd(), c.end.empty());

      const ProcessStart start = studio.StartTime();
      EXPECT_EQ(start.at.has_value(), c.start_known) << start.failure;
      if (c.start_known) {
        EXPECT_EQ(FormatMoment(*start.at).substr(0, 10), "2024-12-15");
      }
      const ProcessExit exit = studio.ExitCode();
      EXPECT_FALSE(exit.ended);
      EXPECT_EQ(exit.failure.empty(), c.start_known) << exit.failure;
      EXPECT_EQ(studio.End(), c.end);
      EXPECT_EQ(fake.processes[4120].ended, c.end.empty());
      EXPECT_EQ(studio.Failure(), c.start_known ? "" : c.end);
    }
    // The end of the program lets the process go: its wait first, then its handle.
    const Lines last = calls.Take();
    if (c.start_known) {
      ASSERT_GE(last.size(), 2u);
      EXPECT_EQ(Lines(last.end() - 2, last.end()), Lines({"stop w1", "close h1"}));
    }
    EXPECT_EQ(fake.OpenHandles(), 0);
    EXPECT_EQ(fake.ActiveWaits(), 0);
  }
}

TEST(StudioProcess, ARefusedProcessIsNotAskedAgainUntilItsWindowIsGone) {
  FakeProcessCalls fake;
  fake.processes[4120] = {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED};
  fake.windows[FakeWindow(10)] = 4120;
  RecordedCalls calls(fake);
  StudioProcess studio(calls, kPostTo, kEnded);
  EXPECT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kRefused);
  EXPECT_EQ(calls.Take().size(), 2u);
  // Another window of the same process: the same refusal, not asked again.
  EXPECT_EQ(studio.Follow(Seen(11, 4120)), FollowResult::kUnchanged);
  EXPECT_EQ(calls.Take(), Lines());
  // Its window gone, its id may be another process's by the next window.
  EXPECT_EQ(studio.Follow({}), FollowResult::kNone);
  EXPECT_EQ(studio.Pid(), 0u);
  fake.processes[4120] = {};
  EXPECT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kOpened);
  EXPECT_EQ(calls.Take(), Lines({"open every right 4120 = h1", "window = 4120", "wait h1 = w1"}));
}

TEST(StudioProcess, AHandleOnAProcessThatTookAGoneWindowsIdIsClosedAtOnce) {
  // The window found with id 4120 is gone by the open, and the id is another
  // program's now: the window then answers with no process, or (were its handle
  // another window's by then) with another.
  for (const DWORD window_now : {0ul, 4200ul}) {
    SCOPED_TRACE(window_now);
    FakeProcessCalls fake;
    fake.processes[4120] = {};
    fake.windows[FakeWindow(10)] = window_now;
    RecordedCalls calls(fake);
    StudioProcess studio(calls, kPostTo, kEnded);
    EXPECT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kWindowGone);
    EXPECT_EQ(calls.Take(), Lines({"open every right 4120 = h1", "window = " + std::to_string(window_now),
                                   "close h1"}));
    EXPECT_EQ(studio.Pid(), 0u);
    EXPECT_EQ(studio.Watched(), 0u);
    EXPECT_EQ(fake.OpenHandles(), 0);
    // Nothing to end: the stranger is left alone.
    EXPECT_NE(studio.End(), "");
    EXPECT_FALSE(fake.processes[4120].ended);
    // Not taken for a refusal: a window found with that id again is tried again.
    fake.windows[FakeWindow(10)] = 4120;
    EXPECT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kOpened);
    EXPECT_EQ(studio.Watched(), 4120u);
  }
}

TEST(StudioProcess, AnotherProcesssWindowLetsTheOldProcessGoBeforeTheNewIsOpened) {
  FakeProcessCalls fake;
  fake.processes[4120] = {};
  fake.processes[4200] = {};
  fake.processes[4300] = {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED};
  fake.windows[FakeWindow(10)] = 4120;
  fake.windows[FakeWindow(20)] = 4200;
  fake.windows[FakeWindow(21)] = 4200;
  fake.windows[FakeWindow(30)] = 4300;
  RecordedCalls calls(fake);
  StudioProcess studio(calls, kPostTo, kEnded);
  ASSERT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kOpened);
  calls.Take();

  EXPECT_EQ(studio.Follow(Seen(20, 4200)), FollowResult::kOpened);
  EXPECT_EQ(calls.Take(), Lines({"stop w1", "close h1", "open every right 4200 = h2", "window = 4200",
                                 "wait h2 = w2"}));
  EXPECT_EQ(studio.Watched(), 4200u);
  // A new window of the same process: the same handle.
  EXPECT_EQ(studio.Follow(Seen(21, 4200)), FollowResult::kUnchanged);
  // Ending goes to the process followed now, and to no other.
  EXPECT_EQ(studio.End(), "");
  EXPECT_EQ(calls.Take(), Lines({"terminate h2 0"}));
  EXPECT_TRUE(fake.processes[4200].ended);
  EXPECT_FALSE(fake.processes[4120].ended);
  const ProcessExit exit = studio.ExitCode();
  EXPECT_TRUE(exit.ended);
  EXPECT_EQ(exit.code, 0u);

  // A process that cannot be opened in its place: the old one let go all the same.
  calls.Take();
  EXPECT_EQ(studio.Follow(Seen(30, 4300)), FollowResult::kRefused);
  EXPECT_EQ(calls.Take(), Lines({"stop w2", "close h2", "open every right 4300 = error 5",
                                 "open wait and ask 4300 = error 5"}));
  EXPECT_EQ(studio.End(), win32::ErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(calls.Take(), Lines());
  EXPECT_EQ(fake.OpenHandles(), 0);

  // The window gone: nothing held, and no call when nothing was.
  EXPECT_EQ(studio.Follow(Seen(20, 4200)), FollowResult::kOpened);
  calls.Take();
  EXPECT_EQ(studio.Follow({}), FollowResult::kNone);
  EXPECT_EQ(calls.Take(), Lines({"stop w3", "close h3"}));
  EXPECT_EQ(studio.Follow({}), FollowResult::kNone);
  EXPECT_EQ(calls.Take(), Lines());
}

TEST(StudioProcess, AProcessNotWaitedOnIsStillHeldAndEnded) {
  const struct {
    const char* name;
    HWND post_to;
    DWORD wait_error;  // the answer to the wait's registration
    Lines calls;
  } cases[] = {
      {"no window to post to", nullptr, 0, {"open every right 4120 = h1", "window = 4120"}},
      {"the wait refused", kPostTo, ERROR_NOT_ENOUGH_MEMORY,
       {"open every right 4120 = h1", "window = 4120", "wait h1 = error 8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcessCalls fake;
    fake.processes[4120] = {};
    fake.windows[FakeWindow(10)] = 4120;
    fake.wait_error = c.wait_error;
    RecordedCalls calls(fake);
    {
      StudioProcess studio(calls, c.post_to, kEnded);
      EXPECT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kOpened);
      EXPECT_EQ(calls.Take(), c.calls);
      EXPECT_EQ(studio.Pid(), 4120u);
      EXPECT_EQ(studio.Watched(), 0u);
      // Not tried again at every tick: the tick notices the end instead.
      EXPECT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kUnchanged);
      EXPECT_EQ(calls.Take(), Lines());
      EXPECT_EQ(studio.End(), "");
    }
    EXPECT_EQ(calls.Take(), Lines({"terminate h1 0", "close h1"}));
    EXPECT_EQ(fake.OpenHandles(), 0);
  }
}

// A studio that ended by itself just before a restart ends it refuses the end
// with access denied, as Windows documents for a process that has terminated:
// told by its handle that it has ended, the end counts as done, and the restart
// is told as one. (A handle without the right to end a running studio still
// gives the refusal: the table above.)
TEST(StudioProcess, AnEndRefusedBecauseTheProcessHasEndedCountsAsDone) {
  FakeProcessCalls fake;
  fake.processes[4120] = {};
  fake.windows[FakeWindow(10)] = 4120;
  StudioProcess studio(fake, nullptr, kEnded);
  ASSERT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kOpened);
  fake.processes[4120].ended = true;
  fake.processes[4120].exit_code = 1;
  EXPECT_EQ(studio.End(), "");
}

TEST(StudioProcess, TheExitCodeTellsAnEndWithStillActiveFromARunningProcess) {
  const struct {
    bool ended;
    DWORD code;
    bool expected_ended;
    Lines calls;
  } cases[] = {
      {false, 0, false, {"exit code h1", "ended? h1"}},
      {true, STILL_ACTIVE, true, {"exit code h1", "ended? h1"}},
      {true, 0, true, {"exit code h1"}},
      {true, 0xC0000005, true, {"exit code h1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ended) + " " + std::to_string(c.code));
    FakeProcessCalls fake;
    fake.processes[4120] = {0, 0, c.ended, c.code};
    fake.windows[FakeWindow(10)] = 4120;
    RecordedCalls calls(fake);
    StudioProcess studio(calls, nullptr, 0);
    ASSERT_EQ(studio.Follow(Seen(10, 4120)), FollowResult::kOpened);
    calls.Take();
    const ProcessExit exit = studio.ExitCode();
    EXPECT_EQ(calls.Take(), c.calls);
    EXPECT_EQ(exit.failure, "");
    EXPECT_EQ(exit.ended, c.expected_ended);
    EXPECT_EQ(exit.code, c.expected_ended ? c.code : 0u);
  }
}

// The commit charge as each system fills GetProcessMemoryInfo's counters, read
// through the handle to wait and ask too (a studio run as administrator), and
// no figure with no handle at all (another user's).
TEST(StudioProcess, TheMemoryIsTheCommitChargeAsEachSystemFillsIt) {
  constexpr SIZE_T kMB = 1024 * 1024;
  const struct {
    const char* name;
    FakeProcessCalls::FakeProcess process;
    std::optional<std::uint64_t> bytes;
    std::string failure;
    Lines calls;
  } cases[] = {
      {"Windows 8 to 11", {.private_usage = 300 * kMB, .pagefile_usage = 300 * kMB}, 300 * kMB, "", {"memory h1"}},
      {"Windows 7: PagefileUsage 0", {.private_usage = 300 * kMB}, 300 * kMB, "", {"memory h1"}},
      {"Wine 8: the basic counters only", {.pagefile_usage = 300 * kMB, .basic_counters_only = true}, 300 * kMB, "",
       {"memory h1"}},
      {"the studio runs as administrator", {.every_right = ERROR_ACCESS_DENIED, .private_usage = 300 * kMB},
       300 * kMB, "", {"memory h1"}},
      {"another user's studio", {.every_right = ERROR_ACCESS_DENIED, .wait_and_ask = ERROR_ACCESS_DENIED},
       std::nullopt, win32::ErrorText(ERROR_ACCESS_DENIED), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcessCalls fake;
    fake.processes[4120] = c.process;
    fake.windows[FakeWindow(10)] = 4120;
    RecordedCalls calls(fake);
    StudioProcess studio(calls, nullptr, 0);
    studio.Follow(Seen(10, 4120));
    calls.Take();
    const ProcessMemory memory = studio.Memory();
    EXPECT_EQ(memory.bytes, c.bytes);
    EXPECT_EQ(memory.failure, c.failure);
    EXPECT_EQ(calls.Take(), c.calls);
  }
}

// Against real processes: the stand-in studio, started by the test.
class StudioProcessOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::KillAllTargets();
    fs::copy_file(testing::StandInExe(), stand_in_);
  }
  void TearDown() override { testing::KillAllTargets(); }

  Process StartStandIn() {
    Process p(stand_in_, L"", scratch_.path());
    EXPECT_TRUE(testing::WaitForStudioWindowOf(p.pid())) << "the stand-in showed no window";
    return p;
  }

  testing::ScratchDir scratch_;
  fs::path stand_in_ = scratch_.path() / L"OrvanthStudio.exe";
};

// A message-only window that notes the ids the wait posts.
class EndedMessages {
 public:
  EndedMessages() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvanthTestEndedMessages";
    ::RegisterClassW(&wc);  // registered already by an earlier test: the same class
    window_ = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pids));
  }
  ~EndedMessages() { ::DestroyWindow(window_); }
  EndedMessages(const EndedMessages&) = delete;
  EndedMessages& operator=(const EndedMessages&) = delete;
  HWND get() const { return window_; }
  std::vector<DWORD> pids;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kEnded) {
      reinterpret_cast<std::vector<DWORD>*>(::GetWindowLongPtrW(window, GWLP_USERDATA))
          ->push_back(static_cast<DWORD>(wp));
      return 0;
    }
    return ::DefWindowProcW(window, msg, wp, lp);
  }
  HWND window_ = nullptr;
};

TEST_F(StudioProcessOnWine, TheStudiosWindowReplacedByAnotherProcesssMovesTheHandleAndTheWait) {
  EndedMessages ended;
  ASSERT_TRUE(ended.get());
  RecordedCalls calls(SystemProcessCalls());
  StudioProcess studio(calls, ended.get(), kEnded);
  Process first = StartStandIn();
  ASSERT_EQ(studio.Follow(FindStudioWindow()), FollowResult::kOpened);
  EXPECT_EQ(calls.Take(), Lines({"open every right " + std::to_string(first.pid()) + " = h1",
                                 "window = " + std::to_string(first.pid()), "wait h1 = w1"}));
  EXPECT_EQ(studio.Watched(), first.pid());

  // Between two ticks the first studio ends and a second one shows its window.
  Process second = StartStandIn();
  first.Kill();
  ASSERT_TRUE(WaitUntil([&] { return !ended.pids.empty(); }));
  EXPECT_EQ(ended.pids, std::vector<DWORD>({first.pid()}));
  ASSERT_TRUE(WaitUntil([&] { return FindStudioWindow().pid == second.pid(); }));

  ASSERT_EQ(studio.Follow(FindStudioWindow()), FollowResult::kOpened);
  EXPECT_EQ(calls.Take(), Lines({"stop w1", "close h1", "open every right " + std::to_string(second.pid()) + " = h2",
                                 "window = " + std::to_string(second.pid()), "wait h2 = w2"}));
  EXPECT_EQ(studio.Watched(), second.pid());

  // Ending through the handle ends the second studio, and its wait tells so.
  const ProcessExit running = studio.ExitCode();
  EXPECT_FALSE(running.ended) << running.failure;
  EXPECT_EQ(studio.End(), "");
  ASSERT_EQ(::WaitForSingleObject(second.handle(), 10000), WAIT_OBJECT_0);
  DWORD code = 99;
  ::GetExitCodeProcess(second.handle(), &code);
  EXPECT_EQ(code, 0u);
  ASSERT_TRUE(WaitUntil([&] { return ended.pids.size() == 2; }));
  EXPECT_EQ(ended.pids, std::vector<DWORD>({first.pid(), second.pid()}));
  const ProcessExit exit = studio.ExitCode();
  EXPECT_TRUE(exit.ended) << exit.failure;
  EXPECT_EQ(exit.code, 0u);
  calls.Take();
  studio.Close();
  EXPECT_EQ(calls.Take(), Lines({"stop w2", "close h2"}));
  testing::Pump(300ms);
  EXPECT_EQ(ended.pids.size(), 2u);
}

// The launch's own process, as the shell gives it, is held and waited on from
// its launch: its end is heard before any window of it was ever looked for.
TEST_F(StudioProcessOnWine, TheLaunchedProcessIsFollowedFromItsLaunch) {
  EndedMessages ended;
  ASSERT_TRUE(ended.get());
  StudioProcess studio(SystemProcessCalls(), ended.get(), kEnded);
  HANDLE process = nullptr;
  const LaunchOutcome launched = LaunchOrvanth(nullptr, win32::Narrow(stand_in_.wstring()), &process);
  ASSERT_EQ(launched.result, LaunchResult::kLaunched) << launched.failure;
  ASSERT_NE(process, nullptr) << "the shell gives the process it started";
  ASSERT_NE(launched.pid, 0u);
  studio.Adopt(process, launched.pid);
  EXPECT_EQ(studio.Watched(), launched.pid);
  ASSERT_TRUE(WaitUntil([&] { return FindStudioWindow().pid == launched.pid; })) << "the window is the launch's";
  EXPECT_EQ(studio.Follow(FindStudioWindow()), FollowResult::kUnchanged) << "held already";
  ::PostMessageW(reinterpret_cast<HWND>(FindStudioWindow().window), ::RegisterWindowMessageW(L"OrvanthStandIn.Exit"),
                 0xC0000005, 0);
  ASSERT_TRUE(WaitUntil([&] { return !ended.pids.empty(); }));
  EXPECT_EQ(ended.pids, std::vector<DWORD>({static_cast<DWORD>(launched.pid)}));
  const ProcessExit exit = studio.ExitCode();
  EXPECT_TRUE(exit.ended) << exit.failure;
  EXPECT_EQ(exit.code, 0xC0000005u);
}

// The memory read through the handle grows with what the stand-in studio takes.
TEST_F(StudioProcessOnWine, TheMemoryGrowsWithWhatTheStudioTakes) {
  Process studio_process = StartStandIn();
  StudioProcess studio(SystemProcessCalls(), nullptr, 0);
  ASSERT_EQ(studio.Follow(FindStudioWindow()), FollowResult::kOpened);
  const ProcessMemory before = studio.Memory();
  ASSERT_TRUE(before.bytes) << before.failure;
  EXPECT_GT(*before.bytes, 0u);
  ::PostMessageW(testing::FindTargetWindow(), ::RegisterWindowMessageW(L"OrvanthStandIn.Take"), 200, 0);
  std::uint64_t now = 0;
  EXPECT_TRUE(WaitUntil([&] {
    now = studio.Memory().bytes.value_or(0);
    return now >= *before.bytes + 190 * 1024 * 1024;
  }, 10s)) << "before " << *before.bytes << ", now " << now;
}

// The state box shows when the studio's process started, by the local clock.
TEST_F(StudioProcessOnWine, TheStartTimeIsTheProcesssStartOnTheLocalClock) {
  LocalClock clock;
  constexpr double kSecond = 1.0 / 86400;
  const Moment before = clock.Now();
  Process first = StartStandIn();
  const Moment after = clock.Now();
  StudioProcess studio(SystemProcessCalls(), nullptr, 0);
  ASSERT_EQ(studio.Follow(FindStudioWindow()), FollowResult::kOpened);
  const ProcessStart start = studio.StartTime();
  ASSERT_TRUE(start.at) << start.failure;
  EXPECT_TRUE(start.failure.empty());
  // The system's clock ticks coarser than a millisecond: a second either side.
  EXPECT_GE(*start.at, before - kSecond) << FormatMoment(*start.at) << " " << FormatMoment(before);
  EXPECT_LE(*start.at, after + kSecond) << FormatMoment(*start.at) << " " << FormatMoment(after);
}

}  // namespace
}  // namespace orvanth
