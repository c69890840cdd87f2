// The notifications' worker on a real thread, with a sender that a test holds
// and answers: the window's thread never waits for a request, events go in
// order, the test goes ahead of them, the heartbeat at its tick, and the close
// gives up on a request under way and names what is left.
#include "tell/win32/notifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "test_support.h"

namespace orvanth::win32 {
namespace {

using namespace std::chrono_literals;

// A server that a test answers: each request recorded, held while the gate is
// shut, then answered with `status`.
struct HeldServer {
  HeldServer() : gate(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~HeldServer() { ::CloseHandle(gate); }
  HANDLE gate;
  std::mutex mutex;
  std::vector<WebRequest> seen;
  int status = 200;

  std::vector<std::string> Urls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> urls;
    for (const WebRequest& r : seen) urls.push_back(r.method + " " + r.url);
    return urls;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size();
  }
};

// The sender keeps the server alive as long as the worker, which may outlive the test's scope.
Notifier::Sender SendTo(const std::shared_ptr<HeldServer>& server) {
  return [server](const WebRequest& request) {
    {
      std::lock_guard<std::mutex> lock(server->mutex);
      server->seen.push_back(request);
    }
    ::WaitForSingleObject(server->gate, INFINITE);
    return WebAnswer{server->status, 0, {}};
  };
}

NotifyOptions EventsTo(const std::string& url) {
  NotifyOptions options;
  options.url = url;
  return options;
}

// The studio's path is read from the window for a notification only when a
// template names {studio}: the read asks the file system, which would cost
// every heartbeat more than the rest of its making.
TEST(Notifier, ReadsTheStudiosPathOnlyForATemplateThatNamesIt) {
  const struct {
    const char* url;
    int reads;
    const char* sent;
  } cases[] = {
      {"http://127.0.0.1:9/e?k={event}", 0, "GET http://127.0.0.1:9/e?k=crashed"},
      {"http://127.0.0.1:9/e?k={event}&s={studio}", 1, "GET http://127.0.0.1:9/e?k=crashed&s=C%3A%5CS.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto server = std::make_shared<HeldServer>();
    Notifier notifier(SendTo(server));
    int reads = 0;
    notifier.Start(EventsTo(c.url), nullptr, 0, [&reads] {
      ++reads;
      return std::string("C:\\S.exe");
    });
    notifier.Notify(LogEvent::kStudioCrashed, "The studio crashed");
    ASSERT_TRUE(testing::WaitUntil([&] { return server->Count() == 1; }, 5s));
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(server->Urls(), std::vector<std::string>{c.sent});
    notifier.Close();
  }
}

TEST(Notifier, EventsGoInOrderFromTheWorkerAndTheWindowsThreadNeverWaits) {
  auto server = std::make_shared<HeldServer>();
  ::ResetEvent(server->gate);
  Notifier notifier(SendTo(server));
  // Told before the start: the start's own event, which Events leaves out by
  // default, and a crash, which goes once the options are read.
  notifier.Notify(LogEvent::kStarted, "RestartOrvanth started");
  notifier.Notify(LogEvent::kStudioCrashed, "The studio crashed");
  notifier.Start(EventsTo("http://127.0.0.1:9/e?k={event}"), nullptr, 0, [] { return std::string("C:\\S.exe"); });
  ASSERT_TRUE(testing::WaitUntil([&] { return server->Count() == 1; }, 5s));
  // The request is held at the server: these return all the same.
  notifier.Notify(LogEvent::kStudioGone, "Launching C:\\S.exe");
  notifier.Notify(LogEvent::kNote, "Studio window found: process 4120");
  notifier.Notify(LogEvent::kStudioHung, "The studio has not answered for 61 s");
  ::SetEvent(server->gate);
  ASSERT_TRUE(testing::WaitUntil([&] { return server->Count() == 3; }, 5s));
  EXPECT_EQ(server->Urls(), (std::vector<std::string>{"GET http://127.0.0.1:9/e?k=crashed",
                                                      "GET http://127.0.0.1:9/e?k=relaunched",
                                                      "GET http://127.0.0.1:9/e?k=hung"}));
  EXPECT_TRUE(notifier.Close().empty()) << "everything was delivered";
}

TEST(Notifier, TheTestGoesAheadOfTheEventsAndItsAnswerComesWithTheNews) {
  auto server = std::make_shared<HeldServer>();
  Notifier off(SendTo(server));
  off.Start({}, nullptr, 0, {});
  EXPECT_FALSE(off.CanTest());
  off.SendTest();

  ::ResetEvent(server->gate);
  Notifier notifier(SendTo(server));
  notifier.Start(EventsTo("http://127.0.0.1:9/t?e={event}&m={text}"), nullptr, 0, {});
  EXPECT_TRUE(notifier.CanTest());
  notifier.Notify(LogEvent::kStudioCrashed, "one");
  ASSERT_TRUE(testing::WaitUntil([&] { return server->Count() == 1; }, 5s));
  notifier.Notify(LogEvent::kStudioCrashed, "two");
  notifier.SendTest();
  ::SetEvent(server->gate);
  ASSERT_TRUE(testing::WaitUntil([&] { return server->Count() == 3; }, 5s));
  const std::vector<std::string> urls = server->Urls();
  EXPECT_EQ(urls[1].substr(0, 35), "GET http://127.0.0.1:9/t?e=test&m=%");
  EXPECT_EQ(urls[2], "GET http://127.0.0.1:9/t?e=crashed&m=two");
  Notifier::News news;
  ASSERT_TRUE(testing::WaitUntil([&] {
    Notifier::News more = notifier.TakeNews();
    news.lines.insert(news.lines.end(), more.lines.begin(), more.lines.end());
    if (more.test_answer) news.test_answer = more.test_answer;
    return news.test_answer.has_value();
  }, 5s));
  EXPECT_EQ(*news.test_answer, "HTTP 200");
  EXPECT_EQ(news.lines, (std::vector<std::string>{"Test notification to http://127.0.0.1:9/…: HTTP 200"}));
  EXPECT_EQ(server->Count(), 3u) << "nothing went twice";
}

TEST(Notifier, TheHeartbeatGoesWhenTheStudioWorksAndNotAgainBeforeItsPeriod) {
  auto server = std::make_shared<HeldServer>();
  Notifier notifier(SendTo(server));
  NotifyOptions options;
  options.heartbeat_url = "http://127.0.0.1:9/beat?s={status}";
  options.heartbeat_down_url = "http://127.0.0.1:9/down?m={state}";
  notifier.Start(options, nullptr, 0, {});
  EXPECT_FALSE(notifier.CanTest()) << "no event address";
  const StudioWork works{WorkReason::kWorks, "works"};
  notifier.StudioWorks(StudioWork{WorkReason::kStarting, "starting"});
  notifier.StudioWorks(works);
  ASSERT_TRUE(testing::WaitUntil([&] { return server->Count() == 1; }, 5s));
  notifier.StudioWorks(works);
  notifier.StudioWorks(StudioWork{WorkReason::kHung, "hung: no answer for 6 s"});  // within the grace
  notifier.Notify(LogEvent::kStudioCrashed, "no address for events");
  testing::Pump(500ms);
  EXPECT_EQ(server->Urls(), (std::vector<std::string>{"GET http://127.0.0.1:9/beat?s=up"}));
}

// A request that does not come back is not waited for past the close's time;
// what is left is named, the one under way among it.
TEST(Notifier, TheCloseGivesUpOnARequestUnderWayAndNamesWhatIsLeft) {
  auto server = std::make_shared<HeldServer>();
  ::ResetEvent(server->gate);
  {
    Notifier notifier(SendTo(server));
    notifier.Start(EventsTo("http://127.0.0.1:9/e"), nullptr, 0, {});
    notifier.Notify(LogEvent::kStudioCrashed, "The studio crashed");
    ASSERT_TRUE(testing::WaitUntil([&] { return server->Count() == 1; }, 5s));
    notifier.Notify(LogEvent::kStudioGone, "Launching C:\\S.exe");
    notifier.Notify(LogEvent::kStudioGone, "Launching C:\\S.exe");
    const auto before = std::chrono::steady_clock::now();
    const std::vector<std::string> lines = notifier.Close(300);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    EXPECT_EQ(lines, (std::vector<std::string>{"Closing with 3 notifications not sent: crashed, relaunched ×2"}));
    notifier.Notify(LogEvent::kStudioCrashed, "after the close");
  }
  // The worker, let go, ends with the request it held; nothing more is sent.
  ::SetEvent(server->gate);
  testing::Pump(300ms);
  EXPECT_EQ(server->Count(), 1u);
}

}  // namespace
}  // namespace orvanth::win32
