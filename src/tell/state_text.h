// The text of the state box ("Состояние…" in the system menu): what the studio
// does now, when it restarts next and what the last day and week held, in Russian,
// for the operator who wants one look at the studio PC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/moment.h"
#include "tell/studio_history.h"
#include "tell/studio_work.h"

namespace orvanth {

// A studio that ends soon after each launch, while the loop lasts: since
// when, how many ends, the last exit code, and when the next launch comes.
struct LoopState {
  Moment since = 0;
  long long ends = 0;
  std::uint32_t last_code = 0;
  // While a back-off waits: how long until the launch.
  std::optional<std::uint64_t> next_launch_in_ms;
  friend bool operator==(const LoopState&, const LoopState&) = default;
};

// What the box tells, gathered when it opens.
struct StudioState {
  Moment now = 0;
  std::string studio_path;  // as the window's field holds it; empty when none is set
  // The process of the studio's window; 0 when no window was found.
  unsigned long pid = 0;
  // When that process started, by the local wall clock; none when the system
  // would not tell, with its reason in `start_unknown`.
  std::optional<Moment> started;
  std::string start_unknown;
  // The commit charge of that process, through the same handle; none when the
  // system would not tell, with its reason in `memory_unknown`.
  std::optional<std::uint64_t> memory_bytes;
  std::string memory_unknown;
  // MaxMemoryMB: 0 for no limit.
  unsigned memory_limit_mb = 0;
  Moment next_restart = 0;
  // The crash loop, while it lasts.
  std::optional<LoopState> crash_loop;
  // Why a studio whose window is there does not work (hung, behind its box);
  // works or unknown: nothing is said.
  WorkReason work = WorkReason::kWorks;
  StudioHistory history;
  std::string log_path;
  // Why a file of the log could not be read (the counts then miss its lines);
  // empty when both were read or are simply not there.
  std::string log_failure;
  // The station's lines for the PC, the risks first; none before its first round.
  std::vector<std::string> pc_lines;
};

// "15.12.2026 06:00:04": the moment to the second, as the box shows it.
std::string FormatStateMoment(Moment moment);
// "2 ч 05 мин", "12 мин", "меньше минуты", "0 мин": a time without a window.
std::string FormatStateDuration(double seconds);
// The box's whole text, lines separated by "\n".
std::string StateText(const StudioState& state);

}  // namespace orvanth
