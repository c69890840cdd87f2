// Whether the studio works (tell/studio_work), decided from what the keeper
// knows at each tick: the heartbeat, the metrics and the state box take it
// from here, so that they never disagree.
//
// The studio works when its window is there, it has left no question
// unanswered for kWorkAnswerMs (Windows' own time for a hung window), no box of
// its own stops it, it is in no crash loop that was told, and nothing holds its
// launch back. The questions are the hung condition's while RestartHung is on,
// else the probe's own, every kWorkLookMs: a studio that is left hung must
// still be told as not working. The box is the blocked condition's, which
// looks for it whatever RestartBlocked says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tell/studio_work.h"
#include "watch/studio_conditions.h"

namespace orvanth {

// How often the probe asks the studio's window.
inline constexpr std::uint64_t kWorkLookMs = 15000;
// How long a studio that does not work, for a reason that no condition ends
// it for (hung with RestartHung off, behind its box with RestartBlocked off),
// goes before it is told as a trouble of its own (kStudioNotWorking).
inline constexpr std::uint64_t kNotWorkingToldMs = 60000;

// What the keeper knows of the studio at one tick.
struct WorkSight {
  bool stopped = false;                    // the watchdog is closing
  bool window = false;                     // the studio's window is there
  std::optional<std::uint64_t> silent_ms;  // a question to it has waited this long
  std::optional<BoxText> box;              // a box of its own stops it
  bool crash_loop = false;                 // a crash loop told, or its back-off holds the launch
  bool installer = false;                  // the launch waits for an installer at work
  std::optional<StudioWork> trouble;       // the journal's open trouble: missing, launch-refused, no-window
};

// The studio's state: the first that holds of stopped, crash-loop, then with
// its window hung, blocked or works, without it installer, the journal's
// trouble or starting.
StudioWork DecideWork(const WorkSight& sight);

// The probe's questions to the studio's window, while the hung condition asks
// none of its own (RestartHung off): every kWorkLookMs, one at a time, so that
// a hung window's queue never fills.
class WorkProbe {
 public:
  explicit WorkProbe(WindowQuestions& questions) : questions_(questions) {}

  // One tick that found `seen` (a zero window: none) at `now_ms`; `ask`: the
  // probe asks. A question when kWorkLookMs have passed since the last, or at
  // once for another window.
  void Tick(StudioWindow seen, std::uint64_t now_ms, bool ask);
  // How long the question on its way has waited; none when none is, or when
  // the window has never answered: a studio still starting, or one of higher
  // rights whose messages Windows drops without a word, is never taken for hung.
  std::optional<std::uint64_t> SilentMs(std::uint64_t now_ms) const;

 private:
  WindowQuestions& questions_;
  StudioWindow watched_;
  bool answered_ = false;  // the window watched has answered once
  std::optional<std::uint64_t> last_ask_ms_;
  std::optional<std::uint64_t> asked_at_ms_;  // the question on its way
};

// A studio that does not work, for a reason that nothing ends it for, told as
// a trouble of its own once it has lasted kNotWorkingToldMs: a line and event
// when it begins, and one when it ends.
class NotWorkingTrouble {
 public:
  explicit NotWorkingTrouble(ActivityLog& log) : log_(log) {}
  // At each tick: the state, whether a condition is on that ends the studio for
  // it (hung with RestartHung, blocked with RestartBlocked), and the time.
  void Tick(const StudioWork& work, bool ended_for_it, std::uint64_t now_ms);

 private:
  ActivityLog& log_;
  std::optional<std::uint64_t> since_ms_;
  WorkReason reason_ = WorkReason::kWorks;
  bool told_ = false;
};

}  // namespace orvanth
