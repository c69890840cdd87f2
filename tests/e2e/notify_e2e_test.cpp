// The notifications of the whole program under Wine: the program sends to a web
// server that the test runs on 127.0.0.1 at a free port, and the test reads what
// arrived there, and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http_test_server.h"
#include "platform/moment.h"
#include "platform/win32/text.h"
#include "program_fixture.h"
#include "system_menu.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::Answers;
using testing::HostName;
using testing::HttpRequestSeen;
using testing::LogOf;
using testing::PercentEncoded;
using testing::WaitUntil;
using win32::Narrow;

long long MsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// `text` as the content of a JSON string, for the texts these tests expect:
// quotes and backslashes escaped (they hold no control characters).
std::string JsonContent(const std::string& text) {
  std::string content;
  for (const char c : text) {
    if (c == '"' || c == '\\') content += '\\';
    content += c;
  }
  return content;
}

// The local time's offset from UTC now, as ISO 8601 writes it: "+03:00".
std::string LocalOffsetText() {
  SYSTEMTIME utc, local;
  ::GetSystemTime(&utc);
  ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  auto minutes = [](const SYSTEMTIME& t) {
    return static_cast<long long>(EncodeDate(t.wYear, t.wMonth, t.wDay)) * 1440 + t.wHour * 60 + t.wMinute;
  };
  const long long offset = minutes(local) - minutes(utc);
  char text[8];
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60,
                (offset < 0 ? -offset : offset) % 60);
  return text;
}

// "2026-12-15T03:00:05+03:00" as a moment of local time; none when it is not of that form.
std::optional<Moment> IsoMoment(const std::string& iso) {
  const std::string form = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (iso.size() != form.size()) return std::nullopt;
  for (size_t i = 0; i < form.size(); ++i) {
    const bool fits = form[i] == 'd'   ? iso[i] >= '0' && iso[i] <= '9'
                      : form[i] == '+' ? iso[i] == '+' || iso[i] == '-'
                                       : iso[i] == form[i];
    if (!fits) return std::nullopt;
  }
  auto number = [&](size_t at, size_t n) { return std::stoi(iso.substr(at, n)); };
  return EncodeDate(number(0, 4), number(5, 2), number(8, 2)) +
         EncodeTimeOfDay(number(11, 2), number(14, 2), number(17, 2), 0);
}

// The log's lines that hold `part`, without their date and time.
std::vector<std::string> LogTexts(const std::string& log, const std::string& part) {
  std::vector<std::string> texts;
  for (size_t at = 0; (at = log.find(part, at)) != std::string::npos;) {
    const size_t begin = log.rfind("\r\n", at) == std::string::npos ? 0 : log.rfind("\r\n", at) + 2;
    const size_t end = log.find("\r\n", at);
    const std::string line = log.substr(begin, end - begin);
    texts.push_back(line.substr(std::min(line.size(), line.find("  ") + 2)));
    at = end;
  }
  return texts;
}

// The program sending to `server_`, with the studio running before it starts.
class Notifications : public testing::Program {
 protected:
  // The settings with `notify` as the lines of [Notify] ("Url=...\r\n"), and a
  // restart time that no test comes near.
  void WriteNotifySettings(const std::string& notify) {
    WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)), "[Notify]\r\n" + notify);
  }
  // The program started beside the running studio: its window, once the
  // watchdog has found the studio's, whose process goes to `studio_pid`.
  HWND StartBesideTheStudio(DWORD& studio_pid) {
    StartStudioFirst();
    Start();
    const HWND window = Window();
    studio_pid = TargetPid(5s).value_or(0);
    EXPECT_TRUE(studio_pid) << "no studio";
    EXPECT_TRUE(WaitUntil([&] { return LogHas("  Studio window found: process " + std::to_string(studio_pid)); }, 5s))
        << LogOf(scratch_.path());
    return window;
  }
  bool LogHas(const std::string& part) { return LogOf(scratch_.path()).find(part) != std::string::npos; }
  // How the log names the server's address: its scheme and host, never the path or the query.
  std::string LoggedAddress() { return "http://127.0.0.1:" + std::to_string(server_.Port()) + "/\xE2\x80\xA6"; }
  // The studio launched again after an outside end of `studio_pid`, within
  // `timeout` (5 s: the bound of the other relaunch tests): the new process's id.
  // `meanwhile` runs at each look.
  std::optional<DWORD> RelaunchedAfter(DWORD studio_pid, std::chrono::milliseconds timeout = 5s,
                                       const std::function<void()>& meanwhile = {}) {
    DWORD relaunched = 0;
    WaitUntil(
        [&] {
          if (meanwhile) meanwhile();
          const HWND studio = testing::FindTargetWindow();
          if (studio && testing::WindowOwner(studio) != studio_pid) relaunched = testing::WindowOwner(studio);
          return relaunched != 0;
        },
        timeout);
    return relaunched ? std::optional<DWORD>(relaunched) : std::nullopt;
  }

  testing::HttpTestServer server_;
  const std::string host_ = HostName();
};

// A studio ended from outside is told as its relaunch (event 2000, a warning):
// one POST whose body is the template with each placeholder filled in, JSON-escaped.
TEST_F(Notifications, AnOutsideEndIsPostedAsTheBodyTemplateFilledIn) {
  WriteNotifySettings("Url=" + server_.Url("/hook?k={event}") +
                      "\r\nBody={\"text\":\"{text}\",\"event\":\"{event}\",\"id\":{id},\"level\":\"{level}\","
                      "\"host\":\"{host}\",\"time\":\"{time}\",\"studio\":\"{studio}\"}\r\n");
  DWORD first = 0;
  StartBesideTheStudio(first);
  ASSERT_TRUE(first);
  testing::Pump(1500ms);
  const auto killed_at = std::chrono::steady_clock::now();
  testing::KillAllTargets();
  ASSERT_TRUE(server_.WaitForRequests(1, 10s)) << LogOf(scratch_.path());
  const HttpRequestSeen request = server_.Requests().at(0);
  const long long ms = MsBetween(killed_at, request.at);
  std::printf("event to request: %lld ms (from the kill to the whole request at the server)\n", ms);
  RecordProperty("event_to_request_ms", std::to_string(ms));
  EXPECT_LE(ms, 10000);

  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/hook?k=relaunched");
  ASSERT_TRUE(request.Header("Content-Type"));
  EXPECT_EQ(*request.Header("Content-Type"), "application/json; charset=utf-8");
  // The relaunch's line, as the log has it.
  const std::string text = "Launching " + studio_path_ + " in " + Narrow(studio_.parent_path().wstring()) +
                           "\\, after the studio's process ended";
  ASSERT_TRUE(WaitUntil([&] { return LogHas("  " + text + "\r\n"); }, 5s)) << LogOf(scratch_.path());
  // {time}: the local time of the event, with the offset in force.
  const std::string time_key = "\"time\":\"";
  const size_t time_at = request.body.find(time_key);
  ASSERT_NE(time_at, std::string::npos) << request.body;
  const std::string time = request.body.substr(time_at + time_key.size(), 25);
  const std::optional<Moment> moment = IsoMoment(time);
  ASSERT_TRUE(moment) << time;
  EXPECT_EQ(time.substr(19), LocalOffsetText());
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const Moment local_now = EncodeDate(now.wYear, now.wMonth, now.wDay) +
                           EncodeTimeOfDay(now.wHour, now.wMinute, now.wSecond, 0);
  EXPECT_LE(std::abs(local_now - *moment) * 86400, 15.0) << time;
  // Backslashes doubled in the path, in the text and in {studio} alike.
  EXPECT_EQ(request.body, "{\"text\":\"" + JsonContent(text) +
                              "\",\"event\":\"relaunched\",\"id\":2000,\"level\":\"warning\",\"host\":\"" +
                              JsonContent(host_) + "\",\"time\":\"" + time + "\",\"studio\":\"" +
                              JsonContent(studio_path_) + "\"}");

  // Nothing else: the end itself is a note, and a delivery writes no line.
  testing::Pump(1500ms);
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_FALSE(LogHas("otification")) << LogOf(scratch_.path());
}

// Events told while the server is down wait in order, and go once each, in that
// order, at the first try after it is back (10 s after the refused one). The
// second is the relaunch after a kill: a second kill within those 10 s would
// tell no event, since the watchdog looks for the new studio's window only
// 10 s after its launch, and a studio gone before it was seen is launched
// again as one that showed no window.
TEST_F(Notifications, EventsWhileTheServerIsDownAreDeliveredOnceInOrderWhenItIsBack) {
  WriteNotifySettings("Url=" + server_.Url("/hook") +
                      "\r\nBody={event} {time} {text}\r\nEvents=error,warning,information\r\n");
  server_.Stop();
  DWORD first = 0;
  StartBesideTheStudio(first);
  ASSERT_TRUE(first);
  // The start's own event, refused.
  const std::string refused = "Notifications to " + LoggedAddress() + " are not delivered (no answer: ";
  ASSERT_TRUE(WaitUntil([&] { return LogHas(refused); }, 10s)) << LogOf(scratch_.path());
  const auto refused_at = std::chrono::steady_clock::now();
  testing::Pump(1500ms);
  testing::KillAllTargets();
  ASSERT_TRUE(RelaunchedAfter(first)) << "not started again within about two seconds\n" << LogOf(scratch_.path());
  ASSERT_TRUE(WaitUntil([&] { return LogHas(", after the studio's process ended\r\n"); }, 5s))
      << LogOf(scratch_.path());
  server_.Start();
  ASSERT_TRUE(server_.WaitForRequests(2, 45s)) << LogOf(scratch_.path());
  const long long retried_ms = MsBetween(refused_at, server_.Requests()[0].at);
  std::printf("the first event delivered %lld ms after the test saw its refused try\n", retried_ms);
  RecordProperty("refused_to_delivered_ms", std::to_string(retried_ms));
  testing::Pump(3s);

  const std::vector<HttpRequestSeen> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u) << "an event sent twice";
  const std::string log = LogOf(scratch_.path());
  const std::vector<std::string> started = LogTexts(log, " started; settings file ");
  const std::vector<std::string> launches = LogTexts(log, "  Launching ");
  ASSERT_EQ(started.size(), 1u) << log;
  ASSERT_EQ(launches.size(), 1u) << log;
  const std::vector<std::pair<std::string, std::string>> told = {{"started", started[0]},
                                                                 {"relaunched", launches[0]}};
  std::vector<std::string> times;
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, "/hook");
    ASSERT_TRUE(requests[i].Header("Content-Type"));
    EXPECT_EQ(*requests[i].Header("Content-Type"), "text/plain; charset=utf-8");
    const std::string& body = requests[i].body;
    const size_t space = body.find(' ');
    const size_t second_space = body.find(' ', space + 1);
    ASSERT_NE(second_space, std::string::npos) << body;
    EXPECT_EQ(body.substr(0, space), told[i].first) << "in the order told";
    times.push_back(body.substr(space + 1, second_space - space - 1));
    EXPECT_TRUE(IsoMoment(times.back())) << body;
    EXPECT_EQ(body.substr(second_space + 1), told[i].second);
  }
  // Seconds apart: each request carries its event's own moment, not the send's.
  EXPECT_LT(times[0], times[1]);
  EXPECT_NE(log.find("Notifications to " + LoggedAddress() + " are delivered again, after "), std::string::npos)
      << log;
}

// A server that takes the request and never answers holds up nothing on the
// window's thread: the window answers all along, the studio is launched again at
// once, and the close gives the events waiting its two seconds and names them.
TEST_F(Notifications, AServerThatNeverAnswersHoldsUpNeitherTheWindowNorTheRelaunchNorTheClose) {
  server_.NeverAnswer();
  // Every level: the start's own event keeps the worker waiting from the start on.
  WriteNotifySettings("Url=" + server_.Url("/hook?e={event}") + "\r\nEvents=error,warning,information\r\n");
  DWORD first = 0;
  const HWND window = StartBesideTheStudio(first);
  ASSERT_TRUE(first);
  int silences = 0;
  auto ask = [&] { silences += Answers(window) ? 0 : 1; };
  auto keep_asking = [&](std::chrono::milliseconds time) {
    WaitUntil(
        [&] {
          ask();
          return false;
        },
        time);
  };
  ASSERT_TRUE(WaitUntil(
      [&] {
        ask();
        return !server_.Requests().empty();
      },
      10s));
  EXPECT_EQ(server_.Requests()[0].target, "/hook?e=started");
  keep_asking(1500ms);

  const auto killed_at = std::chrono::steady_clock::now();
  testing::KillAllTargets();
  const std::optional<DWORD> second = RelaunchedAfter(first, 5s, ask);
  ASSERT_TRUE(second) << "not started again within about two seconds\n" << LogOf(scratch_.path());
  const long long relaunch_ms = MsBetween(killed_at, std::chrono::steady_clock::now());
  std::printf("relaunched %lld ms after the kill, the worker waiting on a server that never answers\n", relaunch_ms);
  keep_asking(1s);
  EXPECT_EQ(silences, 0) << "the watchdog's window stopped answering";
  EXPECT_EQ(server_.Requests().size(), 1u) << "a second request while the first waits";

  const auto closed_at = std::chrono::steady_clock::now();
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(::WaitForSingleObject(program_->handle(), 15000), WAIT_OBJECT_0);
  const long long close_ms = MsBetween(closed_at, std::chrono::steady_clock::now());
  std::printf("the close ended the program in %lld ms\n", close_ms);
  RecordProperty("close_ms", std::to_string(close_ms));
  EXPECT_LE(close_ms, 5000);
  const std::string log = LogOf(scratch_.path());
  EXPECT_NE(log.find("  Closing with 3 notifications not sent: started, relaunched, closed\r\n"), std::string::npos)
      << log;
}

// A 404 says the address is wrong: the event is dropped with one line, which
// names the address without its path or query, and never tried again.
TEST_F(Notifications, A404IsDroppedWithOneLineAndNeverTriedAgain) {
  server_.AnswerWith(404);
  WriteNotifySettings("Url=" + server_.Url("/hook/s3cret-path?token=s3cret") + "\r\n");
  DWORD first = 0;
  StartBesideTheStudio(first);
  ASSERT_TRUE(first);
  testing::Pump(1500ms);
  testing::KillAllTargets();
  ASSERT_TRUE(server_.WaitForRequests(1, 10s)) << LogOf(scratch_.path());
  EXPECT_EQ(server_.Requests()[0].method, "GET");
  EXPECT_EQ(server_.Requests()[0].target, "/hook/s3cret-path?token=s3cret");
  const std::string dropped = "  A notification (relaunched) to " + LoggedAddress() +
                              " was dropped (HTTP 404): the address or the body is wrong\r\n";
  ASSERT_TRUE(WaitUntil([&] { return LogHas(dropped); }, 5s)) << LogOf(scratch_.path());
  // Past the first retry a failure that may pass would have, with room to spare.
  testing::Pump(15s);
  EXPECT_EQ(server_.Requests().size(), 1u) << "tried again";
  const std::string log = LogOf(scratch_.path());
  EXPECT_EQ(log.find(dropped), log.rfind(dropped)) << "told more than once\n" << log;
  EXPECT_EQ(LogTexts(log, "otification").size(), 1u) << log;
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the path or the query in the log\n" << log;
}

// The test item sends the event "test" at once, past the Events filter, and the
// box tells what came back; the item's own message returns at once.
TEST_F(Notifications, TheTestItemSendsAtOnceAndShowsTheAnswerInABox) {
  WriteNotifySettings("Url=" + server_.Url("/hook?e={event}&l={level}") + "\r\nBody={text}\r\nEvents=error\r\n");
  DWORD studio = 0;
  const HWND window = StartBesideTheStudio(studio);
  ASSERT_TRUE(studio);
  DWORD_PTR result = 0;
  // The box comes later, from the worker's news: the command itself waits for nothing.
  EXPECT_NE(::SendMessageTimeoutW(window, WM_SYSCOMMAND, kSendTestCommand, 0, SMTO_ABORTIFHUNG, 2000, &result), 0)
      << "the item waited";
  ASSERT_TRUE(server_.WaitForRequests(1, 10s)) << LogOf(scratch_.path());
  const HttpRequestSeen request = server_.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/hook?e=test&l=information");
  ASSERT_TRUE(request.Header("Content-Type"));
  EXPECT_EQ(*request.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(request.body, "Проверочное уведомление RestartOrvanth с " + host_);

  const HWND box = ErrorBox(10s);
  ASSERT_TRUE(box) << LogOf(scratch_.path());
  EXPECT_EQ(testing::TextOf(box), "RestartOrvanth");
  EXPECT_EQ(ErrorText(box), "HTTP 200");
  Dismiss(box);
  EXPECT_TRUE(LogHas("  Test notification to " + LoggedAddress() + ": HTTP 200\r\n")) << LogOf(scratch_.path());
  EXPECT_EQ(server_.Requests().size(), 1u);
  EXPECT_TRUE(Closes(window));
}

// Without Url the item, greyed out in the menu, chosen all the same (a message
// sent to the window) sends nothing and shows nothing, while the worker runs
// for the heartbeat.
TEST_F(Notifications, TheTestItemDoesNothingWithoutAUrl) {
  WriteNotifySettings("HeartbeatUrl=" + server_.Url("/beat") + "\r\n");
  DWORD studio = 0;
  const HWND window = StartBesideTheStudio(studio);
  ASSERT_TRUE(studio);
  ASSERT_TRUE(server_.WaitForRequests(1, 10s)) << "no heartbeat at the window found\n" << LogOf(scratch_.path());
  ::PostMessageW(window, WM_SYSCOMMAND, kSendTestCommand, 0);
  testing::Pump(3s);
  EXPECT_EQ(BoxCount(), 0);
  EXPECT_TRUE(Answers(window));
  const std::vector<HttpRequestSeen> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/beat");
  EXPECT_FALSE(LogHas("Test notification")) << LogOf(scratch_.path());
  EXPECT_TRUE(Closes(window));
}

// A studio left hung (RestartHung=0) stops the beats to HeartbeatUrl: once it
// has not worked for the grace, they go to HeartbeatDownUrl with its state, and
// when it answers again they come back to HeartbeatUrl at once. Nothing ends it.
TEST_F(Notifications, AHungStudioSendsTheBeatsToTheDownAddressUntilItAnswers) {
  WriteNotifySettings("HeartbeatUrl=" + server_.Url("/up?s={status}") + "\r\nHeartbeatDownUrl=" +
                      server_.Url("/down?s={status}&m={state}") + "\r\nHeartbeatMinutes=1\r\n");
  DWORD studio = 0;
  const HWND window = StartBesideTheStudio(studio);
  ASSERT_TRUE(studio);
  ASSERT_TRUE(server_.WaitForRequests(1, 10s)) << "no beat at the window found\n" << LogOf(scratch_.path());
  EXPECT_EQ(server_.Requests().at(0).target, "/up?s=up");
  const HWND studio_window = testing::FindTargetWindow();
  ASSERT_TRUE(studio_window);
  ::PostMessageW(studio_window, ::RegisterWindowMessageW(L"OrvanthStandIn.Hang"), 70000, 0);
  const auto hung_at = std::chrono::steady_clock::now();
  // Found hung within 20 s (a question every 15 s, 5 s without an answer),
  // then 30 s of grace: the down beat within 50 s and a tick or two, with margin.
  auto down_index = [&]() -> std::optional<std::size_t> {
    const std::vector<HttpRequestSeen> requests = server_.Requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].target.starts_with("/down")) return i;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(WaitUntil([&] { return down_index().has_value(); }, 65s)) << LogOf(scratch_.path());
  const long long down_after = MsBetween(hung_at, std::chrono::steady_clock::now());
  std::printf("the down beat came %lld ms after the studio stopped reading its messages\n", down_after);
  EXPECT_GE(down_after, 30000) << "not before the grace";
  const std::vector<HttpRequestSeen> at_down = server_.Requests();
  EXPECT_TRUE(at_down[*down_index()].target.starts_with("/down?s=down&m=hung%3A%20no%20answer%20for%20"))
      << at_down[*down_index()].target;
  EXPECT_TRUE(Answers(window));
  // The hang ends at 70 s: the next beat is up, at once.
  ASSERT_TRUE(WaitUntil([&] { return server_.Requests().back().target == "/up?s=up"; }, 50s))
      << LogOf(scratch_.path());
  const std::vector<HttpRequestSeen> requests = server_.Requests();
  for (std::size_t i = *down_index(); i + 1 < requests.size(); ++i) {
    EXPECT_TRUE(requests[i].target.starts_with("/down")) << "no beat up while it was down: " << requests[i].target;
  }
  EXPECT_TRUE(testing::ProcessAlive(studio)) << "RestartHung=0: left alone";
  EXPECT_FALSE(LogHas("has not answered")) << LogOf(scratch_.path());
  EXPECT_TRUE(Closes(window));
}

// A missing studio file, with the default Events: its opening (an error) goes
// out, and so does its end when the file is back (information, which the
// default leaves out), naming the opening in {opened}.
TEST_F(Notifications, AMissingFileAndItsReturnOpenAndCloseAtTheServer) {
  const std::filesystem::path missing = scratch_.path() / L"later" / L"OrvanthStudio.exe";
  WriteSettings(win32::Narrow(missing.wstring()), TimeText(EncodeTimeOfDay(6, 30, 0, 0)),
                "[Notify]\r\nUrl=" + server_.Url("/e?e={event}&o={opened}&s={status}") + "\r\n");
  Start();
  const HWND window = Window();
  ASSERT_TRUE(server_.WaitForRequests(1, 10s)) << LogOf(scratch_.path());
  EXPECT_EQ(server_.Requests().at(0).target, "/e?e=file-missing&o=&s=down");
  PlaceStudio(missing);
  ASSERT_TRUE(server_.WaitForRequests(2, 25s)) << LogOf(scratch_.path());
  EXPECT_EQ(server_.Requests().at(1).target, "/e?e=trouble-ended&o=file-missing&s=down")
      << "told as the launch is taken, before its window";
  testing::Pump(2s);
  EXPECT_EQ(server_.Requests().size(), 2u) << "nothing else at error,warning";
  EXPECT_TRUE(Closes(window));
  // The close by a person is a warning: it goes out within the close's 2 s.
  ASSERT_TRUE(server_.WaitForRequests(3, 5s)) << LogOf(scratch_.path());
  EXPECT_EQ(server_.Requests().at(2).target, "/e?e=closed&o=&s=down") << "the studio is not watched any more";
}

// A measurement, not a check, run by hand for the figures it prints: a studio
// that crashes 1.5 s and one that crashes 12 s after its window shows, each
// watched for 150 s with notifications of every level to 127.0.0.1: the
// launches, the log's lines and the requests the server got.
TEST_F(Notifications, DISABLED_ACrashingStudioFor150Seconds) {
  for (const wchar_t* crash_ms : {L"1500", L"12000"}) {
    ::SetEnvironmentVariableW(L"ORVANTH_STAND_IN_CRASH_MS", crash_ms);
    const std::size_t requests_before = server_.Requests().size();
    const std::size_t starts_before = testing::ReadStandInLog(studio_.parent_path()).size();
    const std::string log_before = LogOf(scratch_.path());
    WriteNotifySettings("Url=" + server_.Url("/hook?e={event}") + "\r\nEvents=error,warning,information\r\n");
    Start();
    const HWND window = Window();
    testing::Pump(150s);
    EXPECT_TRUE(Closes(window));
    program_.reset();
    testing::KillAllTargets();
    const std::string log = LogOf(scratch_.path()).substr(log_before.size());
    const auto lines = std::count(log.begin(), log.end(), '\n');
    std::printf("crash %ls ms after the window: %zu launches, %ld log lines, %zu requests\n%s\n", crash_ms,
                testing::ReadStandInLog(studio_.parent_path()).size() - starts_before, static_cast<long>(lines),
                server_.Requests().size() - requests_before, log.c_str());
  }
  ::SetEnvironmentVariableW(L"ORVANTH_STAND_IN_CRASH_MS", nullptr);
}

}  // namespace
}  // namespace orvanth
