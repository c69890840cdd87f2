#include "watch/session_end.h"

namespace orvanth {

SessionEndGate::SessionEndGate(ActivityLog& log, std::function<bool()> shutting_down,
                               std::function<std::uint64_t()> steady_ms)
    : log_(log), shutting_down_(std::move(shutting_down)), steady_ms_(std::move(steady_ms)) {}

void SessionEndGate::Enter(State state) {
  if (state_ == State::kRunning) log_.Write(kSessionEndingLine);
  state_ = state;
}

void SessionEndGate::Leave() {
  if (state_ != State::kRunning) log_.Write(kSessionGoesOnLine);
  state_ = State::kRunning;
}

void SessionEndGate::EndAllowed() {
  if (state_ == State::kEnded) return;
  Enter(State::kAllowed);
  allowed_at_ms_ = steady_ms_();
}

bool SessionEndGate::EndCancelled() {
  // A cancel after the end itself is no news: the program is going.
  if (state_ == State::kEnded || state_ == State::kRunning) return false;
  Leave();
  return true;
}

void SessionEndGate::Ended() { state_ = State::kEnded; }

bool SessionEndGate::HoldsBack() {
  switch (state_) {
    case State::kRunning:
      return false;
    case State::kSeenShuttingDown:
      // Only the system's word holds the watchdog back, and no message will say
      // when that is over: asked again, so that a shutdown that was cancelled
      // before this program was asked cannot stop the watchdog for good.
      if (shutting_down_()) return true;
      Leave();
      return false;
    case State::kAllowed:
      // Windows ends the session soon after the answer, or says that it was
      // cancelled. Should neither come, the system's word decides after a while.
      if (steady_ms_() - allowed_at_ms_ < kSessionEndPatienceMs || shutting_down_()) return true;
      Leave();
      return false;
    case State::kEnded:
      return true;
  }
  return true;
}

bool SessionEndGate::MayAct() {
  if (HoldsBack()) return false;
  if (!shutting_down_()) return true;
  Enter(State::kSeenShuttingDown);
  return false;
}

}  // namespace orvanth
