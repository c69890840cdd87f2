#include "watch/hung_watch.h"

#include <algorithm>

namespace orvanth {
HungWatch::HungWatch(unsigned hung_seconds)
    : hung_ms_(hung_seconds * 1000ULL), ask_every_ms_(std::clamp(hung_ms_ / 10, kMinAskEveryMs, kMaxAskEveryMs)) {}

HungVerdict HungWatch::Check(StudioWindow seen, std::uint64_t now_ms, bool enabled) {
  if (!enabled) {
    Forget();
    return HungVerdict::kOff;
  }
  if (watched_ != seen) {
    Forget();
    watched_ = seen;
  }
  if (asked_) {
    // Silence counts only while a question waits for its answer, from when it
    // was asked: a watchdog that itself did not tick for a while has not seen
    // the studio fail to answer.
    const std::uint64_t since = last_answer_ms_ ? std::max(*last_answer_ms_, asked_at_ms_) : asked_at_ms_;
    if (last_answer_ms_ && now_ms >= since && now_ms - since >= hung_ms_) return HungVerdict::kHung;
    return HungVerdict::kWaiting;
  }
  // The last question was answered, and was asked less than AskEveryMs() ago:
  // the window is not asked again yet. A tick a little early (the system's
  // timers are coarse) asks all the same; one after a longer pause asks at once.
  if (last_answer_ms_ && !ask_at_once_ && now_ms >= asked_at_ms_ &&
      now_ms - asked_at_ms_ + kEarlyTickMs < ask_every_ms_) {
    return HungVerdict::kWaiting;
  }
  asked_ = true;
  ask_at_once_ = false;
  asked_at_ms_ = now_ms;
  return HungVerdict::kAsk;
}

void HungWatch::Answered(StudioWindow window, std::uint64_t now_ms) {
  // A late answer from a window no longer watched says nothing of the new one.
  if (watched_ != window) return;
  last_answer_ms_ = now_ms;
  asked_ = false;
}

unsigned HungWatch::SilentSeconds(std::uint64_t now_ms) const {
  if (!last_answer_ms_ || now_ms < *last_answer_ms_) return 0;
  return static_cast<unsigned>((now_ms - *last_answer_ms_) / 1000);
}

void HungWatch::Forget() {
  watched_.reset();
  last_answer_ms_.reset();
  asked_ = false;
  ask_at_once_ = false;
}

}  // namespace orvanth
