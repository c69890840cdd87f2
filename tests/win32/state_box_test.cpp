// The state box's gathering: what the watchdog knows of the studio, and both
// files of the log read whole, a file that is not there as no lines and one that
// cannot be read named with the system's reason, on a disk in memory.
#include <gtest/gtest.h>

#include <string>

#include "platform/file_steps_fake.h"
#include "platform/win32/text.h"
#include "tell/activity_log.h"
#include "watch/win32/state_box.h"

namespace orvanth {
namespace {

using testing::FakeFileSteps;

constexpr char kLog[] = "C:\\RestartOrvanth\\RestartOrvanth.log";
constexpr char kOlderLog[] = "C:\\RestartOrvanth\\RestartOrvanth.log.1";
const Moment kNow = EncodeDate(2026, 12, 15) + 0.5;

// A log cut in two by its rotation: the daily restart is in the older file, the
// button's in the current one.
const std::string kOlder = LogLine(kNow - 2, "RestartOrvanth 1.0 started; settings file C:\\RestartOrvanth\\a.ini") +
                           LogLine(kNow - 1.5, "Daily restart: ended the studio's process 10");
const std::string kCurrent = LogLine(kNow - 0.1, "Restart asked for with the button: ended the studio's process 11");

StudioNow Studio() {
  StudioNow studio;
  studio.now = kNow;
  studio.studio_path = "C:\\Orvanth\\OrvanthStudio.exe";
  studio.next_restart = kNow + 0.25;
  return studio;
}

struct LogCase {
  const char* name;
  bool older_there;
  FileError older_refused;  // 0: read
  FileError current_refused;
  bool older_counted;
  bool current_counted;
  std::string failure;  // what the box names of the log
};

TEST(StateBox, ReadsBothFilesOfTheLogAndNamesOneThatCannotBeRead) {
  const std::string denied = win32::ErrorText(ERROR_ACCESS_DENIED);
  const std::string shared = win32::ErrorText(ERROR_SHARING_VIOLATION);
  const LogCase cases[] = {
      {"both read", true, 0, 0, true, true, ""},
      {"no older file yet", false, 0, 0, false, true, ""},
      {"the older refused", true, ERROR_ACCESS_DENIED, 0, false, true, std::string(kOlderLog) + ": " + denied},
      {"the current refused", true, 0, ERROR_SHARING_VIOLATION, true, false, std::string(kLog) + ": " + shared},
      {"both refused", true, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, false, false,
       std::string(kOlderLog) + ": " + denied + "; " + kLog + ": " + shared},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSteps disk;
    if (c.older_there) disk.files[kOlderLog] = kOlder;
    disk.files[kLog] = kCurrent;
    if (c.older_refused) disk.refuse["read " + std::string(kOlderLog)] = c.older_refused;
    if (c.current_refused) disk.refuse["read " + std::string(kLog)] = c.current_refused;

    const StudioState state = ReadStudioState(Studio(), kLog, disk);
    EXPECT_EQ(state.log_path, kLog);
    EXPECT_EQ(state.log_failure, c.failure);
    EXPECT_EQ(state.history.last_week.Restarts(Cause::kDaily), c.older_counted ? 1 : 0);
    EXPECT_EQ(state.history.last_day.Restarts(Cause::kButton), c.current_counted ? 1 : 0);
    // The older file's lines come first: with it, the log is known from its start.
    EXPECT_EQ(state.history.known_since, c.older_counted ? std::optional<Moment>(kNow - 2)
                                         : c.current_counted ? std::optional<Moment>(kNow - 0.1)
                                                             : std::nullopt);
  }
}

TEST(StateBox, TellsTheStudiosProcessOnlyWithItsWindow) {
  FakeFileSteps disk;
  StudioNow studio = Studio();
  studio.start.failure = "Access is denied.";
  StudioState state = ReadStudioState(studio, kLog, disk);
  EXPECT_EQ(state.now, kNow);
  EXPECT_EQ(state.studio_path, "C:\\Orvanth\\OrvanthStudio.exe");
  EXPECT_EQ(state.next_restart, kNow + 0.25);
  EXPECT_EQ(state.pid, 0u);
  EXPECT_EQ(state.start_unknown, "") << "no window: no process, and nothing of its start";

  studio.pid = 4120;
  state = ReadStudioState(studio, kLog, disk);
  EXPECT_EQ(state.pid, 4120u);
  EXPECT_FALSE(state.started);
  EXPECT_EQ(state.start_unknown, "Access is denied.");

  studio.start = {kNow - 0.25, ""};
  state = ReadStudioState(studio, kLog, disk);
  EXPECT_EQ(state.started, std::optional<Moment>(kNow - 0.25));
  EXPECT_EQ(state.start_unknown, "");
}

// The studio's memory comes with its process, the limit whatever the studio does.
TEST(StateBox, TellsTheStudiosMemoryWithItsProcessAndTheLimitAlways) {
  FakeFileSteps disk;
  StudioNow studio = Studio();
  studio.memory = {std::nullopt, "Access is denied."};
  studio.memory_limit_mb = 1024;
  StudioState state = ReadStudioState(studio, kLog, disk);
  EXPECT_FALSE(state.memory_bytes);
  EXPECT_EQ(state.memory_unknown, "") << "no window: nothing of its memory";
  EXPECT_EQ(state.memory_limit_mb, 1024u);

  studio.pid = 4120;
  state = ReadStudioState(studio, kLog, disk);
  EXPECT_FALSE(state.memory_bytes);
  EXPECT_EQ(state.memory_unknown, "Access is denied.");
  studio.memory = {212u * 1024 * 1024, ""};
  state = ReadStudioState(studio, kLog, disk);
  EXPECT_EQ(state.memory_bytes, std::optional<std::uint64_t>(212u * 1024 * 1024));
  EXPECT_EQ(state.memory_unknown, "");
}

}  // namespace
}  // namespace orvanth
