// The station's rounds, and keeping the PC awake while the studio runs. A round
// reads every check (at the start, every 10 minutes from a timer of its own,
// and when the state box opens); each change is told once: a check that is a
// risk at its first round, or turns one, gets a log line and its event (2100 +
// its number), and when it is fine again, one line and 1100 + its number. A
// check the system will not read changes nothing told: it is neither.
#pragma once

#include <array>
#include <string>

#include "station/station_checks.h"
#include "tell/activity_log.h"

namespace orvanth {

// The round's period, and the shortest one a test may set.
inline constexpr unsigned kStationPeriodMs = 10 * 60 * 1000;
inline constexpr unsigned kMinStationPeriodMs = 1000;

// "PC check 5, Windows' crash box: at risk: DontShowUI not set (...)": the log's line.
std::string StationLogLine(const CheckResult& result, bool risk);

class StationRound {
 public:
  explicit StationRound(ActivityLog& log) : log_(log) {}
  // Takes a round's results: each check that turned a risk, or fine from a
  // risk told, is told now.
  void Take(const StationResults& results);
  // The last round's results; none before the first.
  const StationResults* Last() const { return taken_ ? &last_ : nullptr; }

 private:
  ActivityLog& log_;
  std::array<bool, kCheckCount> told_risk_{};
  StationResults last_{};
  bool taken_ = false;
};

// The system's side of keeping the PC awake: one call each way.
class AwakeCalls {
 public:
  virtual ~AwakeCalls() = default;
  // Asks the system to keep the PC and its display on until let go.
  virtual void Hold() = 0;
  virtual void LetGo() = 0;
};

// [Watchdog] KeepAwake: while on and the studio's window is there, the PC is
// held awake; it is let go when the window goes or the option is turned off.
// Each is asked only when it changes: the tick's cost stays a comparison.
class KeepAwake {
 public:
  explicit KeepAwake(AwakeCalls& calls) : calls_(calls) {}
  void SetOn(bool on);
  bool On() const { return on_; }
  // The tick's window test, each second or ten.
  void WindowThere(bool there);
  bool Holding() const { return holding_; }

 private:
  void Apply();
  AwakeCalls& calls_;
  bool on_ = false;
  bool there_ = false;
  bool holding_ = false;
};

}  // namespace orvanth
