// The journal over a day of troubles on the fake clock, and the kind each of its
// lines is told with.
#include "tell/activity_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock_fake.h"
#include "tell/log_fake.h"

namespace orvanth {
namespace {

using FakeLog = testing::KindsLog;

// Text lines as the log has them, without the line break, for the tests that
// follow the clock.
struct TimedLog : ActivityLog {
  // Only a reference to the clock is kept, so the clock has to outlive the log. The tests hand the
  // same clock to the journal, which makes the stamp on a line the moment the journal acted.
  explicit TimedLog(Clock& clock) : clock_(clock) {}
  std::vector<std::string> lines;
  std::vector<LogEvent> kinds;
  // A line written without a kind counts as a plain note, so it still takes its place in both
  // vectors.
  void Write(const std::string& event) override { Tell(LogEvent::kNote, event); }
  void Tell(LogEvent kind, const std::string& event) override {
    const std::string line = LogLine(clock_.Now(), event);
    // The cut takes exactly two characters and relies on LogLine ending its text with a
    // two-character line break.
    lines.push_back(line.substr(0, line.size() - 2));
    kinds.push_back(kind);
  }
  Clock& clock_;
};

// The three troubles that come back at every attempt, each as the watchdog meets
// it every 10 seconds, and what ends it.
struct TroubleCase {
  const char* name;
  LogEvent kind;                      // of its first line
  // These are plain function pointers, so the lambdas in the table can't capture anything. They
  // reach the path through the constant at namespace scope.
  void (*before)(WatchdogJournal&);   // what came before the trouble
  void (*attempt)(WatchdogJournal&);  // one 10-second attempt
  void (*end)(WatchdogJournal&);      // what ends it
  std::string first;                  // its first line
  // Only the launch without a window has such a line, because it begins as a note. The other three
  // troubles are errors from their first line.
  std::string at_10_minutes;          // the line that makes it an error, 10 minutes after the first launch
  std::string hourly;                 // the summary of a whole hour: 360 attempts
  std::string in_all;                 // its count in all, before "from ... to ..."
  std::string in_all_tail;            // after it
  std::vector<std::string> ending;    // the lines of what ended it
};

const std::string kPath = "C:\\Orvanth\\OrvanthStudio.exe";

// The counts follow from one attempt every 10 seconds: 360 an hour, and 24 * 360 + 1 = 8641 over
// the day, since there is an attempt at both its first and its last second.
std::vector<TroubleCase> TroubleCases() {
  return {
      {"refused launch", LogEvent::kLaunchRefused, [](WatchdogJournal&) {},
       [](WatchdogJournal& j) { j.LaunchRefused(kPath, "Access is denied."); },
       [](WatchdogJournal& j) { j.Launched(kPath, "C:\\Orvanth\\"); },
       "The shell refused to launch " + kPath + ": Access is denied.", "",
       "The shell refused to launch " + kPath + " 360 times in the last hour: Access is denied.",
       "The shell refused to launch " + kPath + " 8641 times in all, ", ": Access is denied.",
       {"Launching " + kPath + " in C:\\Orvanth\\"}},
      {"launch without a window", LogEvent::kNote, [](WatchdogJournal& j) { j.Launched(kPath, "C:\\Orvanth\\"); },
       [](WatchdogJournal& j) { j.Launched(kPath, "C:\\Orvanth\\"); },
       [](WatchdogJournal& j) { j.WindowSeen(4242); },
       "No studio window within 10 seconds: launching " + kPath + " again, in C:\\Orvanth\\",
       "No studio window for 10 minutes: launched " + kPath + " 60 times",
       "Launched " + kPath + " 360 times in the last hour without a window",
       "Launched " + kPath + " 8641 times in all without a window, ", "",
       {"Studio window found: process 4242, 0 s after the launch"}},
      {"missing file", LogEvent::kFileMissing, [](WatchdogJournal&) {}, [](WatchdogJournal& j) { j.NothingToLaunch(kPath); },
       [](WatchdogJournal& j) { j.Launched(kPath, "C:\\Orvanth\\"); },
       "The studio file is missing: " + kPath + "; looking again every 10 seconds", "",
       "The studio file is still missing: " + kPath + "; looked 360 times in the last hour",
       "The studio file was missing: " + kPath + "; looked 8641 times in all, ", "",
       {"The studio is there again: " + kPath, "Launching " + kPath + " in C:\\Orvanth\\"}},
      {"no studio path", LogEvent::kFileMissing, [](WatchdogJournal&) {}, [](WatchdogJournal& j) { j.NothingToLaunch(""); },
       [](WatchdogJournal& j) { j.Launched(kPath, "C:\\Orvanth\\"); },
       "No studio path is set: nothing to launch; looking again every 10 seconds", "",
       "No studio path is set yet: looked 360 times in the last hour", "No studio path was set: looked 8641 times in all, ",
       "", {"Launching " + kPath + " in C:\\Orvanth\\"}},
  };
}

TEST(JournalOverADay, ATroubleAtEveryAttemptIsToldOnceAnHourWithItsCount) {
  for (const TroubleCase& c : TroubleCases()) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    // Ten seconds before the day starts, so that what comes before the trouble happens at 05:59:50
    // and the first advance in the loop lands on 06:00:00.
    clock.seconds = -10;
    TimedLog log(clock);
    WatchdogJournal journal(log, clock);
    c.before(journal);
    // Drops what the preparation told, such as the plain line of a first launch, so that the
    // expected lines begin with the trouble itself.
    log.lines.clear();
    log.kinds.clear();
    // 24 hours and one attempt every 10 seconds, from 06:00:00 to 06:00:00 the next day.
    for (int attempt = 0; attempt <= 24 * 360; ++attempt) {
      // The clock moves before the attempt, so attempt 0 falls at second 0 and attempt 8640 at
      // second 86400.
      clock.Advance(10);
      c.attempt(journal);
      EXPECT_TRUE(journal.AwaitingWindow()) << "a studio started by other means ends it";
    }
    // The clock stands still after the last attempt. This is why the ending carries the same time
    // as that attempt, and why the window is found 0 s after the launch.
    c.end(journal);
    // Seconds after 06:00:00.
    auto at = [](int seconds) { return FormatMoment(46371.25 + seconds / 86400.0) + "  "; };
    // Moments count in days: the fraction .25 is 06:00, and seconds are divided by 86400 to be
    // added to it.
    std::vector<std::string> expected{at(0) + c.first};
    std::vector<LogEvent> kinds{c.kind};
    // Seconds after 06:00:00 of the last line told about the trouble. The next summary is due an
    // hour after that line, not at the full hour.
    int told = 0;
    if (!c.at_10_minutes.empty()) {
      told = 590;  // the first launch came at 05:59:50
      // Ten minutes after 05:59:50 is second 590. The attempts at 0, 10, ... 590 make the 60
      // launches in the line, so the first launch isn't among them.
      expected.push_back(at(told) + c.at_10_minutes);
      kinds.push_back(LogEvent::kNoWindow);
    }
    // Counting from second 0 gives 24 summaries, the last at second 86400, where an attempt still
    // falls. Counting from 590 gives 23, at 4190, 7790 and so on. The attempt that told the
    // previous line isn't counted again: seconds 10 to 3600 hold 360.
    for (told += 3600; told <= 24 * 3600; told += 3600) {
      expected.push_back(at(told) + c.hourly);
      // A trouble that began as a note has become an error by its first summary, so its summaries
      // carry the kind of the 10-minute line. The others keep the kind they began with.
      kinds.push_back(c.kind == LogEvent::kNote ? LogEvent::kNoWindow : c.kind);
    }
    expected.push_back("2026-12-16 06:00:00  " + c.in_all +
                       "from 2026-12-15 06:00:00 to 2026-12-16 06:00:00" + c.in_all_tail);
    // All four troubles are errors by the end of the day, so the line with the total carries the
    // end, and the lines after it are plain notes.
    kinds.push_back(LogEvent::kTroubleEnded);
    for (const std::string& line : c.ending) {
      expected.push_back("2026-12-16 06:00:00  " + line);
      kinds.push_back(LogEvent::kNote);
    }
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(log.kinds, kinds);
  }
}

// With a single attempt there is nothing to count, so no line with a total may appear between the
// first line and the ending.
TEST(JournalOverADay, ATroubleThatCameOnceIsToldByItsFirstLineAlone) {
  for (const TroubleCase& c : TroubleCases()) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    FakeLog log;
    WatchdogJournal journal(log, clock);
    c.before(journal);
    log.events.clear();
    log.kinds.clear();
    c.attempt(journal);
    c.end(journal);
    std::vector<std::string> expected{c.first};
    // The log used here keeps the bare text without a time, so the lines compare directly with
    // those of the table.
    expected.insert(expected.end(), c.ending.begin(), c.ending.end());
    EXPECT_EQ(log.events, expected);
    // An error that came once is seen ending by the line after it.
    std::vector<LogEvent> kinds{c.kind, c.kind == LogEvent::kNote ? LogEvent::kNote : LogEvent::kTroubleEnded};
    // Each case has at least one ending line, so this never shortens the list. It adds a third
    // kind, a note, only for the missing file, whose ending has two lines.
    kinds.resize(expected.size(), LogEvent::kNote);
    EXPECT_EQ(log.kinds, kinds);
  }
}

// Each line with its kind, through what the watchdog meets.
TEST(JournalKinds, EachLineGoesWithItsKind) {
  using K = LogEvent;
  using Lines = std::vector<std::pair<K, std::string>>;
  // The steps repeat this path as a literal because they are function pointers and can't capture a
  // local. The two must stay the same, or the expected lines no longer match.
  const std::string s = "C:\\S\\s.exe";
  const std::string launching = "Launching " + s + " in C:\\S\\";
  const struct {
    const char* name;
    void (*steps)(WatchdogJournal&, FakeClock&);
    Lines lines;
  } cases[] = {
      {"a studio that runs already, its end from outside, a daily restart",
       [](WatchdogJournal& j, FakeClock& c) {
         j.WindowSeen(4120);
         // The same process seen again adds no line.
         j.WindowSeen(4120);
         c.Advance(3600);
         // No end was told before this launch, so the launch itself has to report that the window
         // was gone, and it carries the error's kind.
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         c.Advance(2);
         j.WindowSeen(4121);
         j.Ended(Cause::kDaily, 4121, "");
         // Seeing the ended process once more neither adds a line nor cancels its end, so the next
         // launch stays a plain note.
         j.WindowSeen(4121);  // still there at the tick of its end
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
       },
       {{K::kNote, "Studio window found: process 4120"},
        {K::kStudioGone, launching + ", after the studio's window was gone"},
        {K::kNote, "Studio window found: process 4121, 2 s after the launch"},
        {K::kDailyRestart, "Daily restart: ended the studio's process 4121"},
        {K::kNote, launching}}},
      {"another process's window, then restarts that end nothing",
       [](WatchdogJournal& j, FakeClock&) {
         j.WindowSeen(4120);
         j.WindowSeen(4125);  // the studio started again by other means between two ticks
         // The process could not be ended, so this doesn't explain the launch that follows, which
         // is still told as a window gone.
         j.Ended(Cause::kButton, 4125, "Access is denied.");
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         j.Ended(Cause::kDaily, 0, "");
       },
       {{K::kNote, "Studio window found: process 4120"},
        {K::kNote, "Studio window found: process 4125"},
        {K::kButtonRestart,
         "Restart asked for with the button: could not end the studio's process 4125: Access is denied."},
        {K::kStudioGone, launching + ", after the studio's window was gone"},
        {K::kDailyRestart, "Daily restart: no studio window to end"}}},
      {"a restart, then a studio back by other means before the launch",
       [](WatchdogJournal& j, FakeClock&) {
         j.WindowSeen(4120);
         j.Ended(Cause::kButton, 4120, "");
         // A different process number means a new studio. The restart told before no longer
         // accounts for the next launch, which is again told as a window gone.
         j.WindowSeen(4130);
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
       },
       {{K::kNote, "Studio window found: process 4120"},
        {K::kButtonRestart, "Restart asked for with the button: ended the studio's process 4120"},
        {K::kNote, "Studio window found: process 4130"},
        {K::kStudioGone, launching + ", after the studio's window was gone"}}},
      {"a hung studio",
       [](WatchdogJournal& j, FakeClock&) {
         j.WindowSeen(4120);
         j.EndedFor(Cause::kHung, 4120, "The studio has not answered for 61 s", "");
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
       },
       {{K::kNote, "Studio window found: process 4120"},
        {K::kStudioHung, "The studio has not answered for 61 s: ending process 4120"},
        {K::kNote, launching + ", after the studio hung"}}},
      {"a crash, then an end from outside: each tells the launch after it",
       [](WatchdogJournal& j, FakeClock&) {
         j.WindowSeen(4120);
         // The crash line already carries the error, so the launch after it is a note that only
         // names the reason.
         j.ProcessExited(true, "The studio crashed: process 4120, exit code 0xC0000005 (access violation)");
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         j.WindowSeen(4121);
         // Here the exit is the note and the launch carries the error. Either way, one of the two
         // lines is an error and the other is not.
         j.ProcessExited(false, "The studio's process 4121 ended: exit code 1");
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
       },
       {{K::kNote, "Studio window found: process 4120"},
        {K::kStudioCrashed, "The studio crashed: process 4120, exit code 0xC0000005 (access violation)"},
        {K::kNote, launching + ", after the studio crashed"},
        {K::kNote, "Studio window found: process 4121, 0 s after the launch"},
        {K::kNote, "The studio's process 4121 ended: exit code 1"},
        {K::kStudioGone, launching + ", after the studio's process ended"}}},
      {"a studio above its memory limit, ended or not",
       [](WatchdogJournal& j, FakeClock&) {
         j.WindowSeen(4120);
         // The failed attempt and the successful one each get a line of the same kind.
         j.EndedFor(Cause::kMemory, 4120, "The studio uses 2100 MB, above MaxMemoryMB=2048", "Access is denied.");
         j.EndedFor(Cause::kMemory, 4120, "The studio uses 2100 MB, above MaxMemoryMB=2048", "");
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
       },
       {{K::kNote, "Studio window found: process 4120"},
        {K::kStudioMemory,
         "The studio uses 2100 MB, above MaxMemoryMB=2048: could not end its process 4120: Access is denied."},
        {K::kStudioMemory, "The studio uses 2100 MB, above MaxMemoryMB=2048: restarting"},
        {K::kNote, launching + ", after the studio passed its memory limit"}}},
      {"a window gone and the launch refused: the refusal tells it, and the launch after is plain",
       [](WatchdogJournal& j, FakeClock&) {
         j.WindowSeen(4120);
         j.LaunchRefused("C:\\S\\s.exe", "Access is denied.");
         // The second refusal adds no line of its own but raises the count, so the launch has a
         // total of 2 to tell. Both times in it are equal because the clock never moves.
         j.LaunchRefused("C:\\S\\s.exe", "Access is denied.");
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
       },
       {{K::kNote, "Studio window found: process 4120"},
        {K::kLaunchRefused, "The shell refused to launch " + s + ": Access is denied."},
        {K::kTroubleEnded, "The shell refused to launch " + s +
                               " 2 times in all, from 2026-12-15 06:00:00 to 2026-12-15 06:00:00: Access is denied."},
        {K::kNote, launching}}},
      {"an error that came once, ended by another: each is seen ending",
       [](WatchdogJournal& j, FakeClock& c) {
         j.LaunchRefused("C:\\S\\s.exe", "Access is denied.");
         c.Advance(10);
         // Another error following directly would not show that the refusal is over, so even a
         // single occurrence gets its closing line, with "once, at" in place of a count.
         j.NothingToLaunch("C:\\S\\s.exe");
         c.Advance(10);
         j.NothingToLaunch("");
         c.Advance(10);
         j.LaunchRefused("C:\\S\\s.exe", "Access is denied.");
         c.Advance(10);
         // The window is proof enough that the refusal ended, so its own line takes that kind and
         // no closing line comes before it.
         j.WindowSeen(4120);
       },
       {{K::kLaunchRefused, "The shell refused to launch " + s + ": Access is denied."},
        {K::kTroubleEnded, "The shell refused to launch " + s + " once, at 2026-12-15 06:00:00: Access is denied."},
        {K::kFileMissing, "The studio file is missing: " + s + "; looking again every 10 seconds"},
        {K::kTroubleEnded, "The studio file was missing: " + s + "; looked once, at 2026-12-15 06:00:10"},
        {K::kFileMissing, "No studio path is set: nothing to launch; looking again every 10 seconds"},
        {K::kTroubleEnded, "No studio path was set: looked once, at 2026-12-15 06:00:20"},
        {K::kLaunchRefused, "The shell refused to launch " + s + ": Access is denied."},
        {K::kTroubleEnded, "Studio window found: process 4120"}}},
      {"the file back and refused: its return tells the end",
       [](WatchdogJournal& j, FakeClock&) {
         j.NothingToLaunch("C:\\S\\s.exe");
         // A refusal implies that the file was found. The line about its return closes the first
         // trouble, and then the refusal opens a new one.
         j.LaunchRefused("C:\\S\\s.exe", "Access is denied.");
       },
       {{K::kFileMissing, "The studio file is missing: " + s + "; looking again every 10 seconds"},
        {K::kTroubleEnded, "The studio is there again: " + s},
        {K::kLaunchRefused, "The shell refused to launch " + s + ": Access is denied."}}},
      {"launches without a window for less than 10 minutes: no error, no end",
       [](WatchdogJournal& j, FakeClock& c) {
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         // The last of the 59 repeats falls at second 590, ten seconds short of the limit. The
         // total is therefore a note, and it starts at 06:00:10, the first repeat.
         for (int i = 0; i < 59; ++i) {
           c.Advance(10);
           j.Launched("C:\\S\\s.exe", "C:\\S\\");
         }
         j.WindowSeen(4120);
       },
       {{K::kNote, launching},
        {K::kNote, "No studio window within 10 seconds: launching " + s + " again, in C:\\S\\"},
        {K::kNote,
         "Launched " + s + " 59 times in all without a window, from 2026-12-15 06:00:10 to 2026-12-15 06:09:50"},
        {K::kNote, "Studio window found: process 4120, 0 s after the launch"}}},
      {"launches without a window across a sleep: the error says since when",
       [](WatchdogJournal& j, FakeClock& c) {
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         c.Advance(10);
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         // The jump leaves far more than 10 minutes since the first launch, so the line names the
         // starting time instead of claiming a 10-minute span. It counts 2 repeats, at 06:00:10
         // and 11:00:10.
         c.Advance(5 * 3600);
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         // Comes right after the error line, so it is only counted: the total says 3.
         j.Launched("C:\\S\\s.exe", "C:\\S\\");
         j.WindowSeen(4120);
       },
       {{K::kNote, launching},
        {K::kNote, "No studio window within 10 seconds: launching " + s + " again, in C:\\S\\"},
        {K::kNoWindow, "No studio window since 2026-12-15 06:00:00: launched " + s + " 2 times"},
        {K::kTroubleEnded,
         "Launched " + s + " 3 times in all without a window, from 2026-12-15 06:00:10 to 2026-12-15 11:00:10"},
        {K::kNote, "Studio window found: process 4120, 0 s after the launch"}}},
  };
  // Each case gets its own log, clock and journal, so no trouble or process number carries over
  // into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLog log;
    FakeClock clock;
    WatchdogJournal journal(log, clock);
    c.steps(journal, clock);
    Lines lines;
    // The log adds to both vectors at each line, so one index fits both. Pairing them makes a
    // failure show the text beside its kind.
    for (std::size_t i = 0; i < log.events.size(); ++i) lines.emplace_back(log.kinds[i], log.events[i]);
    // The whole sequence is compared, so a line too many fails the case just as a missing one
    // does.
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace orvanth
