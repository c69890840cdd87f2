/*
 * Drives delivery of queued notifications and decides when a heartbeat is due. Add appends an
 * event, Next lends out one request under a ticket, and Done matches the answer to that ticket and
 * routes it by MeaningOf to EventDelivered, EventFailed or EventRefused. Those settle the queue,
 * the shared retry time and the failure count, while a NotifyTrouble for each kind of request
 * turns repeated failures into few log lines. Text gathers in lines_ and events_ until it is
 * taken. HeartbeatRule stands apart: its Tick returns which beat to send and touches no outbox
 * state.
 */
#include "tell/notify_outbox.h"

#include <algorithm>

namespace orvanth {
namespace {

constexpr std::uint64_t kHourMs = 3600 * 1000;

// "40 s", "5 min", "1 h", "2 h 5 min".
std::string Span(std::uint64_t ms) {
  // Each division rounds down, so 119,000 ms reads "1 min" and 4,000,000 ms (4000 s, 66 whole
  // minutes) reads "1 h 6 min".
  const std::uint64_t seconds = ms / 1000;
  if (seconds < 60) return std::to_string(seconds) + " s";
  const std::uint64_t minutes = seconds / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  std::string span = std::to_string(minutes / 60) + " h";
  if (minutes % 60 != 0) span += " " + std::to_string(minutes % 60) + " min";
  return span;
}

// "HTTP 503", "no answer: <the system's reason>".
std::string What(const WebAnswer& answer) {
  return answer.status > 0 ? AnswerText(answer) : "no answer: " + AnswerText(answer);
}

std::string Notifications(std::size_t count) {
  return count == 1 ? "1 notification" : std::to_string(count) + " notifications";
}

}  // namespace

std::uint64_t NotifyRetryDelayMs(int failures) {
  static constexpr std::uint64_t kFirstDelays[] = {10 * 1000, 30 * 1000, 60 * 1000, 5 * 60 * 1000};
  // The count is one-based and the table zero-based: 1 failure takes entry 0 (10 s), 4 take entry
  // 3 (5 min), 5 or more fall through to 15 min. The range test keeps the index inside the table.
  if (failures >= 1 && failures <= 4) return kFirstDelays[failures - 1];
  return failures < 1 ? 0 : 15 * 60 * 1000;
}

AnswerMeaning MeaningOf(const WebAnswer& answer) {
  // Must come before the 4xx test below, which would otherwise claim 429 as refused.
  if (answer.status <= 0 || answer.status == 429 || answer.status >= 500) return AnswerMeaning::kTryAgain;
  if (answer.status >= 400) return AnswerMeaning::kRefused;
  return AnswerMeaning::kDelivered;
}

std::string EventKinds(const std::vector<std::string>& events) {
  std::vector<std::pair<std::string, long long>> counts;
  for (const std::string& event : events) {
    // A linear search over a vector keeps the kinds in first-come order, which a sorted map would
    // lose.
    const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == event; });
    if (it == counts.end()) {
      counts.emplace_back(event, 1);
    } else {
      ++it->second;
    }
  }
  std::string kinds;
  for (const auto& [event, count] : counts) {
    if (!kinds.empty()) kinds += ", ";
    kinds += event;
    if (count > 1) kinds += " \xC3\x97" + std::to_string(count);  // U+00D7 MULTIPLICATION SIGN
  }
  return kinds;
}

std::string NotifyTrouble::Many(const Failure& t) const {
  return (target_ == Target::kEvents ? "Notifications to " : "Heartbeats to ") + t.address;
}

void NotifyTrouble::Failed(std::uint64_t now_ms, const std::string& address, const WebAnswer& answer,
                           const std::string& event, std::vector<std::string>& lines) {
  const std::string what = What(answer);
  // The text is part of the trouble's identity: going from "HTTP 503" to a timeout at the same
  // address does not match here and opens a new trouble.
  if (open_ && open_->address == address && open_->what == what) {
    Failure& t = *open_;
    ++t.times;
    ++t.untold;
    t.last_seen = now_ms;
    // Quiet hour: the failure is already counted in untold, so the next line includes it. With
    // tries failing at 0, 10, 40, 100, 400, 1300, 2200, 3100 and 4000 s, the last is the first
    // past the hour and tells 8 times in 1 h 6 min.
    if (now_ms - t.last_told < kHourMs) return;
    lines.push_back(Many(t) + (t.refused ? " are still dropped (" : " are still not delivered (") + what +
                    "): " + TimesText(t.untold) + " in the last " + Span(now_ms - t.last_told));
    t.untold = 0;
    t.last_told = now_ms;
    return;
  }
  // A trouble seen once was fully told by its opening line, so it gets no summary. This has to run
  // before open_ is overwritten below, since t refers into it.
  if (open_ && open_->times > 1) {
    // Another failure follows: the one before, with its count in all.
    const Failure& t = *open_;
    lines.push_back(Many(t) + " failed " + TimesText(t.times) + " in all over " + Span(t.last_seen - t.began) + " (" +
                    t.what + ")");
  }
  const bool refused = MeaningOf(answer) == AnswerMeaning::kRefused;
  // All three times start at now. The count starts at 1 but untold at 0, because the opening line
  // pushed below already tells this failure.
  open_ = Failure{address, what, refused, now_ms, now_ms, now_ms, 1, 0};
  if (target_ == Target::kHeartbeat) {
    lines.push_back("A heartbeat to " + address + " was not delivered (" + what + ")");
  } else if (refused) {
    lines.push_back("A notification (" + event + ") to " + address + " was dropped (" + what +
                    "): the address or the body is wrong");
  } else {
    lines.push_back("Notifications to " + address + " are not delivered (" + what +
                    "): each is tried again for up to 24 hours");
  }
}

// Ends the open trouble, or stays silent when there is none. The span runs from the first failure
// to this delivery, and open_ is reset last because t refers into it.
void NotifyTrouble::Delivered(std::uint64_t now_ms, std::vector<std::string>& lines) {
  if (!open_) return;
  const Failure& t = *open_;
  std::string line = Many(t) + " are delivered again, after ";
  line += t.times == 1 ? "1 failure" : std::to_string(t.times) + " failures over " + Span(now_ms - t.began);
  lines.push_back(line + " (" + t.what + ")");
  open_.reset();
}

void NotifyOutbox::Add(Notification notification) {
  if (queue_.size() >= kOutboxCapacity) {
    // The oldest that is not being sent: its answer is still to come.
    auto oldest = queue_.begin();
    // Only the front event is ever in flight, so stepping over one entry is enough. Erasing it
    // would leave Done without the entry its ticket belongs to.
    if (event_in_flight_ && oldest->ticket == *event_in_flight_) ++oldest;
    if (oldest != queue_.end()) {
      queue_.erase(oldest);
      ++dropped_full_;
      ++dropped_total_;
    }
  }
  queue_.push_back(Entry{next_ticket_++, now_ms_(), std::move(notification)});
}

void NotifyOutbox::AddHeartbeat(Notification heartbeat) {
  if (closing_) return;
  // Overwriting the slot discards a beat not yet taken; its ticket was never handed out, so no
  // answer can arrive for it.
  heartbeat_ = Entry{next_ticket_++, now_ms_(), std::move(heartbeat)};
}

std::optional<NotifyJob> NotifyOutbox::Next() {
  // One request at a time across both kinds: a heartbeat in flight holds back events, and the
  // reverse.
  if (event_in_flight_ || heartbeat_in_flight_) return std::nullopt;
  if (heartbeat_) {
    // Emptying the slot lets a newer heartbeat wait there while this one is being sent. The entry
    // is gone by the time Done runs, so its address is kept in heartbeat_address_.
    const Entry beat = *std::exchange(heartbeat_, std::nullopt);
    heartbeat_in_flight_ = beat.ticket;
    heartbeat_address_ = beat.notification.address;
    return NotifyJob{beat.ticket, beat.notification.request};
  }
  const std::optional<std::uint64_t> wait = MsUntilNext();
  if (!wait || *wait > 0) return std::nullopt;
  // The event stays at the front while it is sent, so a failure can retry it in place and
  // CloseLine still counts it.
  const Entry& head = queue_.front();
  event_in_flight_ = head.ticket;
  return NotifyJob{head.ticket, head.notification.request};
}

std::optional<std::uint64_t> NotifyOutbox::MsUntilNext() const {
  if (event_in_flight_ || heartbeat_in_flight_) return std::nullopt;
  if (heartbeat_) return 0;
  // close_stopped_ has to be tested before closing_, or the close would go on retrying at once
  // after a failure.
  if (queue_.empty() || close_stopped_) return std::nullopt;
  if (closing_) return 0;
  const std::uint64_t now = now_ms_();
  // The times are unsigned, so a retry time already past must give 0 rather than wrap to a huge
  // wait.
  return next_try_at_ > now ? next_try_at_ - now : 0;
}

void NotifyOutbox::Done(std::uint64_t ticket, const WebAnswer& answer) {
  const std::uint64_t now = now_ms_();
  // An empty optional never equals a ticket, so an answer matching neither request in flight falls
  // through and changes nothing.
  if (heartbeat_in_flight_ == ticket) {
    heartbeat_in_flight_.reset();
    if (MeaningOf(answer) == AnswerMeaning::kDelivered) {
      heartbeat_trouble_.Delivered(now, lines_);
    } else {
      heartbeat_trouble_.Failed(now, heartbeat_address_, answer, kHeartbeatEventName, lines_);
    }
    return;
  }
  if (event_in_flight_ != ticket) return;
  event_in_flight_.reset();
  if (queue_.empty() || queue_.front().ticket != ticket) return;  // never: the one sent is never dropped
  switch (MeaningOf(answer)) {
    case AnswerMeaning::kDelivered:
      EventDelivered(now);
      break;
    case AnswerMeaning::kTryAgain:
      EventFailed(now, answer);
      break;
    case AnswerMeaning::kRefused:
      EventRefused(now, answer);
      break;
  }
}

void NotifyOutbox::EventDelivered(std::uint64_t now) {
  // Copied because pop_front destroys the entry while the address is still needed for the event
  // text.
  const std::string address = queue_.front().notification.address;
  queue_.pop_front();
  failures_ = 0;
  next_try_at_ = now;
  events_trouble_.Delivered(now, lines_);
  // failing_told_ is set only after undelivered_since_ has a value, and both are cleared together
  // below, so the dereference here holds a value.
  if (failing_told_) {
    events_.push_back({LogEvent::kNotifyDelivered, "Notifications to " + address +
                                                       " are delivered again, after " +
                                                       Span(now - *undelivered_since_) + " without delivery"});
  }
  undelivered_since_.reset();
  failing_told_ = false;
  if (dropped_full_ > 0) {
    lines_.push_back(Notifications(static_cast<std::size_t>(dropped_full_)) +
                     (dropped_full_ == 1 ? " was" : " were") + " dropped unsent: more than " +
                     std::to_string(kOutboxCapacity) + " were waiting");
    dropped_full_ = 0;
  }
}

void NotifyOutbox::EventFailed(std::uint64_t now, const WebAnswer& answer) {
  const Notification& head = queue_.front().notification;
  events_trouble_.Failed(now, head.address, answer, head.event, lines_);
  NotDelivered(now, head.address, answer);
  // Counted before the delay is looked up, so the first failure waits 10 s. next_try_at_ must be
  // set before DropExpired, which compares it with each event's age. The head reference is not
  // used after that call, which may pop the entry.
  ++failures_;
  next_try_at_ = now + NotifyRetryDelayMs(failures_);
  // At the close, the events after it would meet the same failure.
  if (closing_) close_stopped_ = true;
  DropExpired(answer);
}

void NotifyOutbox::EventRefused(std::uint64_t now, const WebAnswer& answer) {
  // Moved out before the pop, since the address and event name are still needed for the log.
  // NotDelivered therefore reports a waiting count without this event.
  const Entry head = std::move(queue_.front());
  queue_.pop_front();
  events_trouble_.Failed(now, head.notification.address, answer, head.notification.event, lines_);
  ++dropped_total_;
  NotDelivered(now, head.notification.address, answer);
  // The server answered: the next event need not wait.
  failures_ = 0;
  next_try_at_ = now;
}

void NotifyOutbox::DropExpired(const WebAnswer& answer) {
  // Queued in order, so the expired ones come first.
  std::vector<std::string> events;
  std::string address, first_time;
  // Judges the coming try, not the present time. For an event queued at 0, a failure at 85,000 s
  // sets the next try at 85,900 s, within 86,400 s, and it stays; the failure then gives 86,800 s
  // and it is dropped. failures_ is left alone, so the events that remain keep the same wait.
  while (!queue_.empty() && next_try_at_ > queue_.front().queued_at + kNotifyGiveUpMs) {
    if (events.empty()) {
      address = queue_.front().notification.address;
      first_time = queue_.front().notification.time;
    }
    events.push_back(queue_.front().notification.event);
    queue_.pop_front();
    ++dropped_total_;
  }
  if (events.empty()) return;
  const std::string after = " after 24 hours without delivery (" + What(answer) + ")";
  if (events.size() == 1) {
    lines_.push_back("A notification (" + events.front() + ", " + first_time + ") to " + address + " was dropped" +
                     after);
  } else {
    lines_.push_back(Notifications(events.size()) + " to " + address + " were dropped" + after + ": " +
                     EventKinds(events));
  }
}

std::vector<std::string> NotifyOutbox::TakeLines() { return std::exchange(lines_, {}); }

std::vector<std::pair<LogEvent, std::string>> NotifyOutbox::TakeEvents() { return std::exchange(events_, {}); }

void NotifyOutbox::NotDelivered(std::uint64_t now, const std::string& address, const WebAnswer& answer) {
  // Only a delivery clears this start, so the hour runs on through changes of reason and through
  // refused events, unlike a trouble in NotifyTrouble.
  if (!undelivered_since_) undelivered_since_ = now;
  if (failing_told_ || now - *undelivered_since_ < kNotifyFailingMs) return;
  failing_told_ = true;
  events_.push_back({LogEvent::kNotifyFailing, "Notifications to " + address + " have not been delivered for " +
                                                   Span(now - *undelivered_since_) + " (" + What(answer) + "): " +
                                                   std::to_string(queue_.size()) + " waiting"});
}

// Drops the heartbeat waiting but leaves a request in flight alone: Next still gives nothing until
// Done reports on it.
void NotifyOutbox::BeginClose() {
  closing_ = true;
  heartbeat_.reset();
}

std::optional<std::string> NotifyOutbox::CloseLine() const {
  if (queue_.empty() && dropped_full_ == 0) return std::nullopt;
  std::vector<std::string> events;
  for (const Entry& e : queue_) events.push_back(e.notification.event);
  std::string line = "Closing with " + Notifications(events.size()) + " not sent";
  if (!events.empty()) line += ": " + EventKinds(events);
  if (dropped_full_ > 0) {
    line += "; " + std::to_string(dropped_full_) + " more dropped before, when more than " +
            std::to_string(kOutboxCapacity) + " were waiting";
  }
  return line;
}

Beat HeartbeatRule::Tick(bool works) {
  const std::uint64_t now = now_ms_();
  Beat beat = Beat::kUp;
  if (works) {
    down_since_.reset();
  } else {
    // The grace counts from the first tick that saw the studio down, not from the moment it
    // stopped.
    if (!down_since_) down_since_ = now;
    // Returns before last_ and next_ are touched, so a beat falling due within the grace stays
    // due. If it was due at 1700 s and the studio works again at 1705 s, the up beat goes out
    // then.
    if (now - *down_since_ < kHeartbeatDownGraceMs) return Beat::kNone;
    beat = Beat::kDown;
  }
  // last_ starts as kNone, which beat cannot be here, so the first beat always counts as a turn.
  if (beat != last_) {
    // Turned (or the first): at once, and the period begins again.
    last_ = beat;
    next_ = now + period_ms_;
    return beat;
  }
  // With a 300 s period and a beat due at 620 s, a tick at 621 s sets the next to 920 s, not 921
  // s. With one due at 2300 s, a tick at 5000 s is over a period late and sets 5300 s, so missed
  // beats are not sent in a burst.
  if (now < next_) return Beat::kNone;
  // A tick late by less than a period keeps the beat's time; later (the PC
  // slept), the period begins again now.
  next_ = now - next_ < period_ms_ ? next_ + period_ms_ : now + period_ms_;
  return beat;
}

}  // namespace orvanth
