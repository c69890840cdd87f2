#include "tell/state_text.h"

#include <cmath>

#include "tell/studio_exit.h"

namespace orvanth {
namespace {

// The number of restarts of each counted cause, planned or not, after its words:
// "ежедневные 1, кнопкой 0".
std::string CountsText(const PeriodCounts& counts, bool planned, int& sum) {
  std::string text;
  sum = 0;
  for (const CauseRow& row : kCauseRows) {
    if (!row.counted || row.planned != planned) continue;
    const int n = counts.Restarts(row.cause);
    sum += n;
    text += (text.empty() ? "" : ", ") + std::string(row.count_words) + " " + std::to_string(n);
  }
  return text;
}

std::string PeriodText(const std::string& title, const PeriodCounts& counts) {
  int planned = 0;
  int unplanned = 0;
  const std::string planned_counts = CountsText(counts, true, planned);
  const std::string unplanned_counts = CountsText(counts, false, unplanned);
  return title + ":\n" + "плановые перезапуски: " + std::to_string(planned) + " (" + planned_counts + ");\n" +
         "внеплановые перезапуски: " + std::to_string(unplanned) + " (" + unplanned_counts + ");\n" +
         "без окна программы: " + FormatStateDuration(counts.seconds_without_window) + ".\n";
}

std::string StudioLine(const StudioState& state) {
  if (state.pid) {
    if (state.started) {
      return "Работает с " + FormatStateMoment(*state.started) + ", процесс " + std::to_string(state.pid) + ".";
    }
    std::string line = "Работает, процесс " + std::to_string(state.pid) + "; время запуска система не сообщила";
    if (!state.start_unknown.empty()) line += ": " + state.start_unknown;
    // The system's reasons end with a full stop of their own.
    return line.back() == '.' ? line : line + ".";
  }
  if (state.history.last_trouble) return "Не запущена. Причина по журналу: " + *state.history.last_trouble;
  return "Не запущена.";
}

// "Память: 212 МБ; предел 1024 МБ.": the running studio's commit charge in
// whole MB, as MaxMemoryMB counts it, and the limit when one is set.
std::string MemoryLine(const StudioState& state) {
  const std::string limit = std::to_string(state.memory_limit_mb) + " МБ.";
  if (state.memory_bytes) {
    const std::string used = "Память: " + std::to_string(*state.memory_bytes / (1024 * 1024)) + " МБ";
    return state.memory_limit_mb ? used + "; предел " + limit : used + ".";
  }
  std::string line = "Память: система не сообщила";
  if (!state.memory_unknown.empty()) line += ": " + state.memory_unknown;
  // The system's reasons end with a full stop of their own.
  if (line.back() != '.') line += ".";
  return state.memory_limit_mb ? line + " Предел " + limit : line;
}

// "30 с", "5 мин": the wait until a launch, rounded up.
std::string WaitWords(std::uint64_t ms) {
  const std::uint64_t seconds = (ms + 999) / 1000;
  if (seconds < 60) return std::to_string(seconds) + " с";
  return std::to_string((seconds + 59) / 60) + " мин";
}

// "1 раз", "3 раза", "7 раз", "22 раза": a count of times in Russian.
std::string TimesWords(long long n) {
  const long long last = n % 10, last_two = n % 100;
  const bool few = last >= 2 && last <= 4 && (last_two < 12 || last_two > 14);
  return std::to_string(n) + (few ? " раза" : " раз");
}

// The crash loop while it lasts: "Программа завершается вскоре после каждого
// запуска: 7 раз с 17.12.2026 14:03:10, последний код выхода 0xC0000005
// (access violation); следующий запуск через 5 мин."
std::string LoopLine(const LoopState& loop) {
  return "Программа завершается вскоре после каждого запуска: " + TimesWords(loop.ends) + " с " +
         FormatStateMoment(loop.since) + ", последний код выхода " + ExitCodeText(loop.last_code) +
         (loop.next_launch_in_ms ? "; следующий запуск через " + WaitWords(*loop.next_launch_in_ms) + "."
                                 : "; запускается снова сразу.");
}

}  // namespace

std::string FormatStateMoment(Moment moment) {
  // FormatMoment's "YYYY-MM-DD HH:MM:SS", with its rounding, day first.
  const std::string iso = FormatMoment(moment);
  if (iso.size() != 19) return iso;
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + iso.substr(10);
}

std::string FormatStateDuration(double seconds) {
  if (!(seconds > 0)) return "0 мин";
  if (seconds < 60) return "меньше минуты";
  const long long minutes = std::llround(std::floor(seconds / 60));
  if (minutes < 60) return std::to_string(minutes) + " мин";
  const long long rest = minutes % 60;
  return std::to_string(minutes / 60) + " ч " + (rest < 10 ? "0" : "") + std::to_string(rest) + " мин";
}

namespace {

// "Не работает: программа зависла.": a studio whose window stands but does not
// work, in the words of the cause that the watchdog would end it for.
std::string NotWorkingLine(const StudioState& state) {
  if (!state.pid) return {};
  const std::optional<Cause> cause = state.work == WorkReason::kHung      ? std::optional<Cause>(Cause::kHung)
                                     : state.work == WorkReason::kBlocked ? std::optional<Cause>(Cause::kBox)
                                                                          : std::nullopt;
  if (!cause) return {};
  return "Не работает: " + std::string(RowOf(*cause).last_restart_words) + ".\n";
}

}  // namespace

std::string StateText(const StudioState& state) {
  std::string text = "Программа: " + (state.studio_path.empty() ? std::string("путь не задан") : state.studio_path) +
                     "\n" + StudioLine(state) + "\n" + NotWorkingLine(state) +
                     (state.pid ? MemoryLine(state) + "\n" : "") +
                     (state.crash_loop ? LoopLine(*state.crash_loop) + "\n" : "") + "\n";
  text += "Следующий ежедневный перезапуск: " + FormatStateMoment(state.next_restart) + ".\n";
  const StudioHistory& history = state.history;
  if (history.last_restart) {
    text += "Последний перезапуск: " + FormatStateMoment(history.last_restart->at) + ", " +
            std::string(RowOf(history.last_restart->cause).last_restart_words) + ".\n";
  } else {
    text += "Последний перезапуск: в журнале его нет.\n";
  }
  text += "\n" + PeriodText("За последние 24 часа", history.last_day) + "\n" +
          PeriodText("За последние 7 дней", history.last_week) + "\n";
  // Time from before the log's first line is not known: the counts cover less.
  if (!history.known_since) {
    text += "В журнале ещё нет событий.\n";
  } else if (*history.known_since > state.now - 7) {
    text += "Журнал помнит события с " + FormatStateMoment(*history.known_since) + "; более ранних в нём нет.\n";
  }
  if (!state.log_failure.empty()) text += "Журнал прочитать не удалось: " + state.log_failure + "\n";
  text += "Журнал: " + state.log_path;
  if (!state.pc_lines.empty()) {
    text += "\n\nКомпьютер:";
    for (const std::string& line : state.pc_lines) text += "\n" + line;
  }
  return text;
}

}  // namespace orvanth
