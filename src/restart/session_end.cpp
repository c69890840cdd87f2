#include "restart/session_end.h"

namespace orvanth {

SessionEndGate::SessionEndGate(ActivityLog& log, std::function<bool()> shutting_down)
    : log_(log), shutting_down_(std::move(shutting_down)) {}

void SessionEndGate::Enter(State state) {
  if (state_ == State::kRunning) log_.Write(kSessionEndingLine);
  state_ = state;
}

void SessionEndGate::Leave() {
  if (state_ != State::kRunning) log_.Write(kSessionGoesOnLine);
  state_ = State::kRunning;
}

void SessionEndGate::EndAllowed() {
  if (state_ != State::kEnded) Enter(State::kAllowed);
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
