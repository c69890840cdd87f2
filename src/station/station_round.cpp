/*
 * Turns a round's results into log events by comparing each mark with the risk last told, and
 * joins the option and the window into one hold, asked for or released only when their combined
 * answer changes.
 */
#include "station/station_round.h"

namespace orvanth {

std::string StationLogLine(const CheckResult& result, bool risk) {
  const CheckRow& row = RowOf(result.check);
  return "PC check " + std::to_string(static_cast<int>(result.check)) + ", " + std::string(row.log_title) +
         (risk ? ": at risk: " : ": fine again: ") + result.read;
}

void StationRound::Take(const StationResults& results) {
  for (const CheckResult& result : results) {
    const std::size_t i = CheckIndex(result.check);
    const CheckRow& row = RowOf(result.check);
    // An unread mark enters neither branch and leaves the flag alone, so risk, unread, risk logs
    // one line.
    if (result.mark == Mark::kRisk && !told_risk_[i]) {
      told_risk_[i] = true;
      log_.Tell(row.risk, StationLogLine(result, true));
    } else if (result.mark == Mark::kFine && told_risk_[i]) {
      told_risk_[i] = false;
      log_.Tell(row.fine, StationLogLine(result, false));
    }
  }
  last_ = results;
  taken_ = true;
}

void KeepAwake::SetOn(bool on) {
  on_ = on;
  Apply();
}

void KeepAwake::WindowThere(bool there) {
  there_ = there;
  Apply();
}

void KeepAwake::Apply() {
  const bool hold = on_ && there_;
  if (hold == holding_) return;
  holding_ = hold;
  if (hold) {
    calls_.Hold();
  } else {
    calls_.LetGo();
  }
}

}  // namespace orvanth
