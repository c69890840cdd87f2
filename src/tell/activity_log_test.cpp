/*
 * Pins down the exact words, order and number of the lines that the journal writes, with fakes for
 * the log and the clock. Each journal test makes the calls of a watchdog's ticks, moves the clock
 * by hand between them and compares the collected lines with the full expected text. The journal
 * carries its open trouble, its awaited launch and the process last seen from call to call, so the
 * order of calls within a test matters as much as their arguments. Two table tests cover the
 * layout of a single line and the size rule for renaming the log.
 */
#include "tell/activity_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock_fake.h"
#include "tell/log_fake.h"

namespace orvanth {
namespace {

using FakeLog = testing::KindsLog;

TEST(LogLine, DateTimeThenTheEventOnOneLine) {
  // A moment counts days, with the time of day as the fraction: 46371 is 2026-12-15. The 700 ms
  // are there to show that the second is cut, not rounded: the line says 06:30:05, not 06:30:06.
  const Moment at = 46371.0 + EncodeTimeOfDay(6, 30, 5, 700);
  const struct {
    const char* event;
    const char* line;
  } cases[] = {
      {"Launching C:\\a.exe in C:\\", "2026-12-15 06:30:05  Launching C:\\a.exe in C:\\\r\n"},
      {"two\r\nlines\nhere", "2026-12-15 06:30:05  two  lines here\r\n"},
      {"Студия: 工作室", "2026-12-15 06:30:05  Студия: 工作室\r\n"},
      {"", "2026-12-15 06:30:05  \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // CR and LF are each replaced on their own, so "two\r\nlines" gets two spaces and
    // "lines\nhere" one. An empty event still gives a full line: the moment, two spaces and CR LF.
    EXPECT_EQ(LogLine(at, c.event), c.line);
  }
}

TEST(LogNeedsRotation, OnlyWhenALineWouldPassTheCap) {
  const struct {
    std::uint64_t size, line;
    bool rotate;
  } cases[] = {
      {0, 10, false},
      {0, kLogSizeCap + 10, false},  // an empty log takes any line: no endless renaming
      {kLogSizeCap - 10, 10, false},
      {kLogSizeCap - 10, 11, true},
      {kLogSizeCap, 1, true},
      {5 * kLogSizeCap, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " + " << c.line);
    // The cap itself is still allowed: 10 bytes onto a log 10 short of it fill it exactly and
    // stay, while 11 rotate it.
    EXPECT_EQ(LogNeedsRotation(c.size, c.line), c.rotate);
  }
}

class Journal : public ::testing::Test {
 protected:
  FakeLog log;
  FakeClock clock;
  // Holds references to the two fakes, so it is declared after them: members are built in order of
  // declaration.
  WatchdogJournal journal{log, clock};
  // Hands over the lines since the last call and empties the log, so that each expectation covers
  // its own stretch of the test. The journal's own state stays: a trouble opened before a call is
  // still open after it.
  std::vector<std::string> Take() {
    log.kinds.clear();
    return std::exchange(log.events, {});
  }
};

TEST_F(Journal, AMissingStudioIsToldWhenItGoesAndWhenItComesBack) {
  // The clock stands still here, so the five attempts share one moment and the closing line runs
  // from 06:00:00 to 06:00:00.
  for (int attempt = 0; attempt < 5; ++attempt) journal.NothingToLaunch("C:\\S\\s.exe");
  EXPECT_EQ(Take(), (std::vector<std::string>{"The studio file is missing: C:\\S\\s.exe; looking again every 10 seconds"}));
  journal.Launched("C:\\S\\s.exe", "C:\\S\\");
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "The studio file was missing: C:\\S\\s.exe; looked 5 times in all, "
                        "from 2026-12-15 06:00:00 to 2026-12-15 06:00:00",
                        "The studio is there again: C:\\S\\s.exe",
                        "Launching C:\\S\\s.exe in C:\\S\\",
                    }));
  journal.NothingToLaunch("C:\\S\\s.exe");
  EXPECT_EQ(Take().size(), 1u) << "missing again after it was found: told again";
  // An empty path differs from the missing one, so this opens another trouble. The earlier one
  // came once and has no count to tell, yet its end needs a line before the new trouble's first.
  journal.NothingToLaunch("");
  journal.Launched("C:\\T\\t.exe", "C:\\T\\");
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "The studio file was missing: C:\\S\\s.exe; looked once, at 2026-12-15 06:00:00",
                        "No studio path is set: nothing to launch; looking again every 10 seconds",
                        "Launching C:\\T\\t.exe in C:\\T\\",
                    }))
      << "another path, set in the window: not the missing file back; the error that came once is told ending";
}

TEST_F(Journal, ALaunchIsFollowedByItsWindowOrByTheNextLaunch) {
  journal.Launched("C:\\S\\s.exe", "C:\\S\\");
  EXPECT_TRUE(journal.AwaitingWindow());
  clock.Advance(10);
  journal.Launched("C:\\S\\s.exe", "C:\\S\\");
  // The wait is counted from the latest launch, 10 seconds after the first, and cut to whole
  // seconds: 3.4 gives "3 s", not 13.
  clock.Advance(3.4);
  journal.WindowSeen(4242);
  EXPECT_FALSE(journal.AwaitingWindow());
  journal.WindowSeen(4242);  // the window of every later tick is no news
  // The window was seen and nobody told the journal of an end, so the launch names the window's
  // going as its cause. An empty folder is told as the current one.
  journal.Launched("s.exe", "");
  journal.LaunchRefused("s.exe", "Access is denied.");
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "Launching C:\\S\\s.exe in C:\\S\\",
                        "No studio window within 10 seconds: launching C:\\S\\s.exe again, in C:\\S\\",
                        "Studio window found: process 4242, 3 s after the launch",
                        "Launching s.exe in the current folder, after the studio's window was gone",
                        "The shell refused to launch s.exe: Access is denied.",
                    }));
}

TEST_F(Journal, ANewReasonIsANewTrouble) {
  for (int i = 0; i < 3; ++i) journal.LaunchRefused("s.exe", "Access is denied.");
  clock.Advance(10);
  for (int i = 0; i < 2; ++i) journal.LaunchRefused("s.exe", "The system cannot find the path specified.");
  clock.Advance(10);
  // The reason is the same but the path is not, which is enough for a new trouble: the one before
  // it closes with its count of 2.
  journal.LaunchRefused("t.exe", "The system cannot find the path specified.");
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "The shell refused to launch s.exe: Access is denied.",
                        "The shell refused to launch s.exe 3 times in all, from 2026-12-15 06:00:00 to "
                        "2026-12-15 06:00:00: Access is denied.",
                        "The shell refused to launch s.exe: The system cannot find the path specified.",
                        "The shell refused to launch s.exe 2 times in all, from 2026-12-15 06:00:10 to "
                        "2026-12-15 06:00:10: The system cannot find the path specified.",
                        "The shell refused to launch t.exe: The system cannot find the path specified.",
                    }));
}

TEST_F(Journal, TheFileBackButRefusedIsToldBackAtOnce) {
  journal.NothingToLaunch("C:\\S\\s.exe");
  clock.Advance(10);
  journal.NothingToLaunch("C:\\S\\s.exe");
  clock.Advance(10);
  // A refusal proves that the file is back, since the shell was asked to launch it. So the missing
  // file's trouble closes and its return is told before the refusal's first line.
  journal.LaunchRefused("C:\\S\\s.exe", "Access is denied.");
  clock.Advance(10);
  journal.LaunchRefused("C:\\S\\s.exe", "Access is denied.");
  // Closes the refusals with their count and is told as a plain launch: a refused attempt was no
  // launch, so there is no missing window to speak of.
  journal.Launched("C:\\S\\s.exe", "C:\\S\\");
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "The studio file is missing: C:\\S\\s.exe; looking again every 10 seconds",
                        "The studio file was missing: C:\\S\\s.exe; looked 2 times in all, "
                        "from 2026-12-15 06:00:00 to 2026-12-15 06:00:10",
                        "The studio is there again: C:\\S\\s.exe",
                        "The shell refused to launch C:\\S\\s.exe: Access is denied.",
                        "The shell refused to launch C:\\S\\s.exe 2 times in all, from 2026-12-15 06:00:20 to "
                        "2026-12-15 06:00:30: Access is denied.",
                        "Launching C:\\S\\s.exe in C:\\S\\",
                    }));
}

TEST_F(Journal, AStudioStartedByOtherMeansEndsATrouble) {
  journal.LaunchRefused("s.exe", "Access is denied.");
  journal.LaunchRefused("s.exe", "Access is denied.");
  EXPECT_TRUE(journal.AwaitingWindow());
  // Nothing was launched, so the line has no "after the launch" part; the open trouble alone made
  // the window awaited.
  journal.WindowSeen(4242);
  EXPECT_FALSE(journal.AwaitingWindow());
  journal.NothingToLaunch("s.exe");
  // The file was missing just once, so no count is written; the window's line stands for the end.
  journal.WindowSeen(4243);
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "The shell refused to launch s.exe: Access is denied.",
                        "The shell refused to launch s.exe 2 times in all, from 2026-12-15 06:00:00 to "
                        "2026-12-15 06:00:00: Access is denied.",
                        "Studio window found: process 4242",
                        "The studio file is missing: s.exe; looking again every 10 seconds",
                        "Studio window found: process 4243",
                    }));
}

TEST_F(Journal, ASummaryAfterALongerPauseSaysSinceWhen) {
  journal.LaunchRefused("s.exe", "Access is denied.");
  clock.Advance(10);
  journal.LaunchRefused("s.exe", "Access is denied.");
  clock.Advance(5 * 3600);  // the PC slept
  // At 11:00:10 more than an hour has passed since the line of 06:00:00. The count covers what
  // came after that line, the calls of 06:00:10 and 11:00:10: 2 times, with the moment named
  // because "in the last hour" would be wrong.
  journal.LaunchRefused("s.exe", "Access is denied.");
  clock.Advance(-7200);  // the clock was set back: an hour cannot be told
  // It is now 09:00:10, before the latest line's 11:00:10. The journal tells at once rather than
  // stay silent until the clock catches up, and the hour then runs from 09:00:10.
  journal.LaunchRefused("s.exe", "Access is denied.");
  clock.Advance(3599);
  // At 10:00:09 the hour is one second short, so this call is just counted. The next, at 10:00:10,
  // completes it and tells both.
  journal.LaunchRefused("s.exe", "Access is denied.");
  clock.Advance(1);
  journal.LaunchRefused("s.exe", "Access is denied.");
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "The shell refused to launch s.exe: Access is denied.",
                        "The shell refused to launch s.exe 2 times since 2026-12-15 06:00:00: Access is denied.",
                        "The shell refused to launch s.exe once since 2026-12-15 11:00:10: Access is denied.",
                        "The shell refused to launch s.exe 2 times in the last hour: Access is denied.",
                    }));
}

TEST_F(Journal, EndsSayWhyAndWhatWasEnded) {
  journal.Ended(Cause::kDaily, 4242, "");
  journal.Ended(Cause::kButton, 4243, "");
  // Process 0 means there was no window to end, which gets words of its own instead of a number.
  journal.Ended(Cause::kDaily, 0, "");
  journal.Ended(Cause::kButton, 4244, "Access is denied.");
  EXPECT_EQ(Take(), (std::vector<std::string>{
                        "Daily restart: ended the studio's process 4242",
                        "Restart asked for with the button: ended the studio's process 4243",
                        "Daily restart: no studio window to end",
                        "Restart asked for with the button: could not end the studio's process 4244: Access is denied.",
                    }));
}

}  // namespace
}  // namespace orvanth

namespace orvanth {
namespace {

TEST(WatchdogJournal, AHungStudioAndItsRelaunch) {
  FakeLog log;
  FakeClock clock;
  WatchdogJournal journal(log, clock);
  journal.EndedFor(Cause::kHung, 4120, "The studio has not answered for 61 s", "");
  journal.Launched("C:\\S\\S.exe", "C:\\S\\");
  // The first launch used up the hung cause, so this one is a retry without a window and must not
  // name it again; otherwise one hang would read as two restarts.
  journal.Launched("C:\\S\\S.exe", "C:\\S\\");
  journal.EndedFor(Cause::kHung, 4121, "The studio has not answered for 60 s", "Access is denied.");
  // Stops the test on a wrong count, since the checks below index the lines directly.
  ASSERT_EQ(log.events.size(), 4u);
  EXPECT_EQ(log.events[0], "The studio has not answered for 61 s: ending process 4120");
  EXPECT_EQ(log.events[1], "Launching C:\\S\\S.exe in C:\\S\\, after the studio hung");
  EXPECT_EQ(log.events[2].find("after the studio hung"), std::string::npos) << "the cause goes with one launch";
  EXPECT_EQ(log.events[3], "The studio has not answered for 60 s: could not end its process 4121: Access is denied.");
  // A failed end keeps the kind of its cause: the last line is kStudioHung although the process
  // could not be ended.
  EXPECT_EQ(log.kinds, (std::vector<LogEvent>{LogEvent::kStudioHung, LogEvent::kNote, LogEvent::kNote,
                                               LogEvent::kStudioHung}));
}

}  // namespace
}  // namespace orvanth
