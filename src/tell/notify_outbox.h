// When notifications go out, and what the log says of them. The outbox holds
// the events to send, in order, and the heartbeat due; the program's worker
// thread takes one request at a time, makes it (tell/win32/web_request) and
// hands back the answer. It is logic only, on a steady clock: it never waits
// and never writes to the log; its lines are collected for the window's thread
// to write. Its owner keeps it under one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tell/event_report.h"
#include "tell/notify.h"
#include "tell/web_request.h"

namespace orvanth {

// At most this many events wait; one more drops the oldest not being sent.
inline constexpr std::size_t kOutboxCapacity = 100;
// An event is tried for this long after it was queued, then dropped.
inline constexpr std::uint64_t kNotifyGiveUpMs = 24ull * 3600 * 1000;

// The wait before the next try after `failures` failed tries in a row (1 and
// up): 10 s, 30 s, 1 min, 5 min, then 15 min each.
std::uint64_t NotifyRetryDelayMs(int failures);

// What an answer means for the event it carried.
enum class AnswerMeaning {
  kDelivered,  // any status below 400 (the system follows redirects itself)
  kTryAgain,   // no answer (refused, timed out, no such name, a certificate refused), 429, 5xx
  kRefused,    // 4xx but 429: the address or the body is wrong, trying again changes nothing
};
AnswerMeaning MeaningOf(const WebAnswer& answer);

// "crashed, relaunched ×2": the events' names in the order each came first,
// with how many times when more than once.
std::string EventKinds(const std::vector<std::string>& events);

// Failed requests to one address, told as the log tells a trouble: a line when
// they begin, at most one an hour with the count while the same failure goes
// on, and a line when requests are delivered again. Another failure (another
// status, another reason) is another trouble; the one before gets a line with
// its count in all when it came more than once.
class NotifyTrouble {
 public:
  enum class Target { kEvents, kHeartbeat };
  explicit NotifyTrouble(Target target) : target_(target) {}

  // A request to `address` failed with `answer` at `now_ms`; `event` names what
  // it carried. Lines for the log are added to `lines`.
  void Failed(std::uint64_t now_ms, const std::string& address, const WebAnswer& answer, const std::string& event,
              std::vector<std::string>& lines);
  // A request was delivered: the trouble, if any, ends with a line.
  void Delivered(std::uint64_t now_ms, std::vector<std::string>& lines);

 private:
  struct Failure {
    std::string address;
    std::string what;  // "HTTP 503", or "no answer: <reason>"
    bool refused = false;
    std::uint64_t began = 0, last_seen = 0, last_told = 0;
    long long times = 1, untold = 0;
  };
  // "Notifications to <address>", "Heartbeats to <address>".
  std::string Many(const Failure& t) const;

  Target target_;
  std::optional<Failure> open_;
};

// What the worker thread is given to do: the request, and the ticket that its
// answer comes back with.
struct NotifyJob {
  std::uint64_t ticket = 0;
  WebRequest request;
};

// The queue of notifications. Events go in order: only the first is sent, and
// the next only once it is delivered or dropped. A failure that may pass (no
// answer, 429, 5xx) is tried again after NotifyRetryDelayMs; the wait belongs
// to the address, so an event that follows a failed one waits the same. An
// event that would be tried again later than 24 hours after it was queued is
// dropped, told in one line with any other so dropped. A 4xx but 429 drops the
// event at once. The heartbeat goes past the queue and is never tried again:
// the next one is due in its time, and a missed one is what the monitor is for.
//
// Threads: the window's thread calls Add, AddHeartbeat, TakeLines, BeginClose
// and CloseLine; the worker calls Next, Done and MsUntilNext. The owner holds
// its lock around each call and never around the request itself.
class NotifyOutbox {
 public:
  explicit NotifyOutbox(MillisecondClock now_ms) : now_ms_(std::move(now_ms)) {}
  NotifyOutbox(const NotifyOutbox&) = delete;
  NotifyOutbox& operator=(const NotifyOutbox&) = delete;

  // Queues an event's notification; with the queue full, the oldest one not
  // being sent is dropped and counted, and the count told at the next delivery.
  void Add(Notification notification);
  // The heartbeat due now: replaces one not taken yet. None after BeginClose.
  void AddHeartbeat(Notification heartbeat);

  // The request to make now: the heartbeat waiting, else the first event when
  // its time has come and nothing is being sent. None: wait MsUntilNext.
  std::optional<NotifyJob> Next();
  // What came of the job with `ticket`.
  void Done(std::uint64_t ticket, const WebAnswer& answer);
  // Milliseconds until Next has a job (0: now); none while there is nothing to
  // wait for (nothing queued, a request being made, or the close's tries over):
  // the worker then waits for Add or the close.
  std::optional<std::uint64_t> MsUntilNext() const;

  // The lines for the log since the last call, in order.
  std::vector<std::string> TakeLines();

  // The program closes: the waiting events are due at once, one try each, in
  // order, until one fails with a failure that may pass (the rest would meet
  // it too); no heartbeat any more.
  void BeginClose();
  // What the close leaves unsent (the events waiting and the one being sent,
  // with the events dropped for a full queue and not told yet):
  // "Closing with 3 notifications not sent: relaunched ×2, crashed"; none when
  // nothing is left.
  std::optional<std::string> CloseLine() const;

  std::size_t Waiting() const { return queue_.size(); }
  // The events dropped since the start: for a full queue, after 24 hours, or
  // refused by the server.
  std::uint64_t Dropped() const { return dropped_total_; }

  // The events for the log since the last call, with their kinds: the
  // notifications not delivered for an hour (kNotifyFailing), and delivered
  // again after that (kNotifyDelivered).
  std::vector<std::pair<LogEvent, std::string>> TakeEvents();

 private:
  struct Entry {
    std::uint64_t ticket = 0;
    std::uint64_t queued_at = 0;
    Notification notification;
  };
  void EventDelivered(std::uint64_t now);
  void EventFailed(std::uint64_t now, const WebAnswer& answer);
  void EventRefused(std::uint64_t now, const WebAnswer& answer);
  // Drops the events that would next be tried past their 24 hours, with a line.
  void DropExpired(const WebAnswer& answer);
  // An event was not delivered at `now`: told once, an hour after the first
  // such since the last delivery.
  void NotDelivered(std::uint64_t now, const std::string& address, const WebAnswer& answer);

  MillisecondClock now_ms_;
  std::deque<Entry> queue_;
  std::optional<Entry> heartbeat_;  // due, not taken yet
  std::uint64_t next_ticket_ = 1;
  std::optional<std::uint64_t> event_in_flight_;
  std::optional<std::uint64_t> heartbeat_in_flight_;
  std::string heartbeat_address_;   // of the heartbeat in flight
  int failures_ = 0;                // failed tries in a row that may pass
  std::uint64_t next_try_at_ = 0;   // the first event is not tried before
  long long dropped_full_ = 0;      // dropped for a full queue, not told yet
  bool closing_ = false;
  bool close_stopped_ = false;      // a try at the close failed: no more
  NotifyTrouble events_trouble_{NotifyTrouble::Target::kEvents};
  NotifyTrouble heartbeat_trouble_{NotifyTrouble::Target::kHeartbeat};
  std::vector<std::string> lines_;
  std::uint64_t dropped_total_ = 0;
  std::optional<std::uint64_t> undelivered_since_;  // the first failure since the last delivery
  bool failing_told_ = false;
  std::vector<std::pair<LogEvent, std::string>> events_;
};

// Notifications not delivered for this long are told as an event of their own.
inline constexpr std::uint64_t kNotifyFailingMs = 3600ull * 1000;

// What a tick's heartbeat is: none, a beat to HeartbeatUrl (the studio works),
// or one to HeartbeatDownUrl (it does not).
enum class Beat { kNone, kUp, kDown };

// A studio that does not work for less than this (a restart's relaunch, a
// window that is slow to answer once) changes no beat: a down beat would wake
// someone for the watchdog's own daily restart.
inline constexpr std::uint64_t kHeartbeatDownGraceMs = 30 * 1000;

// When the heartbeat is due, told at each tick whether the studio works (the
// keeper's StudioWork): a beat every `minutes`, up while the studio works and
// down while it has not worked for kHeartbeatDownGraceMs; at once, out of
// turn, when it turns from one to the other (the first beat is the first up,
// or the first down at the start). A beat due while the studio has not worked
// for less than the grace waits for the grace's end. On a steady clock; a tick
// late by less than a period keeps the beat's time, so the beat does not drift
// by a tick each period.
class HeartbeatRule {
 public:
  HeartbeatRule(unsigned minutes, MillisecondClock now_ms)
      : period_ms_(static_cast<std::uint64_t>(minutes) * 60 * 1000), now_ms_(std::move(now_ms)) {}
  Beat Tick(bool works);

 private:
  std::uint64_t period_ms_;
  MillisecondClock now_ms_;
  Beat last_ = Beat::kNone;                    // the latest beat
  std::uint64_t next_ = 0;                      // when the next one is due, after the latest
  std::optional<std::uint64_t> down_since_;     // the studio has not worked since
};

}  // namespace orvanth
