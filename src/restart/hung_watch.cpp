#include "restart/hung_watch.h"

namespace orvanth {

HungVerdict HungWatch::Check(StudioWindow seen, std::uint64_t now_ms, bool enabled) {
  if (!enabled) {
    Forget();
    return HungVerdict::kOff;
  }
  if (watched_ != seen) {
    Forget();
    watched_ = seen;
  }
  if (last_answer_ms_ && now_ms >= *last_answer_ms_ && now_ms - *last_answer_ms_ >= hung_ms_) {
    return HungVerdict::kHung;
  }
  if (asked_) return HungVerdict::kWaiting;
  asked_ = true;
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
}

}  // namespace orvanth
