#include "tell/notify_outbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanth {
namespace {

constexpr std::uint64_t kSecond = 1000;
constexpr std::uint64_t kMinute = 60 * kSecond;
constexpr std::uint64_t kHour = 60 * kMinute;

const WebAnswer kOk{200, 0, ""};
const WebAnswer kBusy{503, 0, ""};
const WebAnswer kNotFound{404, 0, ""};
const WebAnswer kTimedOut{0, 12002, "The operation timed out"};

// An event's notification as the outbox gets it; its URL names the event, its
// address is what the log may show.
Notification Event(const std::string& name, const std::string& time = "2026-12-15T03:00:05+03:00") {
  Notification n;
  n.event = name;
  n.time = time;
  n.address = "https://ntfy.example/studio";
  n.request = WebRequest{"GET", "https://ntfy.example/studio?token=secret&e=" + name, "", ""};
  return n;
}

// The outbox on a steady count that the test moves, and the worker's part: each
// request made is kept, and answered as the test says.
struct Worker {
  std::uint64_t now = 0;
  NotifyOutbox box{[this] { return now; }};
  std::vector<std::string> sent;  // each request's URL, in order

  // Takes the job due now and answers it; false when none was due.
  bool Answer(const WebAnswer& answer) {
    const std::optional<NotifyJob> job = box.Next();
    if (!job) return false;
    sent.push_back(job->request.url);
    box.Done(job->ticket, answer);
    return true;
  }
  // Moves the count on to the next job and answers it.
  bool WaitAndAnswer(const WebAnswer& answer) {
    const std::optional<std::uint64_t> wait = box.MsUntilNext();
    if (!wait) return false;
    now += *wait;
    return Answer(answer);
  }
};

TEST(NotifyOutbox, AnswersMeanDeliveredTryAgainOrRefused) {
  const struct {
    int status;
    AnswerMeaning meaning;
  } cases[] = {
      {0, AnswerMeaning::kTryAgain},    {100, AnswerMeaning::kDelivered}, {200, AnswerMeaning::kDelivered},
      {204, AnswerMeaning::kDelivered}, {302, AnswerMeaning::kDelivered}, {399, AnswerMeaning::kDelivered},
      {400, AnswerMeaning::kRefused},   {401, AnswerMeaning::kRefused},   {404, AnswerMeaning::kRefused},
      {408, AnswerMeaning::kRefused},   {428, AnswerMeaning::kRefused},   {429, AnswerMeaning::kTryAgain},
      {499, AnswerMeaning::kRefused},   {500, AnswerMeaning::kTryAgain},  {503, AnswerMeaning::kTryAgain},
      {599, AnswerMeaning::kTryAgain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(MeaningOf(WebAnswer{c.status, 0, ""}), c.meaning);
  }
}

// A failure that may pass is tried again after 10 s, 30 s, 1 min, 5 min, then
// every 15 min; the event after it waits its turn, and goes at once after the
// first is delivered. The log hears when the failures begin and when they end.
TEST(NotifyOutbox, TriesAgainOnTheScheduleAndKeepsTheOrder) {
  Worker w;
  w.box.Add(Event("crashed"));
  w.box.Add(Event("relaunched"));
  ASSERT_TRUE(w.Answer(kTimedOut));
  const std::uint64_t waits[] = {10 * kSecond, 30 * kSecond, kMinute, 5 * kMinute, 15 * kMinute, 15 * kMinute};
  for (const std::uint64_t wait : waits) {
    SCOPED_TRACE(wait);
    EXPECT_EQ(w.box.MsUntilNext(), wait);
    w.now += wait - 1;
    EXPECT_FALSE(w.box.Next()) << "not a millisecond early";
    w.now += 1;
    ASSERT_TRUE(w.Answer(w.sent.size() < 3 ? kTimedOut : kBusy));
  }
  // The eighth try of the first event is delivered; the second goes at once.
  w.now += 15 * kMinute;
  ASSERT_TRUE(w.Answer(kOk));
  EXPECT_EQ(w.box.MsUntilNext(), 0u);
  ASSERT_TRUE(w.Answer(kOk));
  EXPECT_FALSE(w.box.MsUntilNext()) << "nothing left to wait for";
  const std::string crashed = "https://ntfy.example/studio?token=secret&e=crashed";
  EXPECT_EQ(w.sent, (std::vector<std::string>{crashed, crashed, crashed, crashed, crashed, crashed, crashed, crashed,
                                               "https://ntfy.example/studio?token=secret&e=relaunched"}));
  EXPECT_EQ(w.box.TakeLines(),
            (std::vector<std::string>{
                "Notifications to https://ntfy.example/studio are not delivered (no answer: The operation timed "
                "out): each is tried again for up to 24 hours",
                "Notifications to https://ntfy.example/studio failed 3 times in all over 40 s (no answer: The "
                "operation timed out)",
                "Notifications to https://ntfy.example/studio are not delivered (HTTP 503): each is tried again for "
                "up to 24 hours",
                "Notifications to https://ntfy.example/studio are delivered again, after 4 failures over 50 min "
                "(HTTP 503)"}));
  EXPECT_TRUE(w.box.TakeLines().empty());
}

// A day of a server that answers 503: tried 100 times, told when it begins and
// once an hour, then dropped with a line at the last try within its 24 hours.
TEST(NotifyOutbox, AnEventIsDroppedWhenItsNextTryWouldBeOutsideItsDay) {
  Worker w;
  w.box.Add(Event("crashed"));
  std::vector<std::uint64_t> told_at;
  std::vector<std::string> lines;
  while (w.WaitAndAnswer(kBusy)) {
    for (std::string& line : w.box.TakeLines()) {
      told_at.push_back(w.now);
      lines.push_back(std::move(line));
    }
  }
  EXPECT_EQ(w.box.Waiting(), 0u);
  EXPECT_EQ(w.sent.size(), 100u);
  // Tries at 0, 10 s, 40 s, 100 s, 400 s, then 15 min apart: the last at
  // 23 h 51 min 40 s, since the next would be 24 h 6 min 40 s after the event.
  EXPECT_EQ(w.now, 85900 * kSecond);
  ASSERT_EQ(lines.size(), 1u + 23u + 1u);
  EXPECT_EQ(lines.front(),
            "Notifications to https://ntfy.example/studio are not delivered (HTTP 503): each is tried again for up to "
            "24 hours");
  EXPECT_EQ(lines[1],
            "Notifications to https://ntfy.example/studio are still not delivered (HTTP 503): 8 times in the last 1 h "
            "6 min");
  EXPECT_EQ(lines[2],
            "Notifications to https://ntfy.example/studio are still not delivered (HTTP 503): 4 times in the last 1 h");
  for (std::size_t i = 2; i + 1 < told_at.size(); ++i) EXPECT_GE(told_at[i] - told_at[i - 1], kHour);
  EXPECT_EQ(lines.back(),
            "A notification (crashed, 2026-12-15T03:00:05+03:00) to https://ntfy.example/studio was dropped after 24 "
            "hours without delivery (HTTP 503)");
  EXPECT_FALSE(w.box.CloseLine()) << "nothing left";
}

// The events queued behind a failing one count their day from when they were
// queued: those whose day is over go with it, in one line, and the rest stay.
TEST(NotifyOutbox, EventsWaitingBehindAreDroppedWithTheFirstWhenTheirDayIsOver) {
  Worker w;
  w.box.Add(Event("crashed"));
  w.box.Add(Event("relaunched"));
  w.box.Add(Event("relaunched"));
  ASSERT_TRUE(w.Answer(kTimedOut));
  w.now = 12 * kHour;
  w.box.Add(Event("hung", "2026-12-15T15:00:00+03:00"));
  while (w.box.Waiting() == 4) ASSERT_TRUE(w.WaitAndAnswer(kTimedOut));
  EXPECT_EQ(w.box.Waiting(), 1u);
  EXPECT_EQ(w.box.TakeLines().back(),
            "3 notifications to https://ntfy.example/studio were dropped after 24 hours without delivery (no answer: "
            "The operation timed out): crashed, relaunched \xC3\x97" "2");
  // The one left goes at the next try, not at once: the server still fails.
  EXPECT_EQ(w.box.MsUntilNext(), 15 * kMinute);
  ASSERT_TRUE(w.WaitAndAnswer(kOk));
  EXPECT_EQ(w.sent.back(), "https://ntfy.example/studio?token=secret&e=hung");
}

// A 4xx but 429 says the address or the body is wrong: the event is dropped at
// once, never tried again, and the next one goes at once. The same answer again
// within the hour adds no line.
TEST(NotifyOutbox, AnAnswerOf4xxDropsTheEventAtOnceWithOneLine) {
  Worker w;
  w.box.Add(Event("crashed"));
  w.box.Add(Event("relaunched"));
  w.box.Add(Event("hung"));
  ASSERT_TRUE(w.Answer(kNotFound));
  EXPECT_EQ(w.box.MsUntilNext(), 0u);
  w.now += 2 * kSecond;
  ASSERT_TRUE(w.Answer(kNotFound));
  w.now += 3 * kSecond;
  ASSERT_TRUE(w.Answer(kOk));
  EXPECT_EQ(w.sent.size(), 3u) << "each tried once";
  const std::vector<std::string> lines = w.box.TakeLines();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "A notification (crashed) to https://ntfy.example/studio was dropped (HTTP 404): the address or "
                       "the body is wrong",
                       "Notifications to https://ntfy.example/studio are delivered again, after 2 failures over 5 s "
                       "(HTTP 404)"}));
  for (const std::string& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  // An hour later, another 404 is told again.
  w.box.Add(Event("crashed"));
  w.box.Add(Event("crashed"));
  ASSERT_TRUE(w.Answer(kNotFound));
  w.now += kHour;
  ASSERT_TRUE(w.Answer(kNotFound));
  EXPECT_EQ(w.box.TakeLines(),
            (std::vector<std::string>{"A notification (crashed) to https://ntfy.example/studio was dropped (HTTP 404): "
                                      "the address or the body is wrong",
                                      "Notifications to https://ntfy.example/studio are still dropped (HTTP 404): once "
                                      "in the last 1 h"}));
}

// At most 100 wait: one more drops the oldest, never the one being sent; the
// next delivery tells how many went.
TEST(NotifyOutbox, TheQueueKeepsTheLatest100AndTellsHowManyWereDropped) {
  for (const bool first_in_flight : {false, true}) {
    SCOPED_TRACE(first_in_flight);
    Worker w;
    std::optional<NotifyJob> job;
    if (first_in_flight) {
      w.box.Add(Event("e1"));
      job = w.box.Next();
      ASSERT_TRUE(job);
    }
    for (int i = first_in_flight ? 2 : 1; i <= 105; ++i) w.box.Add(Event("e" + std::to_string(i)));
    EXPECT_EQ(w.box.Waiting(), 100u);
    if (job) w.box.Done(job->ticket, kOk);
    while (w.Answer(kOk)) {
    }
    const std::vector<std::string> lines = w.box.TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "5 notifications were dropped unsent: more than 100 were waiting");
    const std::size_t after = first_in_flight ? 1 : 0;
    ASSERT_EQ(w.sent.size(), 100u - after);
    // The oldest kept: e7 after e1 in flight, e6 without.
    EXPECT_EQ(w.sent[0], std::string("https://ntfy.example/studio?token=secret&e=") + (first_in_flight ? "e7" : "e6"));
    EXPECT_EQ(w.sent.back(), "https://ntfy.example/studio?token=secret&e=e105");
  }
}

// The heartbeat goes past a failing event, is not tried again, and a newer one
// replaces one not yet taken.
TEST(NotifyOutbox, TheHeartbeatGoesPastTheQueueAndIsNeverTriedAgain) {
  Worker w;
  w.box.Add(Event("crashed"));
  ASSERT_TRUE(w.Answer(kBusy));
  ASSERT_EQ(w.box.MsUntilNext(), 10 * kSecond);
  Notification beat = Event("heartbeat");
  beat.address = "https://hc.example/ping";
  beat.request.url = "https://hc.example/ping/1";
  w.box.AddHeartbeat(beat);
  beat.request.url = "https://hc.example/ping/2";
  w.box.AddHeartbeat(beat);
  EXPECT_EQ(w.box.MsUntilNext(), 0u);
  ASSERT_TRUE(w.Answer(kTimedOut));
  EXPECT_EQ(w.sent.back(), "https://hc.example/ping/2");
  EXPECT_EQ(w.box.MsUntilNext(), 10 * kSecond) << "the heartbeat is not tried again";
  w.box.AddHeartbeat(beat);
  ASSERT_TRUE(w.Answer(kOk));
  EXPECT_EQ(w.box.Waiting(), 1u);
  EXPECT_EQ(w.box.TakeLines(),
            (std::vector<std::string>{
                "Notifications to https://ntfy.example/studio are not delivered (HTTP 503): each is tried again for "
                "up to 24 hours",
                "A heartbeat to https://hc.example/ping was not delivered (no answer: The operation timed out)",
                "Heartbeats to https://hc.example/ping are delivered again, after 1 failure (no answer: The operation "
                "timed out)"}));
  // An answer for a ticket that is not out changes nothing.
  w.box.Done(12345, kOk);
  EXPECT_EQ(w.box.Waiting(), 1u);
}

// At the close each waiting event is tried at once, in order, until one fails
// with a failure that may pass; what is left is named in one line.
TEST(NotifyOutbox, TheCloseTriesTheWaitingOnceEachAndNamesWhatIsLeft) {
  Worker w;
  for (const char* name : {"crashed", "hung", "relaunched", "crashed", "relaunched", "ended"}) w.box.Add(Event(name));
  ASSERT_TRUE(w.Answer(kBusy));
  ASSERT_TRUE(w.WaitAndAnswer(kBusy));
  ASSERT_EQ(w.box.MsUntilNext(), 30 * kSecond);
  w.box.BeginClose();
  w.box.AddHeartbeat(Event("heartbeat"));
  EXPECT_EQ(w.box.MsUntilNext(), 0u) << "due at once, the heartbeat not taken";
  ASSERT_TRUE(w.Answer(kOk));                // crashed
  ASSERT_TRUE(w.Answer(kNotFound));          // hung: dropped, the next goes on
  ASSERT_TRUE(w.Answer(kTimedOut));          // relaunched: the server is gone
  EXPECT_FALSE(w.box.MsUntilNext());
  EXPECT_FALSE(w.box.Next());
  EXPECT_EQ(w.sent.size(), 5u);
  EXPECT_EQ(w.box.CloseLine(), "Closing with 4 notifications not sent: relaunched \xC3\x97" "2, crashed, ended");

  // The one being sent when the close's time is up counts as not sent.
  Worker busy;
  busy.box.Add(Event("crashed"));
  busy.box.BeginClose();
  ASSERT_TRUE(busy.box.Next());
  EXPECT_EQ(busy.box.CloseLine(), "Closing with 1 notification not sent: crashed");
}

// Notifications undelivered for an hour are an event of their own, told once
// (2007), and so is their delivery after it (1023); a shorter failure tells
// neither. Every event dropped counts.
TEST(NotifyOutbox, AnHourWithoutDeliveryIsToldOnceAndItsEndToo) {
  Worker w;
  w.box.Add(Event("crashed"));
  ASSERT_TRUE(w.Answer(kBusy));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.WaitAndAnswer(kBusy));  // 10 s, 30 s, 1 min
  ASSERT_TRUE(w.WaitAndAnswer(kOk));
  EXPECT_TRUE(w.box.TakeEvents().empty()) << "a few minutes tell no event";

  w.box.Add(Event("hung"));
  w.box.Add(Event("relaunched"));
  ASSERT_TRUE(w.Answer(kTimedOut));
  while (w.now < 61 * kMinute) ASSERT_TRUE(w.WaitAndAnswer(kBusy));
  std::vector<std::pair<LogEvent, std::string>> events = w.box.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, LogEvent::kNotifyFailing);
  EXPECT_EQ(events[0].second.rfind("Notifications to https://ntfy.example/studio have not been delivered for 1 h", 0),
            0u)
      << events[0].second;
  EXPECT_NE(events[0].second.find("(HTTP 503): 2 waiting"), std::string::npos) << events[0].second;
  ASSERT_TRUE(w.WaitAndAnswer(kBusy));
  EXPECT_TRUE(w.box.TakeEvents().empty()) << "once";
  ASSERT_TRUE(w.WaitAndAnswer(kOk));
  events = w.box.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, LogEvent::kNotifyDelivered);
  EXPECT_EQ(events[0].second.rfind("Notifications to https://ntfy.example/studio are delivered again, after 1 h", 0),
            0u)
      << events[0].second;
  EXPECT_EQ(w.box.Dropped(), 0u);
  ASSERT_TRUE(w.Answer(kNotFound));
  EXPECT_EQ(w.box.Dropped(), 1u) << "a 4xx drops the event";
}

TEST(NotifyOutbox, KindsAreNamedInTheOrderTheyCameWithTheirCounts) {
  EXPECT_EQ(EventKinds({}), "");
  EXPECT_EQ(EventKinds({"crashed"}), "crashed");
  EXPECT_EQ(EventKinds({"relaunched", "crashed", "relaunched", "relaunched"}),
            "relaunched \xC3\x97" "3, crashed");
}

// The heartbeat's rule over ticks: up at the first tick that works, then every
// period while it works; down once the studio has not worked for the grace,
// then every period; each turn at once; a short stop (a restart's relaunch)
// changes nothing, and a beat due in it waits for its end.
TEST(HeartbeatRule, UpWhileItWorksDownAfterTheGraceEachTurnAtOnce) {
  std::uint64_t now = 0;
  HeartbeatRule rule(5, [&] { return now; });
  constexpr Beat _ = Beat::kNone, U = Beat::kUp, D = Beat::kDown;
  const struct {
    std::uint64_t second;
    bool works;
    Beat beat;
  } ticks[] = {
      {0, false, _},    {10, false, _},   {20, true, U},    {21, true, _},    {319, true, _},
      {320, true, U},   {321, true, _},   {621, true, U},   // a tick a second late
      {920, true, U},                                       // the beat keeps its time
      {1000, false, _}, {1029, false, _},                   // within the grace: nothing
      {1030, false, D},                                     // past it: down at once
      {1031, false, _}, {1329, false, _}, {1330, false, D}, // down every period
      {1400, true, U},                                      // back: up at once
      {1690, false, _}, {1700, false, _},                   // a beat due in a short stop waits...
      {1705, true, U},                                      // ...for its end
      {2005, true, U},
      {5000, true, U},                                      // after a sleep
      {5299, true, _},  {5300, true, U},
  };
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.second);
    now = t.second * kSecond;
    EXPECT_EQ(rule.Tick(t.works), t.beat);
  }
}

// A studio that never works from the start (its file missing) is told down
// once the grace has passed, and then every period.
TEST(HeartbeatRule, AStudioDownFromTheStartIsToldDown) {
  std::uint64_t now = 0;
  HeartbeatRule rule(1, [&] { return now; });
  EXPECT_EQ(rule.Tick(false), Beat::kNone);
  now = 29 * kSecond;
  EXPECT_EQ(rule.Tick(false), Beat::kNone);
  now = 30 * kSecond;
  EXPECT_EQ(rule.Tick(false), Beat::kDown);
  now = 89 * kSecond;
  EXPECT_EQ(rule.Tick(false), Beat::kNone);
  now = 90 * kSecond;
  EXPECT_EQ(rule.Tick(false), Beat::kDown);
}

}  // namespace
}  // namespace orvanth
