/*
 * Reads a log line back to the cause of a restart by comparing it with the fixed words in
 * kCauseRows; the first row that fits wins.
 */
#include "tell/cause.h"

namespace orvanth {
namespace {

// The size check comes first because the subtraction would wrap around on a shorter text. An empty
// suffix fits any text.
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool LineWords::Match(std::string_view text) const {
  if (text.substr(0, begins.size()) != begins) return false;
  // Later parts are sought after the beginning, so they cannot be met by its words.
  std::string_view rest = text.substr(begins.size());
  // A dump's note at the end: its file's name, one word ending in ".dmp" (a
  // box's text may hold the note's words too).
  if (const std::size_t note = rest.rfind(kDumpNote); note != std::string_view::npos) {
    const std::string_view file = rest.substr(note + kDumpNote.size());
    if (EndsWith(file, ".dmp") && file.find(' ') == std::string_view::npos) rest = rest.substr(0, note);
  }
  if (!contains.empty() && rest.find(contains) == std::string_view::npos) return false;
  return EndsWith(rest, ends);
}

std::optional<Cause> CauseOfLine(std::string_view text) {
  for (const CauseRow& row : kCauseRows) {
    if (row.line.Match(text)) return row.cause;
    // Empty words match every line; without the check, the first row would claim them all.
    if (!row.older_line.begins.empty() && row.older_line.Match(text)) return row.cause;
  }
  return std::nullopt;
}

std::optional<Cause> CauseOfLaunch(std::string_view text) {
  for (const CauseRow& row : kCauseRows) {
    // A row without closing words, such as the daily restart's, must be skipped, or it would fit
    // every launch.
    if (!row.after.empty() && EndsWith(text, row.after)) return row.cause;
    if (!row.after_window_gone.empty() && EndsWith(text, row.after_window_gone)) return row.cause;
  }
  return std::nullopt;
}

}  // namespace orvanth
