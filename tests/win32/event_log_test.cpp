// The event log writer through its seam (Wine keeps no event log, and never
// refuses a registration or a report), the system's calls once, and the
// message table that RestartOrvanth.exe carries for the IDs it reports.
#include "restart/win32/event_log.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/text.h"
#include "restart/win32/log_file.h"
#include "test_support.h"

namespace orvanth {
namespace {

namespace fs = std::filesystem;
using win32::Widen;

const HANDLE kSource = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x4242));

// The event log calls, each recorded; the registration or the reports refused
// with a chosen error.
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

  HANDLE RegisterSource(const wchar_t* source, DWORD& error) override {
    registered.push_back(source);
    error = refuse_registration;
    return refuse_registration == ERROR_SUCCESS ? kSource : nullptr;
  }
  DWORD Report(HANDLE source, WORD type, DWORD id, const wchar_t* text) override {
    if (refuse_reports != ERROR_SUCCESS) return refuse_reports;
    reported.push_back({source, type, id, text});
    return ERROR_SUCCESS;
  }
  void DeregisterSource(HANDLE source) override { deregistered.push_back(source); }
};

TEST(EventLog, RegistersOnceReportsEachEventWithItsIdTypeAndTextAndDeregistersAtTheEnd) {
  FakeEventLogCalls calls;
  {
    win32::EventLog events(calls);
    EXPECT_EQ(calls.registered, std::vector<std::wstring>{L"RestartOrvanth"});
    EXPECT_TRUE(events.Report({kEventStarted, EventType::kInformation}, "RestartOrvanth 1.1.0 started"));
    EXPECT_TRUE(events.Report({kEventStudioHung, EventType::kWarning}, "The studio has not answered for 61 s"));
    EXPECT_TRUE(events.Report({kEventFileMissing, EventType::kError}, "No studio at C:\\Студия\\工作室.exe 100%"));
    EXPECT_TRUE(calls.deregistered.empty());
  }
  const std::vector<FakeEventLogCalls::Reported> expected = {
      {kSource, EVENTLOG_INFORMATION_TYPE, 1000, L"RestartOrvanth 1.1.0 started"},
      {kSource, EVENTLOG_WARNING_TYPE, 2001, L"The studio has not answered for 61 s"},
      {kSource, EVENTLOG_ERROR_TYPE, 3000, Widen("No studio at C:\\Студия\\工作室.exe 100%")},
  };
  EXPECT_EQ(calls.reported, expected);
  EXPECT_EQ(calls.registered.size(), 1u);
  EXPECT_EQ(calls.deregistered, std::vector<HANDLE>{kSource});
}

// A registration the system refuses: the program runs on without the event
// log, reports nothing, and has nothing to deregister.
TEST(EventLog, ARefusedRegistrationReportsNothingAndDeregistersNothing) {
  for (const DWORD error : {DWORD{ERROR_ACCESS_DENIED}, DWORD{RPC_S_SERVER_UNAVAILABLE}, DWORD{ERROR_NOT_ENOUGH_MEMORY}}) {
    SCOPED_TRACE(error);
    FakeEventLogCalls calls;
    calls.refuse_registration = error;
    {
      win32::EventLog events(calls);
      EXPECT_FALSE(events.Report({kEventStarted, EventType::kInformation}, "started"));
    }
    EXPECT_TRUE(calls.reported.empty());
    EXPECT_TRUE(calls.deregistered.empty());
  }
}

// A refused report is skipped, and the next event is tried again.
TEST(EventLog, ARefusedReportIsSkippedAndTheNextOneIsTried) {
  for (const DWORD error : {DWORD{ERROR_INVALID_PARAMETER}, DWORD{ERROR_NOT_ENOUGH_MEMORY}, DWORD{RPC_S_INVALID_BOUND},
                            DWORD{RPC_X_BAD_STUB_DATA}, DWORD{ERROR_LOG_FILE_FULL}, DWORD{RPC_S_SERVER_UNAVAILABLE}}) {
    SCOPED_TRACE(error);
    FakeEventLogCalls calls;
    win32::EventLog events(calls);
    calls.refuse_reports = error;
    EXPECT_FALSE(events.Report({kEventNoWindow, EventType::kError}, "refused"));
    calls.refuse_reports = ERROR_SUCCESS;
    EXPECT_TRUE(events.Report({kEventTroubleEnded, EventType::kInformation}, "taken"));
    ASSERT_EQ(calls.reported.size(), 1u);
    EXPECT_EQ(calls.reported[0].text, L"taken");
  }
}

// 2026-12-15 06:00:00.
struct FixedClock : Clock {
  Moment Now() override { return 46371.25; }
  Moment Today() override { return 46371.0; }
};

// What the program puts together: the log file on disk and the event log. The
// file has each line whatever the event log does.
TEST(EventLog, TheLogFileHasEveryLineWhetherTheEventLogTakesItOrNot) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    testing::ScratchDir scratch(L"orvanth events");
    const fs::path path = scratch.path() / L"RestartOrvanth.log";
    FixedClock clock;
    LogFile file(path.wstring(), clock);
    FakeEventLogCalls calls;
    calls.refuse_registration = refused ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    win32::EventLog events(calls);
    ReportingLog log(file, events);
    log.Tell(LogEvent::kStarted, "RestartOrvanth started");
    log.Write("Launching C:\\s.exe in C:\\");
    log.Tell(LogEvent::kEnded, "Ended: the window was closed");
    EXPECT_EQ(testing::ReadFileUtf8(path),
              "2026-12-15 06:00:00  RestartOrvanth started\r\n"
              "2026-12-15 06:00:00  Launching C:\\s.exe in C:\\\r\n"
              "2026-12-15 06:00:00  Ended: the window was closed\r\n");
    EXPECT_EQ(calls.reported.size(), refused ? 0u : 2u);
  }
}

// The system's own calls: Wine takes them as Windows does for a source not
// registered on the PC (the Application log), so each report is taken.
TEST(EventLog, TheSystemsCallsTakeAReport) {
  win32::EventLog events(win32::SystemEventLogCalls());
  EXPECT_TRUE(events.Report({kEventStarted, EventType::kInformation}, "RestartOrvanth test of the event log"));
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
  int reported_kinds = 0;
  for (int k = static_cast<int>(LogEvent::kNote); k <= static_cast<int>(LogEvent::kSettingsNotSaved); ++k) {
    const auto report = EventReportFor(static_cast<LogEvent>(k));
    if (!report) continue;
    ++reported_kinds;
    for (const DWORD language : {DWORD{0}, DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}}) {
      SCOPED_TRACE(::testing::Message() << "ID " << report->id << ", language " << language);
      DWORD error = ERROR_SUCCESS;
      EXPECT_EQ(Message(report->id, language, text, error), text);
      EXPECT_EQ(error, DWORD{ERROR_SUCCESS});
    }
  }
  EXPECT_EQ(reported_kinds, 11);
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
