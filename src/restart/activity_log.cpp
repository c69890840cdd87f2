#include "restart/activity_log.h"

#include <cmath>

namespace orvanth {

std::string LogLine(Moment now, std::string_view event) {
  std::string line = FormatMoment(now) + "  ";
  for (const char c : event) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line + "\r\n";
}

bool LogNeedsRotation(std::uint64_t size, std::uint64_t line_size) {
  return size > 0 && size + line_size > kLogSizeCap;
}

void WatchdogJournal::Launched(const std::string& path, const std::string& folder) {
  if (missing_) log_.Write("The studio is there again: " + path);
  missing_.reset();
  const std::string where = folder.empty() ? "the current folder" : folder;
  if (launched_at_) {
    log_.Write("No studio window within 10 seconds: launching " + path + " again, in " + where);
  } else {
    log_.Write("Launching " + path + " in " + where + (after_hang_ ? ", after the studio hung" : ""));
  }
  after_hang_ = false;
  launched_at_ = clock_.Now();
}

void WatchdogJournal::LaunchRefused(const std::string& path, const std::string& reason) {
  launched_at_.reset();
  log_.Write("The shell refused to launch " + path + ": " + reason);
}

void WatchdogJournal::NothingToLaunch(const std::string& path) {
  launched_at_.reset();
  if (missing_ == path) return;
  missing_ = path;
  if (path.empty()) {
    log_.Write("No studio path is set: nothing to launch; looking again every 10 seconds");
  } else {
    log_.Write("The studio file is missing: " + path + "; looking again every 10 seconds");
  }
}

void WatchdogJournal::WindowSeen(unsigned long pid) {
  if (!launched_at_) return;
  const double seconds = (clock_.Now() - *launched_at_) * 86400.0;
  launched_at_.reset();
  log_.Write("Studio window found: process " + std::to_string(pid) + ", " +
             std::to_string(static_cast<long long>(std::lround(seconds))) + " s after the launch");
}

void WatchdogJournal::Ended(RestartCause cause, unsigned long pid, const std::string& failure) {
  const std::string why = cause == RestartCause::kDaily ? "Daily restart" : "Restart asked for with the button";
  if (pid == 0) {
    log_.Write(why + ": no studio window to end");
  } else if (failure.empty()) {
    log_.Write(why + ": ended the studio's process " + std::to_string(pid));
  } else {
    log_.Write(why + ": could not end the studio's process " + std::to_string(pid) + ": " + failure);
  }
}

}  // namespace orvanth

namespace orvanth {

void WatchdogJournal::EndedHung(unsigned long pid, unsigned seconds, const std::string& failure) {
  log_.Write("The studio has not answered for " + std::to_string(seconds) + " s: ending process " +
             std::to_string(pid));
  if (!failure.empty()) {
    log_.Write("Could not end the hung studio's process " + std::to_string(pid) + ": " + failure);
    return;
  }
  after_hang_ = true;
}

}  // namespace orvanth
