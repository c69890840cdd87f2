#include "restart/event_report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvanth {
namespace {

TEST(EventReport, EachKindHasItsIdAndTypeAndANoteHasNone) {
  const struct {
    LogEvent kind;
    std::optional<EventReport> report;
  } cases[] = {
      {LogEvent::kNote, std::nullopt},
      {LogEvent::kStarted, EventReport{1000, EventType::kInformation}},
      {LogEvent::kEnded, EventReport{1001, EventType::kInformation}},
      {LogEvent::kDailyRestart, EventReport{1010, EventType::kInformation}},
      {LogEvent::kButtonRestart, EventReport{1011, EventType::kInformation}},
      {LogEvent::kTroubleEnded, EventReport{1020, EventType::kInformation}},
      {LogEvent::kStudioGone, EventReport{2000, EventType::kWarning}},
      {LogEvent::kStudioHung, EventReport{2001, EventType::kWarning}},
      {LogEvent::kFileMissing, EventReport{3000, EventType::kError}},
      {LogEvent::kLaunchRefused, EventReport{3001, EventType::kError}},
      {LogEvent::kNoWindow, EventReport{3002, EventType::kError}},
      {LogEvent::kSettingsNotSaved, EventReport{3003, EventType::kError}},
  };
  std::set<std::uint32_t> ids;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const auto report = EventReportFor(c.kind);
    EXPECT_EQ(report, c.report);
    if (!report) continue;
    EXPECT_TRUE(ids.insert(report->id).second) << "ID " << report->id << " twice";
    // The message table's IDs carry neither severity nor facility bits: the ID
    // passed to the system is the one Event Viewer shows.
    EXPECT_LT(report->id, 0x10000u);
  }
}

struct FileLog : ActivityLog {
  std::vector<std::string> lines;
  void Write(const std::string& event) override { lines.push_back(event); }
};

struct Reported {
  EventReport report;
  std::string text;
  friend bool operator==(const Reported&, const Reported&) = default;
};

struct FakeSink : EventSink {
  bool accepts = true;
  std::vector<Reported> reported;
  bool Report(const EventReport& report, const std::string& text) override {
    if (!accepts) return false;
    reported.push_back({report, text});
    return true;
  }
};

void TellADay(ActivityLog& log) {
  log.Tell(LogEvent::kStarted, "RestartOrvanth 1.1.0 started; settings file C:\\w\\RestartOrvanth.ini");
  log.Write("Watching C:\\s\\OrvanthStudio.exe; restart time 06:00:00");
  log.Tell(LogEvent::kNote, "Launching C:\\s\\OrvanthStudio.exe in C:\\s");
  log.Tell(LogEvent::kStudioHung, "The studio has not answered for 61 s: ending process 4120");
  log.Tell(LogEvent::kSettingsNotSaved, "Settings not saved: Unable to write to C:\\w\\RestartOrvanth.ini");
  log.Tell(LogEvent::kEnded, "Ended: the window was closed");
}

const std::vector<std::string> kDayLines = {
    "RestartOrvanth 1.1.0 started; settings file C:\\w\\RestartOrvanth.ini",
    "Watching C:\\s\\OrvanthStudio.exe; restart time 06:00:00",
    "Launching C:\\s\\OrvanthStudio.exe in C:\\s",
    "The studio has not answered for 61 s: ending process 4120",
    "Settings not saved: Unable to write to C:\\w\\RestartOrvanth.ini",
    "Ended: the window was closed",
};

TEST(ReportingLog, EveryLineGoesToTheFileAndOnlyToldKindsWithAnIdAreReported) {
  FileLog file;
  FakeSink sink;
  ReportingLog log(file, sink);
  TellADay(log);
  EXPECT_EQ(file.lines, kDayLines);
  const std::vector<Reported> expected = {
      {{kEventStarted, EventType::kInformation}, kDayLines[0]},
      {{kEventStudioHung, EventType::kWarning}, kDayLines[3]},
      {{kEventSettingsNotSaved, EventType::kError}, kDayLines[4]},
      {{kEventEnded, EventType::kInformation}, kDayLines[5]},
  };
  EXPECT_EQ(sink.reported, expected);
}

TEST(ReportingLog, ASinkThatRefusesChangesNothingInTheFile) {
  FileLog file;
  FakeSink sink;
  sink.accepts = false;
  ReportingLog log(file, sink);
  TellADay(log);
  EXPECT_EQ(file.lines, kDayLines);
  EXPECT_TRUE(sink.reported.empty());
}

// The file log hears the kind too: a file log that writes kinds its own way gets them.
TEST(ReportingLog, TheFileLogIsToldTheKind) {
  struct KindLog : ActivityLog {
    std::vector<LogEvent> kinds;
    void Write(const std::string&) override { kinds.push_back(LogEvent::kNote); }
    void Tell(LogEvent kind, const std::string&) override { kinds.push_back(kind); }
  } file;
  FakeSink sink;
  ReportingLog log(file, sink);
  log.Tell(LogEvent::kStudioGone, "The studio's window is gone: launching it again");
  log.Write("Settings saved");
  EXPECT_EQ(file.kinds, (std::vector<LogEvent>{LogEvent::kStudioGone, LogEvent::kNote}));
  ASSERT_EQ(sink.reported.size(), 1u);
  EXPECT_EQ(sink.reported[0].report, (EventReport{kEventStudioGone, EventType::kWarning}));
}

}  // namespace
}  // namespace orvanth
