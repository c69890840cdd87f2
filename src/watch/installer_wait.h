// The wait for an installer. An installer that updates the studio (its own, or
// Windows Installer updating something the studio uses) asks the studio to
// close through the Restart Manager, replaces its files and starts it again
// itself. Launched in the middle of that, the studio would hold the files the
// installer is replacing: the installer would fail, or ask for a restart of
// the PC. So the launch waits while Windows Installer runs, unless the studio's
// last end was a crash, and while another process holds the studio's file open
// for writing; a studio the installer starts meanwhile is found by the tick as
// any studio. The wait is told once when it begins, and never lasts more than
// kInstallerWaitCapMs: then the studio is launched all the same, with a line
// that says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tell/activity_log.h"
#include "watch/studio_conditions.h"
#include "watch/studio_keeper.h"

namespace orvanth {

// The longest wait for an installer, on the steady count.
inline constexpr std::uint64_t kInstallerWaitCapMs = 30 * 60 * 1000;
// A wait not asked about for this long has ended (the studio was there
// meanwhile, started by the installer or by other means): the next is a new
// one, told again. The keeper asks every second while the launch waits, and
// every 10 seconds after a launch that brought no window yet.
inline constexpr std::uint64_t kInstallerWaitGapMs = 60 * 1000;

// The words that the launch after the wait adds to its line.
inline constexpr char kAfterInstaller[] = ", after an installer";

class InstallerWait : public LaunchHold {
 public:
  InstallerWait(InstallerQuestions& questions, ActivityLog& log) : questions_(questions), log_(log) {}

  // The studio's process ended with `code` (its end read, by the wait or at a
  // tick): a crash's code is launched again at once, installer or not. Each
  // end begins afresh.
  void StudioEnded(std::uint32_t code);
  bool Holds(std::uint64_t steady_ms) override;
  // The words for the next launch's line, once: kAfterInstaller when the wait
  // ended with the installer's end, else none.
  std::string TakeLaunchWords();

 private:
  void Reset();

  InstallerQuestions& questions_;
  ActivityLog& log_;
  bool crashed_ = false;                 // the last end read was a crash's
  bool end_unasked_ = false;             // an end read since the latest question
  std::optional<std::uint64_t> since_;   // the wait's beginning, while it lasts
  std::optional<std::uint64_t> asked_;   // the latest question
  bool gave_up_ = false;                 // waited the longest: no wait until the next end
  bool after_installer_ = false;         // the wait ended with the installer's end
};

}  // namespace orvanth
