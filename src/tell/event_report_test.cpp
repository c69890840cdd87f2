#include "tell/event_report.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <utility>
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
      {LogEvent::kInstallerWait, EventReport{1030, EventType::kInformation}},
      {LogEvent::kStudioGone, EventReport{2000, EventType::kWarning}},
      {LogEvent::kStudioHung, EventReport{2001, EventType::kWarning}},
      {LogEvent::kStudioCrashed, EventReport{2002, EventType::kWarning}},
      {LogEvent::kStudioBlocked, EventReport{2003, EventType::kWarning}},
      {LogEvent::kStudioMemory, EventReport{2004, EventType::kWarning}},
      {LogEvent::kFileMissing, EventReport{3000, EventType::kError}},
      {LogEvent::kLaunchRefused, EventReport{3001, EventType::kError}},
      {LogEvent::kNoWindow, EventReport{3002, EventType::kError}},
      {LogEvent::kSettingsNotSaved, EventReport{3003, EventType::kError}},
      {LogEvent::kWatchdogCrashed, EventReport{3004, EventType::kError}},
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
      {{EventIdOf(Cause::kHung), EventType::kWarning}, kDayLines[3]},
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
  EXPECT_EQ(sink.reported[0].report, (EventReport{EventIdOf(Cause::kEnded), EventType::kWarning}));
}

// Every "%" that Event Viewer would take for the start of an insertion code
// becomes U+FF05; every other character stays, multi-byte ones included.
TEST(EventViewerText, APercentThatBeginsACodeBecomesTheFullWidthPercent) {
  const std::string pc = "\xEF\xBC\x85";  // U+FF05
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"Launch refused: %1 is not a valid Win32 application.",
       "Launch refused: " + pc + "1 is not a valid Win32 application."},
      {"C:\\Studio%%5\\a.exe", "C:\\Studio" + pc + pc + "5\\a.exe"},
      {"%0%9", pc + "0" + pc + "9"},
      {"%{S-1-5-18} %{6B29FC40-CA47-1067-B31D-00DD010662DA}",
       pc + "{S-1-5-18} " + pc + "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
      {"%%%1", pc + pc + pc + "1"},
      {"%%", pc + "%"},
      {"100%", "100%"},
      {"%", "%"},
      {"100% done, %s %n %t %! %. %Z", "100% done, %s %n %t %! %. %Z"},
      {"Студия %1 工作室%", "Студия " + pc + "1 工作室%"},
      {pc + "1 already", pc + "1 already"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EventViewerText(c.text), c.shown);
  }
}

// The source's steps, recorded in order. A registration answers as set; the
// reports take their answers in turn, then are done.
struct FakeSteps : EventSourceSteps {
  Answer registration;
  std::deque<Answer> reports;
  std::vector<std::string> calls;
  Answer Register() override {
    calls.push_back("register");
    return registration;
  }
  Answer Report(const EventReport&, const std::string& text) override {
    calls.push_back("report " + text);
    if (reports.empty()) return {};
    const Answer answer = reports.front();
    reports.pop_front();
    return answer;
  }
  void Deregister() override { calls.push_back("deregister"); }
};

// A run's life on a steady count: a registration refused at the start and
// asked again after a minute; a service restart met by a new registration; a
// service gone for a while; a full log that skips events without registering
// again. The file says once when events stop being taken, with the system's
// reason, and once when they are taken again, with how many were not.
TEST(EventDelivery, RegistersAgainWhenTheSourceIsLostAndAtMostOnceAMinuteWhenRefused) {
  using Outcome = EventSourceSteps::Outcome;
  using Lines = std::vector<std::string>;
  const EventSourceSteps::Answer unavailable{Outcome::kRefused, "The RPC server is unavailable."};
  const EventSourceSteps::Answer lost{Outcome::kSourceLost, "The handle is invalid."};
  const EventSourceSteps::Answer full{Outcome::kRefused, "The event log file is full."};
  const EventReport started{kEventStarted, EventType::kInformation};
  const std::string stop = "The Windows event log refuses events: ";
  const std::string resume = "The Windows event log takes events again ";
  FakeSteps steps;
  FileLog file;
  std::uint64_t now = 5000;
  EventDelivery delivery(steps, file, [&now] { return now; });
  auto calls = [&steps] { return std::exchange(steps.calls, {}); };

  // Refused at the start: no registration asked within the minute.
  steps.registration = unavailable;
  delivery.Open();
  EXPECT_FALSE(delivery.Report(started, "a"));
  now += kEventSourceRetryMs - 1;
  steps.registration = {};
  EXPECT_FALSE(delivery.Report(started, "b"));
  EXPECT_EQ(calls(), (Lines{"register"}));
  now += 1;
  EXPECT_TRUE(delivery.Report(started, "c %1"));
  EXPECT_EQ(calls(), (Lines{"register", "report c \xEF\xBC\x85" "1"}));
  EXPECT_EQ(std::exchange(file.lines, {}),
            (Lines{stop + "The RPC server is unavailable.", resume + "(2 events not reported)"}));

  // The service restarted: the event once more through a new registration; nothing lost, no line.
  steps.reports = {lost};
  EXPECT_TRUE(delivery.Report(started, "d"));
  EXPECT_EQ(calls(), (Lines{"report d", "deregister", "register", "report d"}));

  // The service stopped: registrations refused, or lost at once; asked again a minute later.
  for (const bool registration_refused : {true, false}) {
    SCOPED_TRACE(registration_refused);
    if (registration_refused) {
      steps.registration = unavailable;
      steps.reports = {lost};
    } else {
      steps.reports = {lost, lost};
    }
    EXPECT_FALSE(delivery.Report(started, "e"));
    EXPECT_EQ(calls(), registration_refused ? (Lines{"report e", "deregister", "register"})
                                            : (Lines{"report e", "deregister", "register", "report e", "deregister"}));
    steps.registration = {};
    now += kEventSourceRetryMs - 1;
    EXPECT_FALSE(delivery.Report(started, "f"));
    EXPECT_TRUE(calls().empty());
    now += 1;
    EXPECT_TRUE(delivery.Report(started, "g"));
    EXPECT_EQ(calls(), (Lines{"register", "report g"}));
    EXPECT_EQ(std::exchange(file.lines, {}),
              (Lines{stop + (registration_refused ? unavailable : lost).reason, resume + "(2 events not reported)"}));
  }

  // The log full: the event skipped, the same source kept.
  steps.reports = {full};
  EXPECT_FALSE(delivery.Report(started, "h"));
  EXPECT_TRUE(delivery.Report(started, "i"));
  EXPECT_EQ(calls(), (Lines{"report h", "report i"}));
  EXPECT_EQ(file.lines, (Lines{stop + full.reason, resume + "(1 event not reported)"}));

  delivery.Close();
  delivery.Close();
  EXPECT_EQ(calls(), (Lines{"deregister"}));
}

}  // namespace
}  // namespace orvanth
