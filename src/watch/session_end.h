// The end of the Windows session, as the watchdog must know it: once Windows has
// been told that this program lets the session end, it ends the other programs
// (the studio among them) while this one still runs. A studio launched again
// then would start in a dying session, or be refused, and a reboot that was
// planned would read in the log as an outage. So from that moment until the end
// is cancelled, the watchdog launches nothing and ends nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "tell/activity_log.h"

namespace orvanth {

inline constexpr char kSessionEndingLine[] = "The Windows session is ending: the studio is not launched again";
inline constexpr char kSessionGoesOnLine[] = "The Windows session goes on";
// How long an end allowed holds the watchdog back without its WM_ENDSESSION
// before the system is asked whether the session still ends: a question whose
// answer never came (another program's doing) must not stop the watchdog for good.
inline constexpr std::uint64_t kSessionEndPatienceMs = 60000;

class SessionEndGate {
 public:
  // `shutting_down` asks the system whether the session is ending
  // (SM_SHUTTINGDOWN); it is asked only before the watchdog acts on the studio,
  // and each tick while that answer alone holds the watchdog back, or while an
  // end allowed has waited `kSessionEndPatienceMs` on `steady_ms` for its
  // WM_ENDSESSION.
  SessionEndGate(ActivityLog& log, std::function<bool()> shutting_down, std::function<std::uint64_t()> steady_ms);

  // The program has answered that the session may end (WM_QUERYENDSESSION).
  void EndAllowed();
  // The end was cancelled (WM_ENDSESSION with FALSE). True when the watchdog had
  // held back and goes on now: the caller runs a tick at once.
  bool EndCancelled();
  // The session has ended for good (WM_ENDSESSION with TRUE): the watchdog holds
  // back until the program is gone.
  void Ended();

  // Whether the watchdog holds back now: true while the session ends. Costs no
  // system call while nothing has said that it ends.
  bool HoldsBack();
  // Asked right before the watchdog launches or ends the studio: false while the
  // session ends, including when only the system says so.
  bool MayAct();

 private:
  enum class State { kRunning, kAllowed, kSeenShuttingDown, kEnded };
  void Enter(State state);
  void Leave();

  ActivityLog& log_;
  std::function<bool()> shutting_down_;
  std::function<std::uint64_t()> steady_ms_;
  State state_ = State::kRunning;
  std::uint64_t allowed_at_ms_ = 0;
};

}  // namespace orvanth
