// Each cause as every reader of its row sees it: the journal tells it, the
// history reads the journal's lines back as the same cause, the event log and
// the notifications get the row's ID and name, and the state box names it.
#include "tell/cause.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/clock_fake.h"
#include "tell/activity_log.h"
#include "tell/event_report.h"
#include "tell/notify.h"
#include "tell/state_text.h"
#include "tell/studio_exit.h"
#include "tell/studio_history.h"

namespace orvanth {
namespace {

const std::string kPath = "C:\\Orvanth\\OrvanthStudio.exe";
const std::string kFolder = "C:\\Orvanth\\";
constexpr Moment kSecond = 1 / 86400.0;
// The history is read a minute after the last line, which it counts then.
constexpr Moment kMinute = 60 * kSecond;

// The log's lines with their kinds, on the fake clock.
struct Recorded : ActivityLog {
  explicit Recorded(Clock& clock) : clock_(clock) {}
  void Write(const std::string& event) override { Tell(LogEvent::kNote, event); }
  void Tell(LogEvent kind, const std::string& event) override {
    events.push_back(event);
    kinds.push_back(kind);
    text += LogLine(clock_.Now(), event);
  }
  Clock& clock_;
  std::vector<std::string> events;
  std::vector<LogEvent> kinds;
  std::string text;
};

struct CauseCase {
  Cause cause;
  // How the watchdog meets it: the journal told as the keeper tells it, with
  // process 4120 ended (or ending by itself) and nothing refused.
  std::function<void(WatchdogJournal&)> tell;
  std::string own_line;  // its own line, as the log has it
};

std::vector<CauseCase> CauseCases() {
  return {
      {Cause::kDaily, [](WatchdogJournal& j) { j.Ended(Cause::kDaily, 4120, ""); },
       "Daily restart: ended the studio's process 4120"},
      {Cause::kButton, [](WatchdogJournal& j) { j.Ended(Cause::kButton, 4120, ""); },
       "Restart asked for with the button: ended the studio's process 4120"},
      {Cause::kCrashed,
       [](WatchdogJournal& j) { j.ProcessExited(true, TellExit(4120, 0xC0000005, false).line); },
       "The studio crashed: process 4120, exit code 0xC0000005 (access violation)"},
      {Cause::kEnded, [](WatchdogJournal& j) { j.ProcessExited(false, TellExit(4120, 1, false).line); },
       "The studio's process 4120 ended: exit code 1"},
      {Cause::kHung, [](WatchdogJournal& j) { j.EndedFor(Cause::kHung, 4120, "The studio has not answered for 61 s", ""); },
       "The studio has not answered for 61 s: ending process 4120"},
      {Cause::kMemory,
       [](WatchdogJournal& j) {
         j.EndedFor(Cause::kMemory, 4120, "The studio uses 2100 MB, above MaxMemoryMB=2048", "");
       },
       "The studio uses 2100 MB, above MaxMemoryMB=2048: restarting"},
      {Cause::kBox,
       [](WatchdogJournal& j) {
         j.EndedFor(Cause::kBox, 4120, "The studio has shown the box 'Orvanth: Disk full' for 10 min", "");
       },
       "The studio has shown the box 'Orvanth: Disk full' for 10 min: ending process 4120"},
  };
}

TEST(Cause, EachCauseIsToldCountedReportedAndNamedByItsRow) {
  const std::vector<CauseCase> cases = CauseCases();
  ASSERT_EQ(cases.size(), kCauseCount) << "a case for every cause";
  for (const CauseCase& c : cases) {
    const CauseRow& row = RowOf(c.cause);
    SCOPED_TRACE(std::string(row.event.notify_name));
    FakeClock clock;
    Recorded log(clock);
    WatchdogJournal journal(log, clock);
    journal.WindowSeen(4120);
    clock.Advance(60);
    c.tell(journal);
    clock.Advance(1);
    journal.Launched(kPath, kFolder);

    // The journal: its own line, then the launch with the row's words; the
    // event goes with the line the row names.
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[1], c.own_line);
    EXPECT_EQ(log.events[2], "Launching " + kPath + " in " + kFolder + std::string(row.after));
    const std::size_t told = row.told_at == ToldAt::kOwnLine ? 1 : 2;
    for (const std::size_t i : {std::size_t{1}, std::size_t{2}}) {
      EXPECT_EQ(log.kinds[i], i == told ? row.event.kind : LogEvent::kNote) << log.events[i];
    }

    // The history: the same cause, counted at that line.
    EXPECT_EQ(CauseOfLine(c.own_line), c.cause);
    const StudioHistory history = ReadStudioHistory("", log.text, clock.Now() + kMinute);
    ASSERT_TRUE(history.last_restart.has_value());
    EXPECT_EQ(history.last_restart->cause, c.cause);
    EXPECT_EQ(FormatMoment(history.last_restart->at), FormatMoment(clock.Now() - (told == 1 ? kSecond : 0)));
    for (const CauseRow& other : kCauseRows) {
      EXPECT_EQ(history.last_day.Restarts(other.cause), other.cause == c.cause ? 1 : 0);
    }

    // The event log and the notifications.
    EXPECT_EQ(EventReportFor(row.event.kind), row.event.report);
    EXPECT_EQ(NotifyEventName(row.event.kind), row.event.notify_name);

    // The state box: its words for the last restart and in the day's counts.
    StudioState state;
    state.now = clock.Now() + kMinute;
    state.history = history;
    const std::string text = StateText(state);
    EXPECT_NE(text.find(", " + std::string(row.last_restart_words) + ".\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(row.count_words) + " 1"), std::string::npos) << text;
  }
}

// A studio whose window went without the watchdog seeing how is the row's that
// has words for it, told and counted at the launch.
TEST(Cause, AWindowGoneUnseenIsTheEndedCauseToldAtTheLaunch) {
  FakeClock clock;
  Recorded log(clock);
  WatchdogJournal journal(log, clock);
  journal.WindowSeen(4120);
  clock.Advance(10);
  journal.Launched(kPath, kFolder);
  const CauseRow& row = RowOf(Cause::kEnded);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[1], "Launching " + kPath + " in " + kFolder + ", after the studio's window was gone");
  EXPECT_EQ(log.kinds[1], row.event.kind);
  EXPECT_EQ(CauseOfLaunch(log.events[1]), Cause::kEnded);
  const StudioHistory history = ReadStudioHistory("", log.text, clock.Now() + kMinute);
  ASSERT_TRUE(history.last_restart.has_value());
  EXPECT_EQ(history.last_restart->cause, Cause::kEnded);
  EXPECT_EQ(history.last_day.Restarts(Cause::kEnded), 1);
}

// A studio a condition could not end is told with the cause's kind, but is no
// restart: no line of a cause matches it, and the launch after it is plain.
TEST(Cause, AStudioThatCouldNotBeEndedIsToldButNotCounted) {
  const struct {
    Cause cause;
    const char* seen;
  } cases[] = {
      {Cause::kHung, "The studio has not answered for 61 s"},
      {Cause::kMemory, "The studio uses 2100 MB, above MaxMemoryMB=2048"},
      {Cause::kBox, "The studio has shown the box 'Orvanth: Disk full' for 10 min"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    FakeClock clock;
    Recorded log(clock);
    WatchdogJournal journal(log, clock);
    journal.EndedFor(c.cause, 4120, c.seen, "Access is denied.");
    journal.Launched(kPath, kFolder);
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0], std::string(c.seen) + ": could not end its process 4120: Access is denied.");
    EXPECT_EQ(log.kinds[0], RowOf(c.cause).event.kind);
    EXPECT_EQ(log.events[1], "Launching " + kPath + " in " + kFolder);
    EXPECT_EQ(CauseOfLine(log.events[0]), std::nullopt);
    EXPECT_EQ(ReadStudioHistory("", log.text, clock.Now() + kMinute).last_restart, std::nullopt);
  }
}

// A condition's line that names the dump written before the end is still read
// as its cause, counted at that line; the dump named whether or not the end
// went ahead; a box whose own text holds the note's words is not cut there.
TEST(Cause, ALineThatNamesItsDumpIsReadAsItsCause) {
  const std::string kDump = "OrvanthStudio-4120-20261217-031502-hung.dmp";
  const struct {
    Cause cause;
    const char* seen;
  } cases[] = {
      {Cause::kHung, "The studio has not answered for 61 s"},
      {Cause::kMemory, "The studio uses 2100 MB, above MaxMemoryMB=2048"},
      {Cause::kBox, "The studio has shown the box 'Orvanth: Disk full' for 10 min"},
      {Cause::kBox, "The studio has shown the box 'Orvanth: saved; dump x.dmp' for 10 min"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    FakeClock clock;
    Recorded log(clock);
    WatchdogJournal journal(log, clock);
    journal.DumpWritten(kDump);
    journal.EndedFor(c.cause, 4120, c.seen, "");
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].substr(log.events[0].size() - kDump.size() - 7), "; dump " + kDump);
    EXPECT_EQ(CauseOfLine(log.events[0]), c.cause);
    EXPECT_EQ(ReadStudioHistory("", log.text, clock.Now() + kMinute).last_restart->cause, c.cause);
    // The note goes with that one line; a refused end names the dump too.
    journal.EndedFor(c.cause, 4120, c.seen, "");
    EXPECT_EQ(log.events[1].find("; dump OrvanthStudio"), std::string::npos);
    journal.DumpWritten(kDump);
    journal.EndedFor(c.cause, 4120, c.seen, "Access is denied.");
    EXPECT_EQ(log.events[2], std::string(c.seen) + ": could not end its process 4120: Access is denied.; dump " + kDump);
    EXPECT_EQ(CauseOfLine(log.events[2]), std::nullopt);
  }
  EXPECT_EQ(CauseOfLine("The studio has shown the box 'Orvanth: saved; dump x.dmp' for 10 min: ending process 4120"),
            Cause::kBox);
}

// Every kind of news but a note has one row; no two rows share an ID or a name.
TEST(Cause, EveryKindButANoteHasOneRowWithAnIdAndANameOfItsOwn) {
  std::set<std::uint32_t> ids;
  std::set<std::string_view> names{kTestEventName, kHeartbeatEventName};
  int rows = 0;
  for (int k = static_cast<int>(LogEvent::kNote); k <= static_cast<int>(kLastLogEvent); ++k) {
    const LogEvent kind = static_cast<LogEvent>(k);
    const EventRow* row = EventRowOf(kind);
    SCOPED_TRACE(k);
    ASSERT_EQ(row == nullptr, kind == LogEvent::kNote);
    if (!row) continue;
    ++rows;
    EXPECT_EQ(row->kind, kind);
    EXPECT_TRUE(ids.insert(row->report.id).second) << "ID " << row->report.id << " twice";
    EXPECT_TRUE(names.insert(row->notify_name).second) << row->notify_name << " twice";
    // The message table's IDs carry neither severity nor facility bits.
    EXPECT_LT(row->report.id, 0x10000u);
  }
  EXPECT_EQ(rows, static_cast<int>(kCauseRows.size() + kOtherEventRows.size())) << "a kind in two rows";
  std::set<std::string_view> afters;
  for (const CauseRow& row : kCauseRows) {
    for (const std::string_view after : {row.after, row.after_window_gone}) {
      if (!after.empty()) {
        EXPECT_TRUE(afters.insert(after).second) << after << " twice";
      }
    }
  }
}

#ifdef ORVANTH_EVENT_MESSAGES
// The exe's message table has a message for each ID, and no ID without a row.
TEST(Cause, TheMessageTableHoldsEachRowsIdAndNoOther) {
  std::ifstream file(ORVANTH_EVENT_MESSAGES);
  ASSERT_TRUE(file) << ORVANTH_EVENT_MESSAGES;
  const std::string mc((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::uint32_t> in_table;
  constexpr std::string_view kId = "\nMessageId=";
  for (std::size_t at = mc.find(kId); at != std::string::npos; at = mc.find(kId, at + 1)) {
    in_table.insert(static_cast<std::uint32_t>(std::stoul(mc.substr(at + kId.size()))));
  }
  std::set<std::uint32_t> in_rows;
  for (const CauseRow& row : kCauseRows) in_rows.insert(row.event.report.id);
  for (const EventRow& row : kOtherEventRows) in_rows.insert(row.report.id);
  EXPECT_EQ(in_table, in_rows);
}
#endif

}  // namespace
}  // namespace orvanth
