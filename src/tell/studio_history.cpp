#include "tell/studio_history.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace orvanth {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// What a line of the log means to the history.
enum class LineKind {
  kOther,        // anything else, read only for its moment
  kStarted,      // a watchdog started
  kEnded,        // the watchdog ended
  kWindowFound,  // the studio's window is there
  kCause,        // the studio ended for a cause: its own line
  kLaunch,       // a launch, plain or after a cause
  kTrouble,      // the studio file missing, a launch refused, launches without a window
};

struct LineMeaning {
  LineKind kind = LineKind::kOther;
  // The restart the line counts, when it counts one.
  std::optional<Cause> counts{};
};

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A cause counts at the line that carries its event (CauseRow::told_at).
std::optional<Cause> Counted(std::optional<Cause> cause, ToldAt at) {
  if (!cause || !RowOf(*cause).counted || RowOf(*cause).told_at != at) return std::nullopt;
  return cause;
}

LineMeaning Classify(std::string_view text) {
  // Ordered by how often they come: the troubles' hourly lines and the launches first.
  if (StartsWith(text, "Launching ")) return {LineKind::kLaunch, Counted(CauseOfLaunch(text), ToldAt::kLaunch)};
  if (StartsWith(text, "Studio window found: process ")) return {LineKind::kWindowFound};
  for (const std::string_view trouble :
       {"The shell refused to launch ", "The studio file is missing: ", "The studio file is still missing: ",
        "No studio path is set: ", "No studio path is set yet: ", "No studio window within 10 seconds: ",
        "No studio window for ", "No studio window since "}) {
    if (StartsWith(text, trouble)) return {LineKind::kTrouble};
  }
  if (StartsWith(text, "Launched ") && EndsWith(text, " without a window")) return {LineKind::kTrouble};
  if (const std::optional<Cause> cause = CauseOfLine(text)) {
    return {LineKind::kCause, Counted(cause, ToldAt::kOwnLine)};
  }
  if (StartsWith(text, "RestartOrvanth ") && Contains(text, " started")) return {LineKind::kStarted};
  if (StartsWith(text, "Ended: ") || StartsWith(text, "Could not start: ")) return {LineKind::kEnded};
  return {};
}

int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY-MM-DD HH:MM:SS  " at the start of a line.
constexpr std::size_t kStampSize = 21;

// Reads the lines' moments, keeping the date of the line before: most lines
// share it.
class StampReader {
 public:
  bool Read(std::string_view line, Moment& moment) {
    if (line.size() < kStampSize || line[4] != '-' || line[7] != '-' || line[10] != ' ' || line[13] != ':' ||
        line[16] != ':' || line[19] != ' ' || line[20] != ' ') {
      return false;
    }
    const std::string_view date = line.substr(0, 10);
    if (date != date_text_) {
      const int year = Digits(line, 0, 4), month = Digits(line, 5, 2), day = Digits(line, 8, 2);
      if (year < 0 || month < 0 || day < 0) return false;
      const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                            std::chrono::day{static_cast<unsigned>(day)}};
      if (!ymd.ok()) return false;
      date_ = EncodeDate(year, month, day);
      date_text_ = date;
    }
    const int hours = Digits(line, 11, 2), minutes = Digits(line, 14, 2), seconds = Digits(line, 17, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return false;
    moment = date_ + EncodeTimeOfDay(hours, minutes, seconds, 0);
    return true;
  }

 private:
  std::string_view date_text_;
  Moment date_ = 0;
};

class HistoryReader {
 public:
  explicit HistoryReader(Moment now) : now_(now) {}

  void ReadFile(std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Moment at = 0;
      if (stamps_.Read(line, at)) Take(at, line.substr(kStampSize));
    }
  }

  StudioHistory Finish() {
    // The watchdog that reads is the last run: still without a window now.
    if (watch_ == Watch::kNoWindow) CountGap(gap_from_, now_);
    return std::move(history_);
  }

 private:
  // What is known of the studio's window at a moment of the log.
  enum class Watch {
    kUnknown,    // watched, but no line has told of the window yet
    kWindow,     // watched, with the window there
    kNoWindow,   // watched, without a window since gap_from_
    kNotWatched  // no watchdog ran
  };

  void Take(Moment at, std::string_view text) {
    if (!history_.known_since) history_.known_since = at;
    const LineMeaning meaning = Classify(text);
    switch (meaning.kind) {
      case LineKind::kOther:
        break;
      case LineKind::kStarted:
        // A run without an end line stopped at its last line.
        if (watch_ == Watch::kNoWindow) CountGap(gap_from_, last_at_);
        watch_ = Watch::kUnknown;
        history_.last_trouble.reset();
        break;
      case LineKind::kEnded:
        if (watch_ == Watch::kNoWindow) CountGap(gap_from_, at);
        watch_ = Watch::kNotWatched;
        history_.last_trouble.reset();
        break;
      case LineKind::kWindowFound:
        if (watch_ == Watch::kNoWindow) CountGap(gap_from_, at);
        watch_ = Watch::kWindow;
        history_.last_trouble.reset();
        break;
      case LineKind::kCause:
      case LineKind::kLaunch:
      case LineKind::kTrouble:
        if (watch_ != Watch::kNoWindow) {
          watch_ = Watch::kNoWindow;
          gap_from_ = at;
        }
        if (meaning.kind == LineKind::kTrouble) {
          history_.last_trouble = std::string(text);
        } else {
          history_.last_trouble.reset();
        }
        if (meaning.counts) CountRestart(at, *meaning.counts);
        break;
    }
    last_at_ = at;
  }

  void CountRestart(Moment at, Cause cause) {
    history_.last_restart = RestartRecord{at, cause};
    for (auto [counts, days] : {std::pair{&history_.last_day, 1.0}, std::pair{&history_.last_week, 7.0}}) {
      if (at > now_ || at < now_ - days) continue;
      ++counts->restarts[CauseIndex(cause)];
    }
  }

  // Adds the part of [from, to] within each period; a span that runs backwards
  // (the clock was set back) counts nothing.
  void CountGap(Moment from, Moment to) {
    for (auto [counts, days] : {std::pair{&history_.last_day, 1.0}, std::pair{&history_.last_week, 7.0}}) {
      const Moment begin = std::max(from, now_ - days);
      const Moment end = std::min(to, now_);
      if (end > begin) counts->seconds_without_window += (end - begin) * kSecondsPerDay;
    }
  }

  const Moment now_;
  StudioHistory history_;
  StampReader stamps_;
  // The files may begin in the middle of a run.
  Watch watch_ = Watch::kUnknown;
  Moment gap_from_ = 0;
  Moment last_at_ = 0;
};

}  // namespace

StudioHistory ReadStudioHistory(std::string_view older, std::string_view current, Moment now) {
  HistoryReader reader(now);
  reader.ReadFile(older);
  reader.ReadFile(current);
  return reader.Finish();
}

}  // namespace orvanth
