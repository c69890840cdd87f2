// Whether the studio works, said once for everyone who tells it off the PC:
// the heartbeat, the metrics, the state box and the troubles that open and
// close. The keeper (watch/studio_work_rule) decides it; this is what it
// decided, in words a monitor and a person can read.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvanth {

// Why the studio does not work, or that it does.
enum class WorkReason {
  kWorks,          // its window is there, answers, no box stops it, nothing holds it back
  kStarting,       // launched, no window yet (or none seen since the watchdog started)
  kHung,           // its window has not answered for kWorkAnswerMs
  kBlocked,        // a box of its own stops its window
  kCrashLoop,      // it ends soon after each launch: the loop is told, or a launch held back
  kMissing,        // its file is missing, or no path is set
  kLaunchRefused,  // the shell refused its launch
  kNoWindow,       // launched again and again, no window came
  kInstaller,      // its launch waits for an installer at work
  kStopped,        // the watchdog is closing: nothing watches it any more
};

// The reasons in the order above, each with its name: the metrics' state="…"
// and the start of {state}.
inline constexpr std::array<std::string_view, 10> kWorkReasonNames{
    "works", "starting", "hung", "blocked", "crash-loop", "missing", "launch-refused", "no-window", "installer",
    "stopped"};
inline constexpr std::size_t kWorkReasonCount = kWorkReasonNames.size();

constexpr std::string_view WorkReasonName(WorkReason reason) {
  return kWorkReasonNames[static_cast<std::size_t>(reason)];
}

// A window that has not answered for this long does not work: the time after
// which Windows itself calls a window hung.
inline constexpr unsigned long long kWorkAnswerMs = 5000;

// What the keeper says of the studio now.
struct StudioWork {
  WorkReason reason = WorkReason::kStarting;
  // The reason in words, after its name: "hung: no answer for 42 s",
  // "missing: C:\…\OrvanthStudio.exe"; the name alone where nothing more is known.
  std::string words = "starting";
  bool Works() const { return reason == WorkReason::kWorks; }
  friend bool operator==(const StudioWork&, const StudioWork&) = default;
};

}  // namespace orvanth
