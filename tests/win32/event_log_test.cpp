// The event log writer through its seam (Wine keeps no event log, and never
// refuses a registration or a report), the system's calls once, and the
// message table that RestartOrvanth.exe carries for the IDs it reports.
#include "tell/win32/event_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win32/text.h"
#include "tell/cause.h"
#include "tell/win32/log_file.h"
#include "test_support.h"

namespace orvanth {
namespace {

namespace fs = std::filesystem;
using win32::Widen;

// 2026-12-15 06:00:00.
struct FixedClock : Clock {
  Moment Now() override { return 46371.25; }
  Moment Today() override { return 46371.0; }
};

// The handles the fake gives, one new one per registration.
HANDLE Handle(std::uintptr_t n) { return reinterpret_cast<HANDLE>(0x4240 + n); }

// The event log calls as Windows answers them, each recorded. A registration
// or every report can be refused with a chosen error; RestartService makes
// every handle given so far refused with the error a caller of a restarted
// Event Log service gets, while new registrations are taken as before.
struct FakeEventLogCalls : win32::EventLogCalls {
  struct Reported {
    HANDLE source;
    WORD type;
    DWORD id;
    std::wstring text;
    friend bool operator==(const Reported&, const Reported&) = default;
  };
  DWORD refuse_registration = ERROR_SUCCESS;
  DWORD refuse_reports = ERROR_SUCCESS;
  std::vector<std::wstring> registered;
  std::vector<Reported> reported;
  std::vector<HANDLE> deregistered;

  void RestartService(DWORD error) {
    stale_below_ = given_;
    stale_error_ = error;
  }

  HANDLE RegisterSource(const wchar_t* source, DWORD& error) override {
    registered.push_back(source);
    error = refuse_registration;
    return refuse_registration == ERROR_SUCCESS ? Handle(given_++) : nullptr;
  }
  DWORD Report(HANDLE source, WORD type, DWORD id, const wchar_t* text) override {
    EXPECT_TRUE(Live(source)) << "a report through a handle not given or deregistered";
    if (Number(source) < stale_below_) return stale_error_;
    if (refuse_reports != ERROR_SUCCESS) return refuse_reports;
    reported.push_back({source, type, id, text});
    return ERROR_SUCCESS;
  }
  void DeregisterSource(HANDLE source) override {
    EXPECT_TRUE(Live(source)) << "a handle not given, or deregistered twice";
    deregistered.push_back(source);
  }

 private:
  static std::uintptr_t Number(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h) - 0x4240; }
  bool Live(HANDLE h) const {
    return Number(h) < given_ && std::find(deregistered.begin(), deregistered.end(), h) == deregistered.end();
  }
  std::uintptr_t given_ = 0;
  std::uintptr_t stale_below_ = 0;
  DWORD stale_error_ = ERROR_SUCCESS;
};

// The activity log file, its lines in memory.
struct FileLines : ActivityLog {
  std::vector<std::string> lines;
  void Write(const std::string& event) override { lines.push_back(event); }
};

// The program's event log over the fake calls and a steady count the test sets.
struct EventLogRig {
  explicit EventLogRig(DWORD refuse_registration = ERROR_SUCCESS) {
    calls.refuse_registration = refuse_registration;
    events.emplace(calls, file, [this] { return now_ms; });
  }
  bool Report(const char* text) { return events->Report({kEventLaunchRefused, EventType::kError}, text); }
  std::vector<std::wstring> ReportedTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& r : calls.reported) texts.push_back(r.text);
    return texts;
  }
  FakeEventLogCalls calls;
  FileLines file;
  std::uint64_t now_ms = 1000;
  std::optional<win32::EventLog> events;
};

std::string StopLine(DWORD error) { return "The Windows event log refuses events: " + win32::ErrorText(error); }

TEST(EventLog, RegistersOnceReportsEachEventWithItsIdTypeAndTextAndDeregistersAtTheEnd) {
  EventLogRig rig;
  EXPECT_EQ(rig.calls.registered, std::vector<std::wstring>{L"RestartOrvanth"});
  EXPECT_TRUE(rig.events->Report({kEventStarted, EventType::kInformation}, "RestartOrvanth 1.1.0 started"));
  EXPECT_TRUE(rig.events->Report({EventIdOf(Cause::kHung), EventType::kWarning}, "The studio has not answered for 61 s"));
  EXPECT_TRUE(rig.events->Report({kEventFileMissing, EventType::kError}, "No studio at C:\\Студия\\工作室.exe 100%"));
  EXPECT_TRUE(rig.calls.deregistered.empty());
  rig.events.reset();
  const std::vector<FakeEventLogCalls::Reported> expected = {
      {Handle(0), EVENTLOG_INFORMATION_TYPE, 1000, L"RestartOrvanth 1.1.0 started"},
      {Handle(0), EVENTLOG_WARNING_TYPE, 2001, L"The studio has not answered for 61 s"},
      {Handle(0), EVENTLOG_ERROR_TYPE, 3000, Widen("No studio at C:\\Студия\\工作室.exe 100%")},
  };
  EXPECT_EQ(rig.calls.reported, expected);
  EXPECT_EQ(rig.calls.registered.size(), 1u);
  EXPECT_EQ(rig.calls.deregistered, std::vector<HANDLE>{Handle(0)});
  EXPECT_TRUE(rig.file.lines.empty());
}

// The Event Log service restarted in the middle of a run (an administrator, or
// the service manager's recovery): the handle from before is refused, with the
// error that the caller of a restarted RPC server gets. The source is
// registered again, the event reported once more through the new handle, and
// the old one deregistered; nothing was lost, so the file says nothing.
TEST(EventLog, AServiceRestartMidRunRegistersAgainAndTheEventIsDelivered) {
  for (const DWORD error : {DWORD{ERROR_INVALID_HANDLE}, DWORD{RPC_S_SERVER_UNAVAILABLE}, DWORD{RPC_S_CALL_FAILED},
                            DWORD{RPC_S_CALL_FAILED_DNE}, DWORD{RPC_S_INVALID_BINDING}, DWORD{RPC_X_SS_IN_NULL_CONTEXT},
                            DWORD{RPC_S_UNKNOWN_IF}}) {
    SCOPED_TRACE(error);
    EventLogRig rig;
    EXPECT_TRUE(rig.Report("before"));
    rig.calls.RestartService(error);
    EXPECT_TRUE(rig.Report("after"));
    EXPECT_TRUE(rig.Report("later"));
    const std::vector<HANDLE> sources = {Handle(0), Handle(1), Handle(1)};
    ASSERT_EQ(rig.calls.reported.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rig.calls.reported[i].source, sources[i]);
    EXPECT_EQ(rig.ReportedTexts(), (std::vector<std::wstring>{L"before", L"after", L"later"}));
    EXPECT_EQ(rig.calls.registered.size(), 2u);
    EXPECT_EQ(rig.calls.deregistered, std::vector<HANDLE>{Handle(0)});
    EXPECT_TRUE(rig.file.lines.empty());
    rig.events.reset();
    EXPECT_EQ(rig.calls.deregistered, (std::vector<HANDLE>{Handle(0), Handle(1)}));
  }
}

// A registration refused, at the start or after the service went down (its
// new registration refused, or its new handle refused as soon as given): the
// events within the minute after are not reported and ask for no registration;
// the first event a minute after is. The file says once that events stopped
// being taken, with the system's reason, and once that they are taken again.
TEST(EventLog, ARefusedRegistrationIsAskedAgainWithTheFirstEventAMinuteLater) {
  enum class Start { kRefused, kServiceDown, kNewHandleRefused };
  const struct {
    Start start;
    DWORD error;
    std::size_t registrations;  // before the minute
    std::vector<HANDLE> deregistered;
  } cases[] = {
      {Start::kRefused, ERROR_ACCESS_DENIED, 1, {}},
      {Start::kRefused, RPC_S_SERVER_UNAVAILABLE, 1, {}},
      {Start::kRefused, ERROR_NOT_ENOUGH_MEMORY, 1, {}},
      {Start::kServiceDown, RPC_S_SERVER_UNAVAILABLE, 2, {Handle(0)}},
      {Start::kNewHandleRefused, RPC_S_SERVER_UNAVAILABLE, 2, {Handle(0), Handle(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.start) << ", error " << c.error);
    EventLogRig rig(c.start == Start::kRefused ? c.error : ERROR_SUCCESS);
    std::vector<std::wstring> delivered;
    if (c.start != Start::kRefused) {
      EXPECT_TRUE(rig.Report("before"));
      delivered.push_back(L"before");
      rig.calls.RestartService(c.error);
      if (c.start == Start::kServiceDown) rig.calls.refuse_registration = c.error;
      if (c.start == Start::kNewHandleRefused) rig.calls.refuse_reports = c.error;
    }
    const std::uint64_t refused_at = rig.now_ms;
    EXPECT_FALSE(rig.Report("lost 1"));
    EXPECT_EQ(rig.file.lines, std::vector<std::string>{StopLine(c.error)});
    // Back within the minute: not asked yet.
    rig.calls.refuse_registration = ERROR_SUCCESS;
    rig.calls.refuse_reports = ERROR_SUCCESS;
    rig.now_ms = refused_at + 30000;
    EXPECT_FALSE(rig.Report("lost 2"));
    rig.now_ms = refused_at + 59999;
    EXPECT_FALSE(rig.Report("lost 3"));
    EXPECT_EQ(rig.calls.registered.size(), c.registrations);
    EXPECT_EQ(rig.calls.deregistered, c.deregistered);
    rig.now_ms = refused_at + 60000;
    EXPECT_TRUE(rig.Report("after a minute"));
    EXPECT_TRUE(rig.Report("then"));
    delivered.insert(delivered.end(), {L"after a minute", L"then"});
    EXPECT_EQ(rig.ReportedTexts(), delivered);
    EXPECT_EQ(rig.calls.registered.size(), c.registrations + 1);
    EXPECT_EQ(rig.file.lines, (std::vector<std::string>{StopLine(c.error),
                                                        "The Windows event log takes events again (3 events not reported)"}));
  }
}

// Refused again at the minute: asked again a minute after that, not sooner.
TEST(EventLog, ARegistrationRefusedAgainWaitsAnotherMinute) {
  EventLogRig rig(ERROR_ACCESS_DENIED);
  rig.now_ms += 60000;
  EXPECT_FALSE(rig.Report("asks and is refused"));
  EXPECT_EQ(rig.calls.registered.size(), 2u);
  rig.calls.refuse_registration = ERROR_SUCCESS;
  rig.now_ms += 59999;
  EXPECT_FALSE(rig.Report("within the minute"));
  EXPECT_EQ(rig.calls.registered.size(), 2u);
  rig.now_ms += 1;
  EXPECT_TRUE(rig.Report("taken"));
  EXPECT_EQ(rig.calls.registered.size(), 3u);
  EXPECT_EQ(rig.file.lines, (std::vector<std::string>{StopLine(ERROR_ACCESS_DENIED),
                                                      "The Windows event log takes events again (2 events not reported)"}));
  rig.events.reset();
  EXPECT_EQ(rig.calls.deregistered, std::vector<HANDLE>{Handle(0)});
}

// A report refused for any other reason (the log full, a text or data too
// large, the service busy or out of memory) skips that event only: the same
// handle takes the next one, with no registration asked.
TEST(EventLog, AnotherRefusalSkipsTheEventWithoutRegisteringAgain) {
  for (const DWORD error : {DWORD{ERROR_LOG_FILE_FULL}, DWORD{ERROR_INVALID_PARAMETER}, DWORD{ERROR_NOT_ENOUGH_MEMORY},
                            DWORD{RPC_S_INVALID_BOUND}, DWORD{RPC_X_BAD_STUB_DATA}, DWORD{RPC_S_SERVER_TOO_BUSY}}) {
    SCOPED_TRACE(error);
    EventLogRig rig;
    rig.calls.refuse_reports = error;
    EXPECT_FALSE(rig.Report("refused"));
    EXPECT_FALSE(rig.Report("refused again"));
    rig.calls.refuse_reports = ERROR_SUCCESS;
    EXPECT_TRUE(rig.Report("taken"));
    ASSERT_EQ(rig.calls.reported.size(), 1u);
    EXPECT_EQ(rig.calls.reported[0].source, Handle(0));
    EXPECT_EQ(rig.calls.reported[0].text, L"taken");
    EXPECT_EQ(rig.calls.registered.size(), 1u);
    EXPECT_TRUE(rig.calls.deregistered.empty());
    EXPECT_EQ(rig.file.lines, (std::vector<std::string>{StopLine(error),
                                                        "The Windows event log takes events again (2 events not reported)"}));
  }
}

// Event Viewer expands "%n", "%%n" and "%{...}" inside the text again: each "%"
// that would begin one reaches ReportEventW as U+FF05.
TEST(EventLog, APercentThatEventViewerWouldExpandIsReportedAsAFullWidthPercent) {
  const struct {
    const char* text;
    const wchar_t* reported;
  } cases[] = {
      {"The shell refused to launch C:\\Studio\\OrvanthStudio.exe: %1 is not a valid Win32 application.",
       L"The shell refused to launch C:\\Studio\\OrvanthStudio.exe: \uFF051 is not a valid Win32 application."},
      {"No studio at C:\\Studio%%5\\a.exe", L"No studio at C:\\Studio\uFF05\uFF055\\a.exe"},
      {"No studio at C:\\100%", L"No studio at C:\\100%"},
      {"No studio at C:\\%Studio%\\a.exe", L"No studio at C:\\%Studio%\\a.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EventLogRig rig;
    EXPECT_TRUE(rig.Report(c.text));
    EXPECT_EQ(rig.ReportedTexts(), std::vector<std::wstring>{c.reported});
  }
}

// What the program puts together: the log file on disk, the event log and the
// reporting log over both. The file has each line as written whatever the
// event log does, and says when the event log refuses events.
TEST(EventLog, TheLogFileHasEveryLineAsWrittenWhetherTheEventLogTakesItOrNot) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    testing::ScratchDir scratch(L"orvanth events");
    const fs::path path = scratch.path() / L"RestartOrvanth.log";
    FixedClock clock;
    LogFile file(path.wstring(), clock);
    FakeEventLogCalls calls;
    calls.refuse_registration = refused ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    win32::EventLog events(calls, file, [] { return std::uint64_t{0}; });
    ReportingLog log(file, events);
    log.Tell(LogEvent::kStarted, "RestartOrvanth started");
    log.Write("Launching C:\\s.exe in C:\\");
    log.Tell(LogEvent::kLaunchRefused, "The shell refused to launch C:\\s.exe: %1 is not a valid Win32 application.");
    log.Tell(LogEvent::kEnded, "Ended: the window was closed");
    const std::string stop = refused ? "2026-12-15 06:00:00  " + StopLine(ERROR_ACCESS_DENIED) + "\r\n" : "";
    EXPECT_EQ(testing::ReadFileUtf8(path),
              "2026-12-15 06:00:00  RestartOrvanth started\r\n" + stop +
                  "2026-12-15 06:00:00  Launching C:\\s.exe in C:\\\r\n"
                  "2026-12-15 06:00:00  The shell refused to launch C:\\s.exe: %1 is not a valid Win32 application.\r\n"
                  "2026-12-15 06:00:00  Ended: the window was closed\r\n");
    std::vector<std::wstring> texts;
    for (const auto& r : calls.reported) texts.push_back(r.text);
    EXPECT_EQ(texts, refused ? std::vector<std::wstring>{}
                             : (std::vector<std::wstring>{
                                   L"RestartOrvanth started",
                                   L"The shell refused to launch C:\\s.exe: \uFF051 is not a valid Win32 application.",
                                   L"Ended: the window was closed"}));
  }
}

// The system's own calls: Wine takes them as Windows does for a source not
// registered on the PC (the Application log), so each report is taken.
TEST(EventLog, TheSystemsCallsTakeAReport) {
  FileLines file;
  win32::EventLog events(win32::SystemEventLogCalls(), file, [] { return std::uint64_t{::GetTickCount64()}; });
  EXPECT_TRUE(events.Report({kEventStarted, EventType::kInformation}, "RestartOrvanth test of the event log %1"));
  EXPECT_TRUE(file.lines.empty());
}

// Every event type the program reports has its event log type.
TEST(EventLog, EachTypeHasTheSystemsType) {
  EXPECT_EQ(win32::EventLogType(EventType::kInformation), EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(win32::EventLogType(EventType::kWarning), EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(win32::EventLogType(EventType::kError), EVENTLOG_ERROR_TYPE);
}

// What Event Viewer does with a registered source: the message of the event's
// ID, from the exe named as EventMessageFile, with the event's text inserted.
// Asked in any language (0: the system's own search, which ends in US English)
// and in US English, which the table is.
class MessageTable : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = ::LoadLibraryExW((testing::BinDir() / L"RestartOrvanth.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe_, nullptr) << win32::ErrorText(::GetLastError());
  }
  void TearDown() override {
    if (exe_) ::FreeLibrary(exe_);
  }
  // The message of `id` with `text` as its insertion string; empty with the
  // system's error in `error` when there is none.
  std::wstring Message(DWORD id, DWORD language, const std::wstring& text, DWORD& error) {
    const DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(text.c_str())};
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, exe_, id,
        language, reinterpret_cast<wchar_t*>(&buffer), 0, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
    error = n ? ERROR_SUCCESS : ::GetLastError();
    std::wstring message = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) ::LocalFree(buffer);
    return message;
  }
  HMODULE exe_ = nullptr;
};

TEST_F(MessageTable, EachReportedIdHasAMessageThatIsTheTextItself) {
  const std::wstring text = Widen("Launched C:\\Студия\\OrvanthStudio.exe 360 times; 100% %2 %%");
  // Every row: each cause's, and each other kind of news'.
  std::vector<LogEvent> kinds;
  for (const CauseRow& row : kCauseRows) kinds.push_back(row.event.kind);
  for (const EventRow& row : kOtherEventRows) kinds.push_back(row.kind);
  int reported_kinds = 0;
  for (const LogEvent kind : kinds) {
    const auto report = EventReportFor(kind);
    ASSERT_TRUE(report.has_value()) << static_cast<int>(kind);
    ++reported_kinds;
    for (const DWORD language : {DWORD{0}, DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}}) {
      SCOPED_TRACE(::testing::Message() << "ID " << report->id << ", language " << language);
      DWORD error = ERROR_SUCCESS;
      EXPECT_EQ(Message(report->id, language, text, error), text);
      EXPECT_EQ(error, DWORD{ERROR_SUCCESS});
    }
  }
  EXPECT_EQ(reported_kinds, 41);
}

// The check above would pass on a module that answers any ID: one the program
// does not report has no message.
TEST_F(MessageTable, AnIdThatIsNotReportedHasNoMessage) {
  DWORD error = ERROR_SUCCESS;
  EXPECT_EQ(Message(999, 0, L"text", error), L"");
  EXPECT_EQ(error, DWORD{ERROR_MR_MID_NOT_FOUND});
}

}  // namespace
}  // namespace orvanth
