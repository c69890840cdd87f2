/*
 * Checks ReadStudioHistory against logs built in memory at set times, with no file read. Each case
 * plays events on LogFixture, which is both the clock and the log of a real WatchdogJournal, so
 * the lines read back are those the journal writes. The case hands over that text, whole or split
 * into an older and a current file, with the StudioHistory it should give. The tests run the same
 * cases with CRLF and with bare line feeds, then try empty input, garbage and a last line cut at
 * each length.
 */
#include "tell/studio_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tell/activity_log.h"
#include "tell/period_counts_cases.h"
#include "tell/studio_exit.h"

namespace orvanth {
namespace {

const std::string kPath = "C:\\Orvanth\\OrvanthStudio.exe";
const std::string kFolder = "C:\\Orvanth\\";

// A moment in December 2026. A Moment counts days, so the time of day is added as a fraction, and
// dates can be compared and subtracted directly.
Moment At(int day, int hours, int minutes = 0, int seconds = 0) {
  return EncodeDate(2026, 12, day) + EncodeTimeOfDay(hours, minutes, seconds, 0);
}

// A log as the watchdog writes it: its own start and end lines, and the
// journal's lines for what happens to the studio, each at the fixture's clock.
class LogFixture : public ActivityLog, public Clock {
 public:
  // The seconds since the latest At() are counted apart, so that many steps add up exactly.
  Moment Now() override { return base_ + seconds_ / 86400.0; }
  // Cutting off the fraction leaves the day at midnight.
  Moment Today() override { return static_cast<double>(static_cast<long long>(Now())); }
  void Write(const std::string& event) override { text += LogLine(Now(), event); }

  // Sets the clock outright and drops the seconds gathered by After(), so a case may also go back
  // in time, as the one with lines later than now does.
  LogFixture& At(Moment moment) {
    base_ = moment;
    seconds_ = 0;
    return *this;
  }
  // Moves on from where the clock stands: steps add up until the next At(). At(09:00), After(1),
  // After(3) stands at 09:00:04.
  LogFixture& After(double seconds) {
    seconds_ += seconds;
    return *this;
  }
  // A watchdog starts: a journal of its own, which knows nothing yet.
  void Started() {
    // The fixture is passed as both log and clock. Replacing the journal drops what the previous
    // run knew of windows and troubles. Started() has to come before any call that uses the
    // journal, since the optional is empty until then.
    journal_.emplace(*this, *this);
    Write("RestartOrvanth 1.2.0 started; settings file C:\\Orvanth\\RestartOrvanth.ini");
    Write("Watching " + kPath + "; restart time 06:00:00; next restart 2026-12-16 06:00:00");
  }
  void Ended() { Write("Ended: the window was closed"); }
  WatchdogJournal& Journal() { return *journal_; }
  void Launch() { journal_->Launched(kPath, kFolder); }
  void Found(unsigned long pid) { journal_->WindowSeen(pid); }
  // The studio's process `pid` ended by itself with `code`, told as the keeper tells it.
  void Exited(unsigned long pid, std::uint32_t code) {
    // The kind TellExit gives decides between a crash and a plain end. In the cases below
    // 0xC0000005 is expected as a crash, while code 1 is counted only at the launch that follows.
    const ExitTold told = TellExit(pid, code, false);
    journal_->ProcessExited(told.kind == ExitKind::kCrashed, told.line);
  }

  // The whole log so far. It only grows, and the cases return it or cut pieces out of it.
  std::string text;

 private:
  Moment base_ = 0;
  double seconds_ = 0;
  std::optional<WatchdogJournal> journal_;
};

struct Files {
  std::string older;
  std::string current;
};

// The log is a function, so it is built anew each time a test asks for it. `expected` is filled by
// position: day, week, last restart, oldest line, trouble.
struct HistoryCase {
  const char* name;
  std::function<Files()> log;
  Moment now;
  StudioHistory expected;
};

// `gone` stands for Cause::kEnded and `blocked` for Cause::kBox. The last three causes come after
// the seconds, so that cases without them can leave them out.
PeriodCounts Counts(int daily, int button, int gone, int hung, double seconds, int crashed = 0, int memory = 0,
                    int blocked = 0) {
  return testing::CountsOf({{Cause::kDaily, daily},
                            {Cause::kButton, button},
                            {Cause::kEnded, gone},
                            {Cause::kHung, hung},
                            {Cause::kCrashed, crashed},
                            {Cause::kMemory, memory},
                            {Cause::kBox, blocked}},
                           seconds);
}

std::vector<HistoryCase> HistoryCases() {
  // Shared by all the cases: the last day begins on the 21st at 12:00 and the last week on the
  // 15th at 12:00.
  const Moment now = At(22, 12);
  std::vector<HistoryCase> cases;

  cases.push_back({"a day with no events",
                   [] {
                     LogFixture f;
                     f.At(At(14, 8)).Started();
                     f.After(1).Found(4120);  // running already
                     // Ended at 06:00:00, launched at 06:00:01, window at 06:00:05: 5 seconds
                     // without a window. The 19th is inside the week but before the last day, so
                     // only the week has them.
                     f.At(At(19, 6)).Journal().Ended(Cause::kDaily, 4120, "");
                     f.After(1).Launch();
                     f.After(4).Found(4121);
                     return Files{"", f.text};
                   },
                   now,
                   StudioHistory{Counts(0, 0, 0, 0, 0), Counts(1, 0, 0, 0, 5),
                                 RestartRecord{At(19, 6), Cause::kDaily}, At(14, 8), std::nullopt}});

  cases.push_back({"a crash loop",
                   [] {
                     LogFixture f;
                     f.At(At(21, 8)).Started();
                     f.After(1).Found(4120);
                     // Twenty crashes a minute apart, the studio back 3 s after each launch.
                     f.At(At(22, 9));
                     // Each round gives one kEnded restart and 3 seconds without a window, 60 in
                     // all. The 57 seconds after a window was found are not counted.
                     for (unsigned long i = 0; i < 20; ++i) {
                       f.Launch();
                       f.After(3).Found(5000 + i);
                       f.After(57);
                     }
                     // Then one that dies at once, 70 times, until a window stays at 10:11:42.
                     f.At(At(22, 10)).Launch();
                     // 70 steps of 10 seconds lead to 10:11:40 and the window comes 2 seconds
                     // later: 702 seconds in one stretch. No window came between these launches,
                     // so together with the one at 10:00 they make a single restart, the 21st.
                     for (int i = 0; i < 70; ++i) f.After(10).Launch();
                     f.After(2).Found(6000);
                     // And a hang.
                     f.At(At(22, 11)).Journal().EndedFor(Cause::kHung, 6000, "The studio has not answered for 60 s", "");
                     // The hang's line at 11:00:00 begins the time without a window, which ends at
                     // 11:00:04: the 4 in the expected sum.
                     f.After(1).Launch();
                     f.After(3).Found(6001);
                     return Files{"", f.text};
                   },
                   now,
                   StudioHistory{Counts(0, 0, 21, 1, 60 + 702 + 4), Counts(0, 0, 21, 1, 60 + 702 + 4),
                                 RestartRecord{At(22, 11), Cause::kHung}, At(21, 8), std::nullopt}});

  cases.push_back({"crashes, ends told by their exit codes, a studio ended for its memory or its box",
                   [] {
                     LogFixture f;
                     f.At(At(22, 8)).Started();
                     f.After(1).Found(4120);
                     // A crash counts at its line, which begins the time without a
                     // window; the launch after it is not counted again.
                     f.At(At(22, 9)).Exited(4120, 0xC0000005);
                     f.After(1).Launch();
                     f.After(3).Found(4121);
                     // Closed from outside: counted at its launch, with the windows gone.
                     f.At(At(22, 10)).Exited(4121, 1);
                     // The expected 5 seconds run from the exit's line at 10:00:00, not from this
                     // launch, although the restart itself is counted here.
                     f.After(1).Launch();
                     f.After(4).Found(4122);
                     // Ended for its memory: counted at its line, the launch after it not again.
                     f.At(At(22, 10, 30)).Journal().EndedFor(Cause::kMemory, 4122, "The studio uses 2100 MB, above MaxMemoryMB=2048", "");
                     f.After(1).Launch();
                     f.After(5).Found(4123);
                     // One that could not be ended is no restart.
                     f.At(At(22, 10, 40)).Journal().EndedFor(Cause::kMemory, 4123, "The studio uses 2100 MB, above MaxMemoryMB=2048", "Access is denied.");
                     // Ended for its box: counted at its line, as the memory's.
                     f.At(At(22, 10, 50)).Journal().EndedFor(
                         Cause::kBox, 4123, "The studio has shown the box 'Orvanth: Out of memory' for 10 min", "");
                     f.After(1).Launch();
                     f.After(2).Found(4124);
                     // A crash whose launch finds the studio file gone counts all the same.
                     f.At(At(22, 11)).Exited(4124, 0xC0000001);
                     // The missing file becomes the last trouble but does not restart the count of
                     // time: it runs from the crash at 11:00:00 to now, 3600 seconds and not 3598.
                     f.After(2).Journal().NothingToLaunch(kPath);
                     return Files{"", f.text};
                   },
                   now,
                   StudioHistory{Counts(0, 0, 1, 0, 4 + 5 + 6 + 3 + 3600, 2, 1, 1),
                                 Counts(0, 0, 1, 0, 4 + 5 + 6 + 3 + 3600, 2, 1, 1),
                                 RestartRecord{At(22, 11), Cause::kCrashed}, At(22, 8),
                                 "The studio file is missing: " + kPath + "; looking again every 10 seconds"}});

  cases.push_back({"a watchdog closed overnight",
                   [] {
                     LogFixture f;
                     f.At(At(21, 9)).Started();
                     f.After(1).Found(4120);
                     // At 21:00 the studio is gone and its file too; the watchdog is closed at 22:00.
                     f.At(At(21, 21)).Journal().NothingToLaunch(kPath);
                     f.At(At(21, 21, 30)).Journal().NothingToLaunch(kPath);
                     // The end line closes the stretch that began at 21:00, giving 3600 seconds.
                     // The night until 07:00 adds nothing.
                     f.At(At(21, 22)).Ended();
                     // Started again in the morning, the file back.
                     f.At(At(22, 7)).Started();
                     // The new journal has seen no window yet, so this launch names no cause and
                     // is no restart. The time counts from the launch, not from the start a second
                     // earlier: 3 seconds.
                     f.After(1).Launch();
                     f.After(3).Found(4200);
                     return Files{"", f.text};
                   },
                   now,
                   StudioHistory{Counts(0, 0, 0, 0, 3600 + 3), Counts(0, 0, 0, 0, 3600 + 3), std::nullopt, At(21, 9),
                                 std::nullopt}});

  cases.push_back(
      {"a watchdog that crashed: its run stops at its last line",
       [] {
         LogFixture f;
         f.At(At(22, 9)).Started();
         // The studio file missing from 09:00:01, told hourly; the log stops at 11:00:01.
         f.After(1);
         // 721 calls 10 seconds apart, so the last falls exactly 7200 seconds after the first, at
         // 11:00:01, when the hourly line is due. With `<` the run's last line would be an hour
         // earlier.
         for (int i = 0; i <= 720; ++i) {
           f.Journal().NothingToLaunch(kPath);
           f.After(10);
         }
         // This start shows that the run before it broke off. The gap from 11:00:01 to the next
         // trouble line at 11:45:01 is left out; from there to now are 899 seconds.
         f.At(At(22, 11, 45)).Started();
         f.After(1).Journal().NothingToLaunch(kPath);
         return Files{"", f.text};
       },
       now,
       StudioHistory{Counts(0, 0, 0, 0, 7200 + 899), Counts(0, 0, 0, 0, 7200 + 899), std::nullopt, At(22, 9),
                     "The studio file is missing: " + kPath + "; looking again every 10 seconds"}});

  cases.push_back({"lines of an older version",
                   [] {
                     std::string text;
                     // Lines are written directly, not through the fixture, whose journal would
                     // use today's wording.
                     auto line = [&](Moment at, const char* event) { text += LogLine(at, event); };
                     line(At(20, 8), "RestartOrvanth 1.0.0 started; settings file C:\\Orvanth\\RestartOrvanth.ini");
                     line(At(20, 8), "Watching C:\\Orvanth\\OrvanthStudio.exe; restart time 06:00:00");
                     line(At(20, 9), "Heartbeat: studio OK");
                     // Its relaunch after a crash said nothing of the crash.
                     line(At(21, 14), "Launching C:\\Orvanth\\OrvanthStudio.exe in C:\\Orvanth\\");
                     // Ends the only stretch counted in this case: 3 seconds since the launch,
                     // which names no cause and so is no restart.
                     line(At(21, 14, 0, 3), "Studio window found: process 4200, 3 s after the launch");
                     line(At(21, 15), "Studio restarted (daily): process 4200");
                     text += "2026-12-21 15:30\r\n";
                     text += std::string(40, '\0') + "\r\n";
                     // Begins like the daily restart's line but goes on with other words, so it
                     // neither counts as a restart nor begins a time without a window.
                     line(At(21, 16), "Daily restart: the studio was ended");
                     return Files{"", text};
                   },
                   now,
                   StudioHistory{Counts(0, 0, 0, 0, 3), Counts(0, 0, 0, 0, 3), std::nullopt, At(20, 8), std::nullopt}});

  cases.push_back({"a log cut by rotation in the middle of the week",
                   [] {
                     LogFixture f;
                     f.At(At(18, 9)).Started();
                     f.After(1);
                     // 900 steps of 10 seconds bring the clock from 09:00:01 to 11:30:01.
                     for (int i = 0; i < 900; ++i) {
                       f.Journal().NothingToLaunch(kPath);
                       f.After(10);
                     }
                     f.Launch();  // 11:30:01
                     f.After(3).Found(4300);
                     f.At(At(21, 15)).Journal().Ended(Cause::kButton, 4300, "");
                     f.After(1).Launch();
                     f.After(2).Found(4301);
                     // The lines before the first hourly one went with an older rename.
                     const std::string& t = f.text;
                     // The text kept begins in the middle of a run, with a trouble line and no
                     // start before it. Time counts from that line: 10:00:01 to the window at
                     // 11:30:04 is 5403 seconds.
                     const std::size_t kept = t.find("2026-12-18 10:00:01");
                     const std::size_t split = t.find("2026-12-21 15:00:00");
                     // The button's restart is the first line of the current file, so the reader
                     // has to carry its state over from the older one.
                     return Files{t.substr(kept, split - kept), t.substr(split)};
                   },
                   now,
                   StudioHistory{Counts(0, 1, 0, 0, 3), Counts(0, 1, 0, 0, 5403 + 3),
                                 RestartRecord{At(21, 15), Cause::kButton}, At(18, 10, 0, 1), std::nullopt}});

  cases.push_back({"a trouble that lasts until now, with restarts that ended nothing",
                   [] {
                     LogFixture f;
                     f.At(At(21, 6)).Started();
                     f.After(1).Found(4120);
                     f.At(At(22, 6)).Journal().Ended(Cause::kDaily, 4120, "");
                     f.After(1).Journal().LaunchRefused(kPath, "Access is denied.");
                     f.After(10).Journal().LaunchRefused(kPath, "Access is denied.");
                     // Process 0 means there was nothing to end. The button's restart is not
                     // counted, the last restart stays the daily one at 06:00, and the time
                     // without a window runs on unbroken from there: 6 hours.
                     f.At(At(22, 8)).Journal().Ended(Cause::kButton, 0, "");
                     f.After(1).Journal().LaunchRefused(kPath, "Access is denied.");
                     return Files{"", f.text};
                   },
                   now,
                   StudioHistory{Counts(1, 0, 0, 0, 6 * 3600), Counts(1, 0, 0, 0, 6 * 3600),
                                 RestartRecord{At(22, 6), Cause::kDaily}, At(21, 6),
                                 "The shell refused to launch " + kPath +
                                     " 2 times since 2026-12-22 06:00:01: Access is denied."}});

  cases.push_back({"lines later than now, and a week's edge",
                   [] {
                     LogFixture f;
                     f.At(At(15, 11)).Started();
                     f.After(1).Found(4120);
                     // Before the week: only its last 10 minutes without a window count.
                     f.At(At(15, 11, 50)).Journal().Ended(Cause::kDaily, 4120, "");
                     f.After(1).Launch();
                     f.At(At(15, 12, 10)).Found(4121);
                     // Later than now: the clock was set back since.
                     f.At(At(22, 13)).Journal().Ended(Cause::kButton, 4121, "");
                     f.At(At(22, 11)).Found(4122);
                     // The restart at 13:00 is in neither count, being later than now, yet it is
                     // still expected as the last restart. The current file is left empty, so the
                     // older one alone has to be enough.
                     return Files{f.text, ""};
                   },
                   now,
                   StudioHistory{Counts(0, 0, 0, 0, 0), Counts(0, 0, 0, 0, 600),
                                 RestartRecord{At(22, 13), Cause::kButton}, At(15, 11), std::nullopt}});
  return cases;
}

// Compares field by field, so that a failure names the period and the cause. Moments are compared
// as formatted text and seconds within 0.01, since fractions of a day in a double are not exact.
void ExpectHistory(const StudioHistory& got, const StudioHistory& expected) {
  for (const auto& [period, g, e] :
       {std::tuple{"day", got.last_day, expected.last_day}, std::tuple{"week", got.last_week, expected.last_week}}) {
    SCOPED_TRACE(period);
    for (const CauseRow& row : kCauseRows) {
      EXPECT_EQ(g.Restarts(row.cause), e.Restarts(row.cause)) << row.event.notify_name;
    }
    EXPECT_NEAR(g.seconds_without_window, e.seconds_without_window, 0.01);
  }
  // Stops here on a mismatch, before an empty optional is read. ASSERT leaves only this helper, so
  // the calling loop goes on to its next case.
  ASSERT_EQ(got.last_restart.has_value(), expected.last_restart.has_value());
  if (got.last_restart) {
    EXPECT_EQ(FormatMoment(got.last_restart->at), FormatMoment(expected.last_restart->at));
    EXPECT_EQ(got.last_restart->cause, expected.last_restart->cause);
  }
  ASSERT_EQ(got.known_since.has_value(), expected.known_since.has_value());
  if (got.known_since) {
    EXPECT_EQ(FormatMoment(*got.known_since), FormatMoment(*expected.known_since));
  }
  EXPECT_EQ(got.last_trouble, expected.last_trouble);
}

std::string WithLineFeeds(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return right before a line feed is dropped; one standing alone stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

TEST(ReadStudioHistory, CountsWhatTheLogTells) {
  for (const HistoryCase& c : HistoryCases()) {
    SCOPED_TRACE(c.name);
    const Files files = c.log();
    ExpectHistory(ReadStudioHistory(files.older, files.current, c.now), c.expected);
  }
}

TEST(ReadStudioHistory, LineFeedsAloneReadAlike) {
  for (const HistoryCase& c : HistoryCases()) {
    SCOPED_TRACE(c.name);
    const Files files = c.log();
    const StudioHistory crlf = ReadStudioHistory(files.older, files.current, c.now);
    // Exact equality, doubles included: the same lines have to give the same sums whatever their
    // ends.
    EXPECT_EQ(ReadStudioHistory(WithLineFeeds(files.older), WithLineFeeds(files.current), c.now), crlf);
    // The two files may differ in their line ends, so each has to be read by its own.
    EXPECT_EQ(ReadStudioHistory(files.older, WithLineFeeds(files.current), c.now), crlf);
  }
}

TEST(ReadStudioHistory, NothingToReadTellsNothing) {
  const StudioHistory none = ReadStudioHistory("", "", At(22, 12));
  EXPECT_EQ(none, StudioHistory{});
  // Blank lines and a line without a date must not set known_since either.
  EXPECT_EQ(ReadStudioHistory("\r\n\n\r\n", "garbage without a date\n", At(22, 12)), StudioHistory{});
}

// The last line cut short, at every length: until its fixed words are whole it
// is skipped; from then on it counts.
TEST(ReadStudioHistory, ALineCutShortIsSkippedUntilItsWordsAreWhole) {
  // Taken by position: the crash loop has to stay the second case in HistoryCases().
  const HistoryCase crash_loop = HistoryCases()[1];
  const Files files = crash_loop.log();
  // Later than the case's last line and earlier than now, so once read it adds a daily restart and
  // the 1800 seconds from 11:30 to 12:00.
  const std::string line = LogLine(At(22, 11, 30), "Daily restart: ended the studio's process 6001");
  const StudioHistory before = ReadStudioHistory(files.older, files.current, crash_loop.now);
  const StudioHistory after = ReadStudioHistory(files.older, files.current + line, crash_loop.now);
  // If the line changed nothing, the loop below would pass whatever the reader did.
  ASSERT_NE(before, after);
  // 63 characters, up to and including the space before the process number. From there on the line
  // counts, even with no digit of the number and no line end.
  const std::size_t whole = std::string("2026-12-22 11:30:00  Daily restart: ended the studio's process ").size();
  for (std::size_t cut = 0; cut < line.size(); ++cut) {
    SCOPED_TRACE(line.substr(0, cut));
    const StudioHistory read = ReadStudioHistory(files.older, files.current + line.substr(0, cut), crash_loop.now);
    EXPECT_EQ(read, cut < whole ? before : after);
  }
}

}  // namespace
}  // namespace orvanth
